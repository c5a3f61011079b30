// The command module: the document commands shared by the main window's menus
// and tool bar and by each document window's popup menu, the program's file
// dialogs and colour dialog, the recent-files list and the untitled-number pool.
//
// Its commands never touch a document directly: they go through the active
// document's interfaces (ActiveFileActions, ActiveEditActions,
// ActiveSearchActions), so they act on the document whose editor has the focus
// and are disabled when there is none.
#pragma once

#include "core/uColor.h"
#include "core/uRecentFiles.h"
#include "core/uUntitledPool.h"
#include "documents/uHighlighterProcs.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QAction;
class TSynCustomHighlighter;

// A file dialog's settings; each run goes through the user-prompt seam.
struct TFileDialog {
    QString Title;
    QString Filter;     // "description|pattern" pairs
    QString DefaultExt; // without the dot
    QString InitialDir;
    QString FileName;

    // Runs an open dialog; on OK FileName holds the chosen full path.
    bool ExecuteOpen();
    // Runs a save dialog; on OK FileName holds the chosen full path.
    bool ExecuteSave();

private:
    QString proposal() const;
};

// Where Open and Save As of a new quest start: the active quest's folder, else
// the folder of the file opened last; empty when there is none.
QString QuestFolderForDialogs();

// The colour dialog: it opens with the colour it returned last time.
struct TColorDialog {
    TColor Color = clBlack;
    bool Execute();
};

// "All files (*.*)|*.*" until the module is created; then language text 112,
// "|" and language text 111 of the current language (see ApplyLanguage).
extern QString BaseFileFilter;

class TCommandsDataModule : public QObject {
    Q_OBJECT
public:
    explicit TCommandsDataModule(QObject* owner = nullptr);
    ~TCommandsDataModule() override;

    QAction* actFileSave;
    QAction* actFileSaveAs;
    QAction* actSaveAll;
    QAction* actFileClose;
    QAction* actFilePrint;
    QAction* actPrintSetup;
    QAction* actEditCut;
    QAction* actEditCopy;
    QAction* actEditPaste;
    QAction* actEditDelete;
    QAction* actEditUndo;
    QAction* actEditRedo;
    QAction* actEditSelectAll;
    QAction* actSearchFind;
    QAction* actSearchFindNext;
    QAction* actSearchFindPrev;
    QAction* actSearchReplace;
    QAction* actViewWordWrap;
    QAction* actEmail;
    QAction* actHomePage;
    QAction* actForum;
    QAction* actEncrypt;
    // The 22 actions above, in that order.
    QList<QAction*> actlMain;

    TFileDialog dlgFileOpen;
    TFileDialog dlgFileSave;
    TFileDialog dlgZAKPath;
    TColorDialog ColorDialog1;

    THighlighterList HighlighterList;
    TRecentFiles RecentFiles;

    // The file dialogs' filters (BaseFileFilter, the open and the interpreter
    // dialog) from the current language; run at creation and after a switch.
    void ApplyLanguage();

    int TakeUntitledNumber();
    void ReleaseUntitledNumber(int number);

    // Runs the save dialog proposing fileName (folder and name) with the
    // highlighter's filter, or BaseFileFilter without one. True when a path was
    // chosen; it is then in fileName.
    bool AskSaveFileName(QString& fileName, TSynCustomHighlighter* highlighter);

    // Closes the focused document (it may ask to save), then activates the last
    // document of the registry whether or not the close happened.
    void actFileCloseExecute();

private:
    QAction* makeAction(const QString& name, const QString& caption, const QString& icon = {});
    void bindEnabled(QAction* action, std::function<bool()> rule);
    static void openAddress(const QString& address);

    TUntitledPool m_untitledNumbers;
};

// The one command module; null before the main window creates it and after it is freed.
extern TCommandsDataModule* CommandsDataModule;
