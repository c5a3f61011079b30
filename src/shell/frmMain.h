// The main window: menus, actions, status bar, the recent-files menus and the
// rule by which a file becomes a document. TWorkbookMainForm (frmMainWorkbook.h)
// adds the tabs, the tool bar, the tray icon and the timers.
#pragma once

#include "documents/uJumpHistory.h"
#include "core/uColor.h"
#include "documents/dmCommands.h"

#include <QMainWindow>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class IDocument;
class QAction;
class QLabel;
class QMenu;
class QPropertyAnimation;
class QStatusBar;
class TDocumentQuest;
class TPlayDock;
class TQuestMapDock;
class TRunOutputDock;
class TStartPage;
class TNavigateMenu;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kRecentSlots = 20;

    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Menu bar and menus.
    QMenu* mFile;
    QMenu* mRecentFiles;
    QMenu* mEdit;
    QMenu* mView;
    QMenu* mOptions;
    QMenu* mHelp;
    QMenu* mProject;
    // Menu items bound to an action but carrying captions and hints of their own.
    QAction* mLanguage;
    QAction* mConfig;
    QAction* actAdfColor1;
    QAction* mProjectConfig;
    QAction* mOpenProject;
    QAction* mNewProject;
    // The recent-file items of the Recent Files submenu, MRU1 first.
    std::array<QAction*, kRecentSlots> miFileMRU{};
    // The recent-files drop-down of the Open tool button.
    QMenu* PM;
    QStatusBar* StatusBar;
    // Project file dialogs.
    TFileDialog dlgOpenProject;
    TFileDialog dlgSaveProject;

    // Actions of the window (actlStandard).
    QAction* actFileNew;
    QAction* actFileOpen;
    QAction* actFileCloseAll;
    QAction* actFileExit;
    QAction* actViewStatusbar;
    QAction* actUpdateStatusBarPanels;
    QAction* actAdfColor;
    QAction* actWordWrap;
    QAction* actAbout;
    QAction* actFileRun;
    QAction* actLanguage;
    QAction* actFileRunDebug;
    QAction* actHelp;
    QAction* actConfig;
    QAction* actKeyWordColor;
    QAction* actSnippets;
    QAction* actConfigProject;
    QAction* actOpenProject;
    QAction* actNewProject;
    QList<QAction*> actlStandard;
    // The quest being edited, handed to the documents, the map and Run.
    TDocumentQuest* Quest = nullptr;
    // The quest map's dock and its View menu item (Ctrl+M); the workbook makes it.
    TQuestMapDock* QuestMap = nullptr;
    TRunOutputDock* RunOutput = nullptr; // what the interpreter writes
    TStartPage* StartPage = nullptr;     // how to begin, over an empty window
    // Back and Forward along the jumps, and the Navigate menu that shows them.
    TJumpHistory Jumps;
    QMenu* mNavigate = nullptr;
    TNavigateMenu* NavigateMenu = nullptr;
    // The Play pane's dock (View > Play pane); its commands sit in the Quest menu.
    TPlayDock* PlayDock = nullptr;

    TColor BackgroundColor = clWhite;
    TColor KeywordColor = clBlack;

    // Makes a new document; none here, a new tab in the workbook.
    virtual std::shared_ptr<IDocument> CreateDocumentWindow();
    // Opens a file as a document, or activates the document that shows it; an
    // empty name makes a new untitled document.
    void OpenDocumentFile(const QString& name);
    void RebuildRecentDropDown();
    // Inserts a snippet's text into the active document, when there is one.
    void InsertSnippetIntoActiveDocument(const QString& text);
    // The same with the snippet library's editor text, as SnippetText gives it.
    void InsertSnippetIntoActiveDocument();
    // The whole text of the snippet library's editor; the library sets it.
    std::function<QString()> SnippetText;
    // Captions and hints of the window and the command module from the language table.
    void ApplyInterfaceTexts();
    void LoadSettings();
    void SaveSettings();
    // Opens the files named on the command line (only the first unless all);
    // false when there were none.
    bool OpenCommandLineFiles(bool all);
    // Text of status bar panel 0..3.
    QString PanelText(int panel) const;
    // The window's title: the active document (with "*" when it has unsaved
    // changes), the open project and the program's name. The idle update sets
    // it, except while the new-version check shows its progress there.
    QString DocumentWindowTitle() const;
    void UpdateWindowTitle();
    // Re-arms the autosave timer: runs every `minutes` minutes while `on`.
    virtual void SetAutoSave(bool on, int minutes);
    // Keywords coloured only where they are statements, or wherever they
    // stand: every open document at once, and the ones opened later.
    void SetStatementKeywords(bool on);
    // The start-up placement read by LoadSettings.
    bool StartMaximized() const { return m_startMaximized; }

    // Event handlers named after their objects.
    void actFileNewOrOpenUpdate();
    void actFileNewExecute();
    void actFileOpenExecute();
    void actFileCloseAllExecute();
    void actFileCloseAllUpdate();
    void actFileExitExecute();
    void actViewStatusbarExecute();
    void actViewStatusbarUpdate();
    void actUpdateStatusBarPanelsUpdate();
    void actAdfColorExecute();
    void actKeyWordColorExecute();
    void actWordWrapExecute();
    void actWordWrapUpdate();
    void actAboutExecute();
    void actFileRunExecute();
    void actFileRunDebugExecute();
    void actFileRunUpdate();
    void actLanguageExecute();
    void actHelpExecute();
    void actConfigExecute();
    void actSnippetsExecute();
    void actConfigProjectExecute();
    void actConfigProjectUpdate();
    void actOpenProjectExecute();
    void actNewProjectExecute();
    void mFileClick();
    void mRecentFilesClick();
    void OnOpenMRUFile(int index);
    void ZAKEditEventsHint(const QString& hint);
    // After a change of language: the window's texts and every open document's.
    void LanguageChanged();

    // The help file that actHelp opens: ZAKEdit.chm beside the program when it
    // exists, else the HTML page of the current language.
    static QString HelpFileName();

protected:
    // The creation sequence; the workbook calls it once its own controls exist.
    void FormCreate(const QStringList& commandLineFiles);
    // Closes every document without asking, writes the settings and frees the
    // command module; runs once, when the window is destroyed.
    void FormDestroy();
    // Puts the command module's actions into the menus and the tool bar.
    virtual void PlaceCommandActions() = 0;

    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

    // Window fades are skipped where the platform cannot show them.
    static bool FadesEnabled();

private:
    QAction* makeAction(const QString& name, const QString& caption, const QString& icon = {});
    QAction* makeMenuItem(const QString& name, QAction* action);
    void fade(bool in);

    std::array<QLabel*, 4> m_panels{};
    QStringList m_commandLine;
    bool m_startMaximized = false;
    bool m_closeAgreed = false;
    bool m_fadedOut = false;
    bool m_faded = false;
    bool m_destroyed = false;
    QPropertyAnimation* m_fade = nullptr;
};

// The main window; null before it is created and after it is destroyed.
extern TMainForm* MainForm;
// The text that panel 1 shows for a modified document ("Modified", then language text 104).
extern QString ModifiedText;

// Re-arms the main window's autosave timer from the autosave options (every 10
// minutes until the options dialog takes this over).
void ApplyAutoSaveSettings();
