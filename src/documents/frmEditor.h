// The document window (TEditorForm), its document object (TEditor), the
// registry (TEditorFactory) and the tab page that hosts a window.
#pragma once

#include "core/uCodePage.h"
#include "documents/uEditAppIntfs.h"
#include "documents/uEditorSearch.h"
#include "quest/uOutline.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class IRecoveryJournal;
class QAction;
class QListView;
class QListWidget;
class QMenu;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolButton;
class TDocumentQuest;
class TEditorForm;
class TQuestNavigator;
class TOutlineTracker;
class TDocumentWatch;
class TRecentFiles;
class TJumpHistory;
class TSynCustomHighlighter;
class TSynEditControl;
class TSynZAKSyn;
class TTextRowsModel;
class TUntitledPool;

// Texts shared by every document, replaced from the language table whenever a
// document window is first shown or re-texted.
extern QString InsertModeText;
extern QString OverwriteModeText;
extern QString ReadOnlyText;
extern QString UntitledText;
extern QString SaveQueryFormat;

// What documents need from the command module and the main window. They fill
// it in when they exist; until then documents use the defaults noted.
struct TEditorServices {
    // The untitled-number pool; none: a pool of the documents unit.
    TUntitledPool* UntitledNumbers = nullptr;
    // The recent-files list; none: closed files are not remembered.
    TRecentFiles* RecentFiles = nullptr;
    // The save dialog: the proposal in `fileName`, the choice out; false when
    // cancelled. None: DefaultAskSaveFileName.
    std::function<bool(QString& fileName, TSynCustomHighlighter* highlighter)> AskSaveFileName;
    // Re-arms the autosave timer after a save-as.
    std::function<void()> ApplyAutoSaveSettings;
    // The main window's recent-files drop-down, after a window has closed.
    std::function<void()> RebuildRecentDropDown;
    // The close command run by a window's close button; none: the window's
    // document closes and the last document is activated.
    std::function<void()> CloseActiveDocument;
    // Add Snippet of the popup menu (the snippet library connects here).
    std::function<void(TEditorForm& window)> AddSnippet;
    // The command module's edit actions shown in the popup menu after Add
    // Snippet (Undo, Redo, -, Cut, Copy, Paste, Delete, -, Select All; a null
    // entry is a separator). Empty: the window's own actions.
    QList<QAction*> PopupEditActions;
    // The main window's jump commands shown in the popup menu before the edit
    // commands (a null entry is a separator). Empty: none.
    QList<QAction*> PopupNavigateActions;
    // Back and Forward along the jumps; none: jumps are not remembered.
    TJumpHistory* Jumps = nullptr;
    // The recovery journal fed with copies of unsaved texts; none: no copies.
    IRecoveryJournal* Recovery = nullptr;
    // Whether new document windows start with word wrap on: the settings' and
    // then the Word Wrap command's last choice.
    bool WordWrap = NewDocumentWordWrap;
    // Whether new document windows colour keywords only where they are
    // statements: the options' choice.
    bool StatementKeywords = true;
    // Set while the program shuts down: windows then close without asking.
    bool ShuttingDown = false;
    // The files that form one quest (the open project's, main file first);
    // none or empty: each document is a quest of its own.
    std::function<QStringList()> QuestFiles;
    // The quest being edited, shared by every document, the map and running;
    // none: each document window keeps a quest of its own.
    TDocumentQuest* Quest = nullptr;
    // Opens a file in a document window, or brings its window forward.
    std::function<void(const QString& path)> OpenDocumentFile;
    // A short message in the main window's status bar.
    std::function<void(const QString& text)> ShowStatusMessage;
    // Shows the focused document's count of highlighted search matches in the
    // status bar (empty text: none). None: not shown.
    std::function<void(const QString& text)> ShowSearchStatus;
};
TEditorServices& EditorServices();

// The save dialog of a document without a command module: the highlighter's
// filter, or the quest and all-files filter.
bool DefaultAskSaveFileName(QString& fileName, TSynCustomHighlighter* highlighter);

// How a document window is hosted.
enum THostKind { hkEmbedded = 0, hkTabSheet = 1, hkMdiChild = 2 };

class TEditor final : public ISearchActions,
                      public IFileActions,
                      public IEditActions,
                      public IDocument,
                      public std::enable_shared_from_this<TEditor> {
public:
    ~TEditor() override;

    QString FilePath;
    TEditorForm* Window = nullptr; // not owned; cleared when the window goes
    bool SelectionFlag = false;
    bool EmptyFlag = false;
    bool ReadOnlyFlag = false;
    bool ModifiedFlag = false;
    int UntitledNo = -1;

    // Takes a new path; gives back an untitled number held.
    void SetFileName(const QString& path);
    // The window has really closed: the path goes to the recent files and the
    // untitled number back to the pool, once.
    void WindowClosed();

    // IDocument
    void Activate() override;
    bool AskSaveChanges() override;
    bool HasWindow() override { return Window != nullptr; }
    void Close() override;
    void ApplyLanguage() override;
    void InsertSnippetText(const QString& text) override;
    TCaretPos GetCaretPos() override;
    QString GetEditorState() override;
    QString GetFileName() override { return FilePath; }
    QString GetTitle() override;
    bool GetModified() override;
    void SetModified(bool value) override;
    void OpenFile(const QString& path, TColor backgroundColor, TColor keywordColor) override;
    void SetBackgroundColor(TColor color) override;
    void SetKeywordColor(TColor color) override;
    void SetStatementKeywords(bool on) override;
    void ToggleWordWrap() override;

    // IEditActions
    bool CopyEnabled() override;
    bool CutEnabled() override;
    bool DeleteEnabled() override;
    bool PasteEnabled() override;
    bool RedoEnabled() override;
    bool SelectAllEnabled() override;
    bool UndoEnabled() override;
    bool IsWordWrap() override;
    void DoCopy() override;
    void DoCut() override;
    void DoDelete() override;
    void DoPaste() override;
    void DoRedo() override;
    void DoSelectAll() override;
    void DoUndo() override;

    // IFileActions
    bool CloseEnabled() override;
    bool PrintEnabled() override { return false; }
    bool SaveEnabled() override;
    bool SaveAsEnabled() override;
    void DoClose() override { Close(); }
    void DoPrint() override {}
    void DoSave() override;
    void DoSaveAs() override;

    // ISearchActions
    bool FindEnabled() override;
    bool FindNextEnabled() override;
    bool FindPrevEnabled() override;
    bool ReplaceEnabled() override;
    void DoFind() override;
    void DoFindNext() override;
    void DoFindPrev() override;
    void DoReplace() override;

private:
    bool m_closed = false;
};

class TEditorFactory final : public IDocumentFactory {
public:
    std::vector<std::shared_ptr<IDocument>> Documents;

    bool AskSaveAll() override;
    void CloseAll() override;
    std::shared_ptr<IDocument> CreateEmbedded(QWidget* parent) override;
    std::shared_ptr<IDocument> CreateMdiWindow(QWidget* owner) override;
    std::shared_ptr<IDocument> CreateInTab(QTabWidget* pages) override;
    int GetCount() override { return static_cast<int>(Documents.size()); }
    std::shared_ptr<IDocument> GetDocument(int index) override;
    void RemoveDocument(const std::shared_ptr<IDocument>& document) override;

private:
    std::shared_ptr<IDocument> registerWindow(TEditorForm* window);
};

// Makes the program's registry (DocumentFactory is set to it at start).
std::shared_ptr<IDocumentFactory> MakeEditorFactory();

// A tab page holding one document window; it destroys itself (and the window)
// once the window has closed, after the close handling has returned.
class TEditorTabSheet : public QWidget {
    Q_OBJECT

public:
    explicit TEditorTabSheet(QWidget* parent = nullptr);
    // Posts the page's own destruction.
    void PostDestroy();
};

class TEditorForm : public QWidget {
    Q_OBJECT

public:
    TEditorForm(THostKind hostKind, QWidget* parent);
    ~TEditorForm() override;

    TEditor* Document = nullptr; // not owned; set by the registry
    THostKind HostKind;
    std::unique_ptr<TSynZAKSyn> Highlighter;
    int LastLineCount = 0;
    bool ContinueFromCaret = false;
    TSearchSeries SearchSeries; // "Selected text only" between runs
    // How the file is stored, so that it is written back the same way.
    TTextFormat FileFormat;

    // Controls
    QWidget* Panel2;
    QToolButton* cmdNewLoc;
    QToolButton* cmdLocCommon;
    QToolButton* cmdNewProc;
    QToolButton* cmdClose;
    QTabWidget* PageControl1;
    QListWidget* KeywordsBox;
    QListView* LocationsBox;  // views on LocationRows and InventoryRows
    QListView* InventoryBox;
    TTextRowsModel* LocationRows = nullptr;  // the outline's locations
    TTextRowsModel* InventoryRows = nullptr; // and inventory items
    QSplitter* Splitter1;
    TSynEditControl* SynEditor;
    QMenu* pmnuEditor;
    QAction* mAddSnippet;
    // The quest index of this document: navigation, completion, problems.
    TQuestNavigator* Navigator = nullptr;
    // Watches the file on disk for changes made by other programs.
    TDocumentWatch* DiskWatch = nullptr;

    // Operations used by the document object
    void BringToView();
    bool AskSave();
    bool SaveDocument();
    bool SaveToPath();
    bool SaveAsDialog();
    // Loads the file into the editor, or empties it when the path is empty
    // or names no file. False (after reporting the error) when it cannot be read.
    bool LoadFile(const QString& path);
    void UpdateCaption();
    // Widens the side panel to its page captions (up to half the window).
    void fitPanelToCaptions();
    void UpdateHighlighter();
    void SetActive(bool active);
    void RescanOutline();
    void LoadKeywords();
    void GoToLocation();
    void ApplyLanguage();
    const TOutline& Outline() const;

    // Search and replace (uEditorSearch)
    void ShowSearchDialog(bool replace);
    void RunSearch(bool replace, bool backwards);
    void SearchForText(const QString& text);

    // Handlers
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void SynEditorChange();
    void SynEditorStatusChange(unsigned changes);
    void pmnuEditorPopup(const QPoint& globalPos);
    void mAddSnippetClick();
    void cmdNewLocClick();
    void cmdNewProcClick();
    void cmdLocCommonClick();
    void cmdCloseClick();
    void KeywordsBoxDblClick();
    void LocationsBoxClick();
    void LocationsBoxDblClick();
    void InventoryBoxClick();
    void InventoryBoxDblClick();

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void FormDestroy();
    void applyTexts();
    // Caret to column 1 of a line (from 0) through bookmark 0, which is removed
    // again; -1 only removes the bookmark.
    void jumpToLine(int line);
    bool locationExists(const std::string& name) const;
    void askLocationName(int captionText);
    QList<QAction*> ownEditActions();

    TOutlineTracker* m_outlineTracker = nullptr; // made at the first scan
    QTimer* m_outlineTimer = nullptr; // the rescan of a large text after typing pauses
    bool m_shown = false;
    QList<QIcon> m_pageIcons; // the side pages' icons while they are hidden for room
    QList<QAction*> m_ownEditActions;
};
