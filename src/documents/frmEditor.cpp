/*
 * Implements the editor document and its window. TEditorForm is the widget: a text control, a side
 * panel with keyword, location and inventory lists fed by an outline tracker, and tool buttons
 * that insert locations. It loads and saves files, asks before changes are lost, and makes itself
 * the active document when its text takes the focus. TEditor is the object the rest of the program
 * sees through IDocument and the action interfaces. It holds the file path and the flags the
 * window reports, and forwards each command to its window while it has one. TEditorFactory keeps
 * the shared_ptr registry; registerWindow links window and document both ways, and closing or
 * destroying the window cuts that link and unregisters the document. When services are published
 * in EditorServices, they take the place of the window's own save dialog, close command and popup
 * actions.
 */
#include "documents/uJumpHistory.h"
#include "documents/frmEditor.h"

#include "core/uAsk.h"
#include "core/uAtomicWrite.h"
#include "core/uRecentFiles.h"
#include "core/uUntitledPool.h"
#include "core/uUtils.h"
#include "core/untLang.h"
#include "documents/uDiskText.h"
#include "documents/uDocumentRecovery.h"
#include "documents/uDocumentWatch.h"
#include "documents/uEditorSearch.h"
#include "documents/uEditorText.h"
#include "documents/uLineEdits.h"
#include "documents/uMatchHighlight.h"
#include "documents/uOutlineTracker.h"
#include "documents/uTextRowsModel.h"
#include "documents/uSaveAll.h"
#include "documents/uSynEditControl.h"
#include "documents/uQuestNavigation.h"
#include "quest/SynHighlighterZAK.h"
#include "quest/dlgNewLocation.h"
#include "quest/uTextCase.h"
#include "core/uHints.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLayout>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <filesystem>

// Shared by all windows. applyTexts overwrites them from the language table, so these English
// texts last only until the first window shows.
QString InsertModeText = QStringLiteral("Insert");
QString OverwriteModeText = QStringLiteral("Overwrite");
QString ReadOnlyText = QStringLiteral("Read Only");
QString UntitledText = QStringLiteral("Untitled");
QString SaveQueryFormat =
    QStringLiteral("The text in the \"%s\" file has changed.\r\n\r\nDo you want to save the modifications?");

namespace {

// Texts this program adds to the numbered ones; a language file may carry them.
constexpr int kUtf8QuestionText = 901;
// Used when the language table gives no text for kUtf8QuestionText; FormatText puts the document
// title in place of %s.
const char* const kUtf8QuestionDefault =
    "The text of \"%s\" holds characters that the Windows-1251 code page cannot store.\r\n\r\n"
    "Save the file in UTF-8 instead?";
constexpr int kReadsAsUtf8QuestionText = 1000;
const char* const kReadsAsUtf8QuestionDefault =
    "Stored in Windows-1251, the text of \"%s\" would read back as other characters "
    "(its bytes pass for UTF-8).\r\n\r\nSave the file in UTF-8 instead?";

QString langText(int number) { return QString::fromStdString(LangText(number)); }

// Language text numbers whose English fallbacks are given at the LangTextOr calls in
// GetEditorState.
constexpr int kNoWrapLargeText = 1200;
constexpr int kNoWrapLongLine = 1701;
constexpr int kMissingOnDisk = 2106;
// How long typing must pause before the side lists of a large text are rescanned.
constexpr int kLargeTextRescanDelayMs = 300;

QString formatText(const QString& format, const QString& arg)
{
    return QString::fromStdString(FormatText(format.toStdString(), arg.toStdString()));
}

// Converts a path to the byte form the file functions take, using Qt's file name encoding.
std::string nativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString applicationTitle()
{
    // An empty display name is replaced by a fixed name.
    const QString title = QGuiApplication::applicationDisplayName();
    return title.isEmpty() ? QStringLiteral("ZAKEdit") : title;
}

// Numbers come from the module's pool when one is published. Otherwise they come from a pool local
// to this file, so titles still get numbers without the module.
TUntitledPool& untitledPool()
{
    static TUntitledPool ownPool;
    TUntitledPool* pool = EditorServices().UntitledNumbers;
    return pool ? *pool : ownPool;
}

QColor toQColor(TColor color) { return QColor(RedOf(color), GreenOf(color), BlueOf(color)); }

// Replaces all items at once with the entries converted to QString.
void fillList(QListWidget* list, const std::vector<std::string>& entries)
{
    QStringList items;
    items.reserve(static_cast<qsizetype>(entries.size()));
    for (const std::string& e : entries)
        items << QString::fromStdString(e);
    list->clear();
    list->addItems(items);
}

// Hint in two parts: the short one at the control, the long one for the status bar.
void setHint(QWidget* w, const QString& shortHint, const QString& longHint)
{
    w->setToolTip(StripAccelerator(shortHint)); // a caption's "&" marks no key here
    w->setStatusTip(longHint);
}

// Runs a list's click handlers for every click on it, on an entry or not.
class TListClicks final : public QObject {
public:
    // The filter is a child of the list and goes with it. It watches the viewport, where an item
    // view's mouse events arrive.
    TListClicks(QAbstractItemView* list, std::function<void()> click, std::function<void()> doubleClick)
        : QObject(list), m_click(std::move(click)), m_doubleClick(std::move(doubleClick))
    {
        list->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        // A double click also delivers releases, so on a list with both handlers the click handler
        // runs as well.
        if (e->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton && m_click)
            m_click();
        else if (e->type() == QEvent::MouseButtonDblClick
                 && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton && m_doubleClick)
            m_doubleClick();
        // Returning false leaves the event to the list, which selects as usual.
        return false;
    }

private:
    std::function<void()> m_click;
    std::function<void()> m_doubleClick;
};

} // namespace

TEditorServices& EditorServices()
{
    // One instance for the whole program, created on first use.
    static TEditorServices services;
    return services;
}

// The fallback save prompt, used when no module publishes AskSaveFileName.
bool DefaultAskSaveFileName(QString& fileName, TSynCustomHighlighter* highlighter)
{
    QString filter;
    if (highlighter)
        filter = QString::fromStdString(highlighter->DefaultFilter);
    else
        filter = langText(112) + QLatin1Char('|') + langText(111);
    // A language text without "|" cannot form a filter pair, so a fixed filter for qst and all
    // files takes its place.
    if (filter.count(QLatin1Char('|')) < 1)
        filter = QStringLiteral("ZAK files (*.qst)|*.qst|All files (*.*)|*.*");
    QString path = fileName;
    // The prompt proposes the "qst" extension; on cancel, fileName is left untouched.
    if (!UserPrompts().saveFileName(QString(), QtFileFilter(filter), QStringLiteral("qst"), path))
        return false;
    fileName = path;
    return true;
}

// ===================================================================== TEditor

TEditor::~TEditor()
{
    // Only when the registry was dropped before the window: the window must
    // not reach back to a document that is gone.
    if (Window)
        Window->Document = nullptr;
}

// Setting the same path again does nothing. Taking a real path releases the untitled number, so
// for example "Untitled2" is free for the next new document.
void TEditor::SetFileName(const QString& path)
{
    if (path == FilePath)
        return;
    FilePath = path;
    if (UntitledNo != -1) {
        untitledPool().ReleaseUntitledNumber(UntitledNo);
        UntitledNo = -1;
    }
}

// Runs once per document. m_closed also stops GetTitle from taking a new number afterwards.
void TEditor::WindowClosed()
{
    if (m_closed)
        return;
    m_closed = true;
    if (!FilePath.isEmpty())
        if (TRecentFiles* recent = EditorServices().RecentFiles)
            recent->AddRecentFile(FilePath.toStdString());
    // The number is free again, but the title keeps it.
    if (UntitledNo != -1)
        untitledPool().ReleaseUntitledNumber(UntitledNo);
}

void TEditor::Activate()
{
    // Without a window there is nothing to bring forward.
    if (!Window)
        return;
    // Its tab comes to the front, then its text takes the keyboard.
    Window->BringToView();
    Window->SetActive(true);
    Window->SynEditor->setFocus(Qt::OtherFocusReason);
}

// A document without a window has nothing to lose and may close.
bool TEditor::AskSaveChanges() { return Window ? Window->AskSave() : true; }

void TEditor::Close()
{
    // Closing removes the document from the registry, which may hold its last shared_ptr; the
    // local copy keeps this object alive until the method returns.
    const std::shared_ptr<TEditor> keep = shared_from_this();
    if (Window)
        Window->close(); // asks the save question; WindowClosed follows when it closes
    else
        WindowClosed();
}

void TEditor::ApplyLanguage()
{
    if (Window)
        Window->ApplyLanguage();
}

void TEditor::InsertSnippetText(const QString& text)
{
    if (Window)
        Window->SynEditor->insertAtCaret(text.toStdString());
}

TCaretPos TEditor::GetCaretPos() { return Window ? Window->SynEditor->caretPos() : TCaretPos{}; }

QString TEditor::GetEditorState()
{
    if (!Window)
        return {};
    // Read-only wins over overwrite mode, which wins over insert. Traced: an insert-mode editor
    // with a large text whose file is gone shows "Insert, No wrap (large text), Not on disk" with
    // the built-in texts.
    QString state = Window->SynEditor->isReadOnly() ? ReadOnlyText
        : Window->SynEditor->overwriteMode()       ? OverwriteModeText
                                                   : InsertModeText;
    // A large text, or one with a very long line, opens without word wrap;
    // the Word Wrap command turns it on.
    if (Window->SynEditor->wrapOffForSize()) {
        const bool longLine = Window->SynEditor->wrapOffForLongLine();
        state += QStringLiteral(", ")
            + QString::fromStdString(longLine ? LangTextOr(kNoWrapLongLine, "No wrap (long line)")
                                              : LangTextOr(kNoWrapLargeText, "No wrap (large text)"));
    }
    if (Window->DiskWatch && Window->DiskWatch->Missing()) {
        state += QStringLiteral(", ") + QString::fromStdString(LangTextOr(kMissingOnDisk, "Not on disk"));
    }
    return state;
}

QString TEditor::GetTitle()
{
    // A document with a path is titled by its file name, without the folder.
    if (!FilePath.isEmpty())
        return QFileInfo(FilePath).fileName();
    // The number is taken on the first request, not at creation. It is kept until a path is set,
    // and the title keeps it after closing. A document that never asked before closing is titled
    // plain "Untitled".
    if (UntitledNo == -1) {
        if (m_closed)
            return UntitledText;
        UntitledNo = untitledPool().TakeUntitledNumber();
    }
    return UntitledText + QString::number(UntitledNo);
}

// Without a window a document counts as unmodified.
bool TEditor::GetModified() { return Window && Window->SynEditor->modifiedState(); }

void TEditor::SetModified(bool value)
{
    if (Window)
        Window->SynEditor->setModifiedState(value);
}

void TEditor::OpenFile(const QString& path, TColor backgroundColor, TColor keywordColor)
{
    // The path is set first because UpdateHighlighter attaches the highlighter only to a document
    // with a path.
    FilePath = path;
    if (!Window)
        return;
    // The highlighter goes on before the text: attached to a big text it
    // would style all of it at once instead of what is shown.
    Window->UpdateHighlighter();
    if (!Window->LoadFile(path)) {
        // The error has been shown. No document stays bound to a file it could
        // not read: a later save would write an empty text over it.
        FilePath.clear();
        Close();
        return;
    }
    SetBackgroundColor(backgroundColor);
    SetKeywordColor(keywordColor);
    // Caption, highlighter and side lists are refreshed once the text is in.
    Window->UpdateCaption();
    Window->UpdateHighlighter();
    Window->RescanOutline();
    Window->SynEditor->setFocus();
}

// The three side lists share the editor's background through their palettes' Base colour.
void TEditor::SetBackgroundColor(TColor color)
{
    if (!Window)
        return;
    const QColor c = toQColor(color);
    Window->SynEditor->setBackgroundColor(c);
    for (QAbstractItemView* list : std::initializer_list<QAbstractItemView*>{Window->KeywordsBox, Window->LocationsBox, Window->InventoryBox}) {
        QPalette pal = list->palette();
        pal.setColor(QPalette::Base, c);
        list->setPalette(pal);
    }
    // Switching to the second page and back leaves the Keywords page current, whichever page was
    // shown before.
    Window->PageControl1->setCurrentIndex(1);
    Window->PageControl1->setCurrentIndex(0);
}

void TEditor::SetKeywordColor(TColor color)
{
    // The keyword colour is a foreground attribute of this window's highlighter.
    if (Window)
        Window->Highlighter->KeyAttri->SetForeground(color);
}

void TEditor::SetStatementKeywords(bool on)
{
    if (Window)
        Window->Highlighter->SetStatementKeywords(on);
}

void TEditor::ToggleWordWrap()
{
    if (Window)
        Window->SynEditor->setWordWrap(!Window->SynEditor->wordWrap());
}

// SelectionFlag and ReadOnlyFlag are what the window last reported in SynEditorStatusChange; they
// are not read from the editor here.
bool TEditor::CopyEnabled() { return Window && SelectionFlag; }
bool TEditor::CutEnabled() { return Window && SelectionFlag && !ReadOnlyFlag; }
// Deleting the selection follows exactly the rules of Cut.
bool TEditor::DeleteEnabled() { return CutEnabled(); }

// Paste, Undo and Redo ask the editor directly rather than the flags.
bool TEditor::PasteEnabled()
{
    return Window && !Window->SynEditor->isReadOnly() && Window->SynEditor->canPaste();
}

bool TEditor::RedoEnabled()
{
    return Window && !Window->SynEditor->isReadOnly() && Window->SynEditor->isRedoAvailable();
}

bool TEditor::SelectAllEnabled() { return Window != nullptr; }

bool TEditor::UndoEnabled()
{
    return Window && !Window->SynEditor->isReadOnly() && Window->SynEditor->isUndoAvailable();
}

bool TEditor::IsWordWrap() { return Window && Window->SynEditor->wordWrap(); }

void TEditor::DoCopy()
{
    if (Window)
        Window->SynEditor->copy();
}

void TEditor::DoCut()
{
    if (Window)
        Window->SynEditor->cut();
}

void TEditor::DoDelete()
{
    if (Window)
        Window->SynEditor->deleteSelection();
}

void TEditor::DoPaste()
{
    if (Window)
        Window->SynEditor->paste();
}

void TEditor::DoRedo()
{
    if (Window)
        Window->SynEditor->redo();
}

void TEditor::DoSelectAll()
{
    if (Window)
        Window->SynEditor->selectAll();
}

void TEditor::DoUndo()
{
    if (Window)
        Window->SynEditor->undo();
}

bool TEditor::CloseEnabled() { return Window != nullptr; }
// Save is offered when there are unsaved changes, and always for an untitled document, which then
// goes to Save As.
bool TEditor::SaveEnabled() { return Window && (ModifiedFlag || FilePath.isEmpty()); }
bool TEditor::SaveAsEnabled() { return Window != nullptr; }

void TEditor::DoSave()
{
    if (Window)
        Window->SaveDocument();
}

void TEditor::DoSaveAs()
{
    if (Window)
        Window->SaveAsDialog();
}

bool TEditor::FindEnabled() { return Window && !EmptyFlag; }
// Find Next and Find Previous stay disabled while SearchSettings holds no text.
bool TEditor::FindNextEnabled() { return FindEnabled() && !SearchSettings.text.empty(); }
bool TEditor::FindPrevEnabled() { return FindNextEnabled(); }
// Replace also needs a writable editor.
bool TEditor::ReplaceEnabled() { return Window && !EmptyFlag && !ReadOnlyFlag; }

void TEditor::DoFind()
{
    if (Window)
        Window->ShowSearchDialog(false);
    // Window is tested anew after the search step rather than assumed to survive it; the match
    // highlighting then shows the series' scope.
    if (Window)
        TMatchHighlight::For(*Window->SynEditor).ShowSearchSettings(Window->SearchSeries.scope);
}

void TEditor::DoFindNext()
{
    // First argument false: search without replacing; second: not backwards.
    if (Window)
        Window->RunSearch(false, false);
    if (Window)
        TMatchHighlight::For(*Window->SynEditor).ShowSearchSettings(Window->SearchSeries.scope);
}

void TEditor::DoFindPrev()
{
    if (Window)
        Window->RunSearch(false, true);
    if (Window)
        TMatchHighlight::For(*Window->SynEditor).ShowSearchSettings(Window->SearchSeries.scope);
}

void TEditor::DoReplace()
{
    if (Window)
        Window->ShowSearchDialog(true);
}

// ============================================================== TEditorFactory

std::shared_ptr<IDocumentFactory> MakeEditorFactory() { return std::make_shared<TEditorFactory>(); }

bool TEditorFactory::AskSaveAll()
{
    // A question may run a dialog's event loop, in which a closed window can
    // leave the registry: take the documents as they are now.
    return AskSaveDocuments(Documents);
}

// The registry is copied because each Close removes its document. Documents are closed from the
// newest back to the first.
void TEditorFactory::CloseAll()
{
    const auto documents = Documents;
    for (auto it = documents.rbegin(); it != documents.rend(); ++it)
        (*it)->Close();
}

// The registry owns the document through a shared_ptr, while the window keeps only a raw pointer.
// FormClose and FormDestroy cut that pointer before the document goes.
std::shared_ptr<IDocument> TEditorFactory::registerWindow(TEditorForm* window)
{
    auto document = std::make_shared<TEditor>();
    document->Window = window;
    window->Document = document.get();
    Documents.push_back(document);
    return document;
}

std::shared_ptr<IDocument> TEditorFactory::CreateEmbedded(QWidget* parent)
{
    // A null parent gives no document.
    if (!parent)
        return nullptr;
    auto* window = new TEditorForm(hkEmbedded, parent);
    auto document = registerWindow(window);
    // The window joins the parent's layout, or a new margin-free vertical one when the parent has
    // none.
    QLayout* layout = parent->layout();
    if (!layout) {
        layout = new QVBoxLayout(parent);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(window);
    window->show();
    return document;
}

std::shared_ptr<IDocument> TEditorFactory::CreateMdiWindow(QWidget*) { return nullptr; }

std::shared_ptr<IDocument> TEditorFactory::CreateInTab(QTabWidget* pages)
{
    if (!pages)
        return nullptr;
    // The sheet holds the window in its margin-free layout and is the page the tab widget shows.
    auto* sheet = new TEditorTabSheet;
    auto* window = new TEditorForm(hkTabSheet, sheet);
    sheet->layout()->addWidget(window);
    // Registered before the page shows, since showing asks for the title.
    auto document = registerWindow(window);
    // The tab starts without text; UpdateCaption sets it when the window first shows.
    pages->setCurrentIndex(pages->addTab(sheet, QString()));
    window->SynEditor->setFocus();
    return document;
}

std::shared_ptr<IDocument> TEditorFactory::GetDocument(int index)
{
    // at() throws std::out_of_range for an index outside the registry.
    return Documents.at(static_cast<size_t>(index));
}

// Removes the first entry holding the document and ignores an absent one, so FormClose and a later
// FormDestroy can both call it.
void TEditorFactory::RemoveDocument(const std::shared_ptr<IDocument>& document)
{
    for (auto it = Documents.begin(); it != Documents.end(); ++it) {
        if (*it == document) {
            Documents.erase(it);
            return;
        }
    }
}

// ============================================================= TEditorTabSheet

TEditorTabSheet::TEditorTabSheet(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

// The sheet, and with it the editor window it contains, is deleted once control returns to the
// event loop, not inside the close handling.
void TEditorTabSheet::PostDestroy() { deleteLater(); }

// ================================================================= TEditorForm

TEditorForm::TEditorForm(THostKind hostKind, QWidget* parent) : QWidget(parent), HostKind(hostKind)
{
    // Builds the window. Tool buttons sit over the tabbed side lists on the left and the text
    // control on the right of a splitter; then come the shortcuts, the signal connections and the
    // helpers that live as children.
    setObjectName(QStringLiteral("EditorForm"));
    setWindowTitle(QStringLiteral("Editor"));
    Highlighter = std::make_unique<TSynZAKSyn>(); // FormCreate
    // A new window takes the statement-keyword setting current in EditorServices.
    Highlighter->SetStatementKeywords(EditorServices().StatementKeywords);

    QStyle* st = style();
    // Flat tool buttons of 23 by 23 pixels with the style's standard icons.
    const auto makeButton = [this](const QIcon& icon, const QString& name) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setIcon(icon);
        b->setAutoRaise(true);
        b->setFixedSize(23, 23);
        return b;
    };
    cmdNewLoc = makeButton(st->standardIcon(QStyle::SP_FileDialogNewFolder), QStringLiteral("cmdNewLoc"));
    cmdLocCommon = makeButton(st->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("cmdLocCommon"));
    cmdNewProc = makeButton(st->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("cmdNewProc"));
    cmdClose = makeButton(st->standardIcon(QStyle::SP_TitleBarCloseButton), QStringLiteral("cmdClose"));

    auto* panel3 = new QWidget(this);
    auto* buttons = new QHBoxLayout(panel3);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(1);
    buttons->addWidget(cmdNewLoc);
    buttons->addWidget(cmdLocCommon);
    buttons->addWidget(cmdNewProc);
    buttons->addStretch();
    buttons->addWidget(cmdClose);

    const auto makeList = [this](const QString& name) {
        auto* list = new QListWidget(this);
        list->setObjectName(name);
        list->setUniformItemSizes(true);
        list->setFrameShape(QFrame::NoFrame);
        return list;
    };
    // The keyword list holds its own items, while the location and inventory lists are views on
    // row models.
    KeywordsBox = makeList(QStringLiteral("KeywordsBox"));
    // Views on the outline's lists: no item per row.
    const auto makeView = [this](const QString& name, TTextRowsModel*& rows) {
        auto* list = new QListView(this);
        list->setObjectName(name);
        list->setUniformItemSizes(true);
        list->setFrameShape(QFrame::NoFrame);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // The model is a child of its view and is deleted with it.
        rows = new TTextRowsModel(list);
        list->setModel(rows);
        return list;
    };
    LocationsBox = makeView(QStringLiteral("LocationsBox"), LocationRows);
    InventoryBox = makeView(QStringLiteral("InventoryBox"), InventoryRows);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The tabs share the panel's width: their captions shorten rather than scroll.
    PageControl1->setUsesScrollButtons(false);
    PageControl1->setElideMode(Qt::ElideRight);
    PageControl1->setDocumentMode(true);
    PageControl1->addTab(KeywordsBox, st->standardIcon(QStyle::SP_FileDialogDetailedView), QStringLiteral("Keywords"));
    PageControl1->addTab(LocationsBox, st->standardIcon(QStyle::SP_DirIcon), QStringLiteral("Locations"));
    PageControl1->addTab(InventoryBox, st->standardIcon(QStyle::SP_DriveFDIcon), QStringLiteral("Inventory"));
    PageControl1->setCurrentIndex(0);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    // The side panel uses the interface font at 8 pt, like the window's design.
    QFont panelFont = Panel2->font();
    panelFont.setPointSize(8);
    Panel2->setFont(panelFont);
    // Only the keyword list is bold.
    panelFont.setBold(true);
    KeywordsBox->setFont(panelFont);
    auto* side = new QVBoxLayout(Panel2);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(0);
    side->addWidget(panel3);
    side->addWidget(PageControl1, 1);

    SynEditor = new TSynEditControl(this);
    SynEditor->setObjectName(QStringLiteral("SynEditor"));
    // Word wrap starts from the program-wide setting.
    SynEditor->setWordWrap(EditorServices().WordWrap);
    InstallLineEdits(SynEditor);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setHandleWidth(4);
    // Neither part can be collapsed. Only the editor takes extra width, and the panel starts at
    // 180 pixels.
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(Panel2);
    Splitter1->addWidget(SynEditor);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({180, 500});

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Splitter1);

    pmnuEditor = new QMenu(this);
    mAddSnippet = new QAction(QStringLiteral("Add Snippet"), this);
    mAddSnippet->setShortcut(QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_F5)); // Ctrl+F5 plays from the caret
    // The shortcut fires only while the focus is inside this window, so several open windows do
    // not compete for it.
    mAddSnippet->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(mAddSnippet);
    connect(mAddSnippet, &QAction::triggered, this, &TEditorForm::mAddSnippetClick);
    // Back and Forward along the jumps, where the focus is in this window.
    for (const auto& [key, back] : {std::pair{Qt::Key_Left, true}, std::pair{Qt::Key_Right, false}}) {
        // Alt+Left goes back and Alt+Right goes forward; without a jump history the keys do
        // nothing.
        auto* a = new QAction(this);
        a->setShortcut(QKeySequence(Qt::ALT | key));
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, [back] {
            if (TJumpHistory* jumps = EditorServices().Jumps)
                back ? jumps->Back() : jumps->Forward();
        });
    }

    // Text changes update the empty flag and the side lists; status changes update the flags that
    // the enabling rules read.
    connect(SynEditor, &TSynEditControl::contentChanged, this, &TEditorForm::SynEditorChange);
    connect(SynEditor, &TSynEditControl::statusChanged, this, &TEditorForm::SynEditorStatusChange);
    // The document whose text last had the focus stays the active one while
    // the focus visits the menus, the tool bar, the status bar, a dialog or
    // this window's side panel; only another document or its closing ends it.
    connect(SynEditor, &TSynEditControl::focusEntered, this, [this] { SetActive(true); });
    connect(SynEditor, &TSynEditControl::popupRequested, this, &TEditorForm::pmnuEditorPopup);
    connect(cmdNewLoc, &QToolButton::clicked, this, &TEditorForm::cmdNewLocClick);
    connect(cmdNewProc, &QToolButton::clicked, this, &TEditorForm::cmdNewProcClick);
    connect(cmdLocCommon, &QToolButton::clicked, this, &TEditorForm::cmdLocCommonClick);
    connect(cmdClose, &QToolButton::clicked, this, &TEditorForm::cmdCloseClick);
    // The keyword list reacts only to double clicks.
    new TListClicks(KeywordsBox, nullptr, [this] { KeywordsBoxDblClick(); });
    new TListClicks(LocationsBox, [this] { LocationsBoxClick(); }, [this] { LocationsBoxDblClick(); });
    new TListClicks(InventoryBox, [this] { InventoryBoxClick(); }, [this] { InventoryBoxDblClick(); });
    // Navigator is the one child helper that the destructor deletes itself.
    Navigator = new TQuestNavigator(*this);
    new TDocumentRecovery(this); // copies of unsaved text for the recovery journal
    DiskWatch = new TDocumentWatch(this);
}

TEditorForm::~TEditorForm()
{
    // The children go after this body; nothing they report may reach us.
    delete Navigator;
    Navigator = nullptr;
    // Disconnecting keeps the editor's signals from reaching slots of a window that is being
    // destroyed.
    SynEditor->disconnect(this);
    FormDestroy();
    // Highlighter is a member and is destroyed before QWidget deletes the child editor, so the
    // editor must not keep pointing at it.
    SynEditor->setHighlighter(nullptr);
}

// Unlinks the document and unregisters it. The local shared_ptr keeps the document alive while
// both links are cut; removal from the registry may then free it, and its destructor finds no
// window to reach.
void TEditorForm::FormDestroy()
{
    // Deactivation comes first, while Document still identifies this window's document.
    SetActive(false);
    if (!Document)
        return;
    const std::shared_ptr<IDocument> document = Document->shared_from_this();
    Document->Window = nullptr;
    Document = nullptr;
    if (DocumentFactory)
        DocumentFactory->RemoveDocument(document);
}

// ---- showing and texts ----

void TEditorForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // FormShow runs on the first showing only.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    // A tab brought to the front makes its document the active one.
    if (HostKind == hkTabSheet && !e->spontaneous() && Document) {
        // Only shows the program causes, such as a tab switch, activate the document; spontaneous
        // shows from the window system do not.
        SetActive(true);
        SynEditor->setFocus(Qt::OtherFocusReason);
    }
}

void TEditorForm::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // A window grown after the icons had to go may have room for them again.
    if (m_shown && !m_pageIcons.isEmpty())
        fitPanelToCaptions();
}

// Texts come before the fitting, since the panel's width is measured on the captions in the
// current language.
void TEditorForm::FormShow()
{
    UpdateCaption();
    applyTexts();
    LoadKeywords();
    fitPanelToCaptions();
}

void TEditorForm::fitPanelToCaptions()
{
    // The panel is wide enough for the captions of its pages in the
    // current language, as long as the editor keeps 200 pixels; only in a
    // window too narrow for both are the captions elided.
    const QList<int> sizes = Splitter1->sizes();
    // total is the width of both splitter parts. room leaves the editor 200 pixels but never drops
    // below 200 itself.
    const int total = sizes.size() == 2 ? sizes[0] + sizes[1] : 0;
    const int room = std::max(200, total - 200);
    QTabBar* bar = PageControl1->tabBar();
    // Captions come before icons: in a window too narrow for both, the icons go.
    if (!m_pageIcons.isEmpty()) {
        // Icons hidden earlier are put back first, so the measurement starts from captions with
        // icons.
        for (int i = 0; i < bar->count() && i < m_pageIcons.size(); ++i)
            bar->setTabIcon(i, m_pageIcons[i]);
        m_pageIcons.clear();
    }
    int captions = bar->sizeHint().width() + 4;
    // The icons only where they leave the text most of the window: the panel
    // keeps to about a quarter, never more than a third, when it can.
    if (captions > std::min(room, std::max(200, total / 3))) {
        for (int i = 0; i < bar->count(); ++i) {
            m_pageIcons.append(bar->tabIcon(i));
            bar->setTabIcon(i, QIcon());
        }
        captions = bar->sizeHint().width() + 4;
    }
    const int wanted = std::max(180, std::min(captions, room));
    // The panel is only ever widened here, never narrowed, and the editor gets what is left.
    if (sizes.size() == 2 && sizes[0] < wanted)
        Splitter1->setSizes({wanted, std::max(0, sizes[0] + sizes[1] - wanted)});
}

void TEditorForm::ApplyLanguage()
{
    applyTexts();
    fitPanelToCaptions();
    // The keyword list and the highlighter's save filter depend on the language too.
    LoadKeywords();
    Highlighter->ApplyLanguageFilter(); // the save dialog's filter
}

void TEditorForm::applyTexts()
{
    mAddSnippet->setText(langText(659)); // the context menu follows a language switch too
    PageControl1->setTabText(0, langText(496));
    PageControl1->setTabText(1, langText(497));
    PageControl1->setTabText(2, langText(498));
    if (Navigator)
        Navigator->ApplyLanguage();
    // These globals are shared by every window; each call writes them from the current language.
    InsertModeText = langText(105);
    OverwriteModeText = langText(106);
    ReadOnlyText = langText(107);
    UntitledText = langText(108);
    // The save question is two language texts joined by a blank line.
    SaveQueryFormat = langText(109) + QStringLiteral("\r\n\r\n") + langText(110);
    // Each button gets a short hint as its tooltip and a long one as its status tip.
    setHint(cmdNewLoc, langText(119), langText(120));
    setHint(cmdNewProc, langText(123), langText(124));
    setHint(cmdLocCommon, langText(125), langText(126));
    setHint(cmdClose, langText(210), langText(211));
}

void TEditorForm::UpdateCaption()
{
    if (!Document)
        return;
    if (HostKind == hkTabSheet) {
        // A tab page is not a direct child of its QTabWidget, so the parents are walked up from
        // the sheet until one is found.
        auto* sheet = qobject_cast<TEditorTabSheet*>(parentWidget());
        for (QWidget* w = sheet ? sheet->parentWidget() : nullptr; w; w = w->parentWidget()) {
            if (auto* pages = qobject_cast<QTabWidget*>(w)) {
                QString title = Document->GetTitle();
                // Example: for "a&b.qst" with unsaved changes the text set is "a&&b.qst*", which
                // the tab shows as "a&b.qst*".
                title.replace(QLatin1Char('&'), QStringLiteral("&&")); // no accelerator marks
                if (SynEditor->modifiedState())
                    title += QLatin1Char('*'); // unsaved changes
                pages->setTabText(pages->indexOf(sheet), title);
                break;
            }
        }
    } else if (HostKind == hkMdiChild) {
        // Only an MDI child sets a window title; an embedded window gets none.
        setWindowTitle(Document->GetTitle() + QStringLiteral(" - ZAKEdit"));
    }
}

void TEditorForm::UpdateHighlighter()
{
    // An untitled document gets no highlighter here.
    SynEditor->setHighlighter(Document && !Document->FilePath.isEmpty() ? Highlighter.get() : nullptr);
}

void TEditorForm::BringToView()
{
    // A window not hosted on a tab sheet has no page to bring forward, so nothing happens.
    auto* sheet = qobject_cast<TEditorTabSheet*>(parentWidget());
    for (QWidget* w = sheet ? sheet->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* pages = qobject_cast<QTabWidget*>(w)) {
            pages->setCurrentWidget(sheet);
            return;
        }
    }
}

void TEditorForm::SetActive(bool active)
{
    if (!Document)
        return;
    if (active) {
        // The document becomes the target of every command interface at once.
        const std::shared_ptr<TEditor> self = Document->shared_from_this();
        ActiveDocument = self;
        ActiveEditActions = self;
        ActiveFileActions = self;
        ActiveSearchActions = self;
        return;
    }
    // Each global is compared through its own interface type, since the base subobjects of one
    // TEditor need not share an address. Only globals that point at this document are reset, so
    // deactivating a background window leaves the active document alone.
    if (ActiveDocument.get() == static_cast<IDocument*>(Document))
        ActiveDocument.reset();
    if (ActiveEditActions.get() == static_cast<IEditActions*>(Document))
        ActiveEditActions.reset();
    if (ActiveFileActions.get() == static_cast<IFileActions*>(Document))
        ActiveFileActions.reset();
    if (ActiveSearchActions.get() == static_cast<ISearchActions*>(Document))
        ActiveSearchActions.reset();
}

// ---- files ----

bool TEditorForm::LoadFile(const QString& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string native = nativePath(path);
    // An empty path counts as a missing file.
    const fs::file_status status = path.isEmpty() ? fs::file_status(fs::file_type::not_found)
                                                  : fs::status(native, ec);
    // A missing file opens as an empty text in the default format. For an untitled document the
    // watch forgets what it knew; for a named one it records the missing file's stamp with no
    // bytes.
    if (status.type() == fs::file_type::not_found) {
        SynEditor->clearLines();
        FileFormat = TTextFormat{};
        if (path.isEmpty())
            DiskWatch->Forget();
        else
            DiskWatch->Known(FileStampOf(native), {});
        return true;
    }
    std::string bytes;
    std::string error;
    // An error from the status query becomes the message shown below.
    if (ec)
        error = "Cannot open \"" + native + "\": " + ec.message();
    // The version on disk is told by what it was before the read: a change
    // made while reading differs from it.
    const TFileStamp stamp = FileStampOf(native);
    if (ec || !ReadFileBytes(native, bytes, &error)) {
        UserPrompts().error(applicationTitle(), QString::fromStdString(error));
        return false;
    }
    // The watch receives the stamp taken before the read together with the bytes that were read.
    DiskWatch->Known(stamp, bytes);
    // UTF-8 bytes become the text without a copy, so a big file is held twice
    // only while the editor takes it.
    TDecodedText decoded = DecodeOwnedText(std::move(bytes));
    // The detected format is kept and used again when the file is saved.
    FileFormat = decoded.format;
    SynEditor->loadText(decoded.text, decoded.format.lineBreak);
    return true;
}

bool TEditorForm::SaveDocument()
{
    if (Document && !Document->FilePath.isEmpty())
        return SaveToPath();
    return SaveAsDialog();
}

bool TEditorForm::SaveToPath()
{
    if (!Document)
        return false;
    // A change on disk the author has not seen is shown before it is overwritten.
    if (!DiskWatch->ConfirmOverwrite())
        return false;
    // The text is encoded in the format it was read in. Only the code page case is checked for
    // characters that do not survive.
    const std::string_view text = SynEditor->textView();
    TTextFormat format = FileFormat;
    std::string bytes;
    const TEncodeProblem problem = EncodeTextChecked(text, format, bytes);
    if (problem != TEncodeProblem::None && format.encoding == TTextEncoding::Windows1251) {
        // Never drop or replace a character the code page cannot hold, nor write
        // bytes that the next reading takes for other text.
        const bool readsAsUtf8 = problem == TEncodeProblem::ReadsAsUtf8;
        QString question = langText(readsAsUtf8 ? kReadsAsUtf8QuestionText : kUtf8QuestionText);
        if (question.isEmpty())
            question = QString::fromLatin1(readsAsUtf8 ? kReadsAsUtf8QuestionDefault : kUtf8QuestionDefault);
        // Yes re-encodes the whole text as UTF-8 without a BOM. Cancel, or any other answer, saves
        // nothing.
        const TAskAnswer answer = UserPrompts().question(
            applicationTitle(), formatText(question, Document->GetTitle()), askYes | askCancel);
        if (answer != TAskAnswer::Yes)
            return false;
        format.encoding = TTextEncoding::Utf8;
        format.bom = false;
        EncodeText(text, format, bytes);
    }
    std::string error;
    if (!WriteFileAtomic(nativePath(Document->FilePath), bytes, &error)) {
        UserPrompts().error(applicationTitle(), QString::fromStdString(error));
        return false;
    }
    // Only after a successful write does the watch record the new stamp and bytes, the possibly
    // changed format become the document's, and the modified state clear. A failed write changes
    // none of them.
    DiskWatch->Known(FileStampOf(nativePath(Document->FilePath)), bytes);
    FileFormat = format;
    SynEditor->setModifiedState(false);
    return true;
}

bool TEditorForm::SaveAsDialog()
{
    if (!Document)
        return false;
    TEditorServices& services = EditorServices();
    const auto rearmAutoSave = [&services] {
        if (services.ApplyAutoSaveSettings)
            services.ApplyAutoSaveSettings();
    };
    // An untitled document proposes its title, for example "Untitled2", as the file name.
    QString path = Document->FilePath.isEmpty() ? Document->GetTitle() : Document->FilePath;
    // The module's dialog is used when published; otherwise the default prompt.
    const bool chosen = services.AskSaveFileName ? services.AskSaveFileName(path, SynEditor->highlighter())
                                                 : DefaultAskSaveFileName(path, SynEditor->highlighter());
    if (!chosen) {
        // Auto-save is rearmed both after a cancel and after a save attempt.
        rearmAutoSave();
        return false;
    }
    // The document takes the new path only once the user has agreed to replace
    // an existing file, so a declined overwrite leaves it writing where it did.
    if (QFileInfo::exists(path)) {
        const TAskAnswer answer =
            UserPrompts().question(applicationTitle(), formatText(langText(900), path), askYesNoCancel);
        if (answer != TAskAnswer::Yes)
            return false;
    }
    // SetFileName also frees an untitled number.
    Document->SetFileName(path);
    // The file chosen (and agreed to be replaced) is no version this document has read.
    DiskWatch->Forget();
    // Caption and highlighter follow the new path before the write.
    UpdateCaption();
    UpdateHighlighter();
    const bool saved = SaveToPath();
    rearmAutoSave();
    return saved;
}

bool TEditorForm::AskSave()
{
    // An unmodified text needs no question.
    if (!SynEditor->modifiedState())
        return true;
    // The document is brought to the front so the question refers to what is shown.
    if (Document)
        Document->Activate();
    QApplication::beep();
    const QString title = Document ? Document->GetTitle() : QString();
    switch (UserPrompts().question(applicationTitle(), formatText(SaveQueryFormat, title), askYesNoCancel)) {
    case TAskAnswer::Yes:
    // Yes closes only if the save succeeds, so a failed or cancelled save keeps the window open.
    case TAskAnswer::YesToAll: return SaveDocument();
    case TAskAnswer::No:
    case TAskAnswer::NoToAll: return true;
    case TAskAnswer::Cancel: break;
    }
    return false;
}

// ---- closing ----

bool TEditorForm::FormCloseQuery() { return EditorServices().ShuttingDown || AskSave(); }

void TEditorForm::closeEvent(QCloseEvent* e)
{
    // A refused close leaves the window open and the document registered.
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    e->accept();
    FormClose();
}

void TEditorForm::FormClose()
{
    // A closed document is neither active nor in the registry any more, so the
    // commands and Run never reach it while its page waits to be destroyed.
    SetActive(false);
    if (Document)
        Document->WindowClosed();
    if (Document && DocumentFactory)
        DocumentFactory->RemoveDocument(Document->shared_from_this());
    // A tab window goes with its sheet; with any other host, only the window is deleted, later
    // from the event loop.
    if (auto* sheet = qobject_cast<TEditorTabSheet*>(parentWidget()); sheet && HostKind == hkTabSheet)
        sheet->PostDestroy();
    else
        deleteLater();
    // The recent-files drop-down is rebuilt because WindowClosed may have added this file.
    if (EditorServices().RebuildRecentDropDown)
        EditorServices().RebuildRecentDropDown();
}

void TEditorForm::cmdCloseClick()
{
    // With the module present, the close goes through its command, which also activates another
    // document.
    if (EditorServices().CloseActiveDocument) {
        EditorServices().CloseActiveDocument();
        return;
    }
    if (!Document)
        return;
    // Otherwise the same steps run here: close this document, kept alive by the local copy, then
    // activate the last registered one.
    const std::shared_ptr<TEditor> keep = Document->shared_from_this();
    keep->Close();
    if (DocumentFactory && DocumentFactory->GetCount() > 0)
        DocumentFactory->GetDocument(DocumentFactory->GetCount() - 1)->Activate();
}

// ---- editor events ----

void TEditorForm::SynEditorChange()
{
    // Any change attaches the highlighter, also to an untitled document.
    SynEditor->setHighlighter(Highlighter.get());
    if (Document)
        Document->EmptyFlag = SynEditor->allLinesEmpty();
    const int lines = SynEditor->lineCount();
    // The side lists are rescanned only when the line count changes.
    if (lines != LastLineCount) {
        LastLineCount = lines;
        // Scanning a large text takes longer than a key press may: it waits
        // until the typing pauses.
        if (static_cast<size_t>(SynEditor->length()) > TSynEditControl::kWrapLimitBytes) {
            if (!m_outlineTimer) {
                m_outlineTimer = new QTimer(this);
                m_outlineTimer->setSingleShot(true);
                m_outlineTimer->setInterval(kLargeTextRescanDelayMs);
                connect(m_outlineTimer, &QTimer::timeout, this, &TEditorForm::RescanOutline);
            }
            // start restarts a running single-shot timer, so while typing goes on the rescan keeps
            // moving back. Five line breaks within 300 ms give one rescan.
            m_outlineTimer->start();
        } else {
            // A text within the wrap limit is rescanned at once.
            RescanOutline();
        }
    }
}

void TEditorForm::SynEditorStatusChange(unsigned changes)
{
    if (!Document)
        return;
    // changes is a bit set, and scAll counts for every flag.
    if (changes & (scAll | scSelection)) {
        Document->SelectionFlag = SynEditor->hasSelectedText();
        Document->ReadOnlyFlag = SynEditor->isReadOnly();
    }
    if (changes & (scAll | scModified)) {
        Document->ModifiedFlag = SynEditor->modifiedState();
        UpdateCaption();
    }
}

// ---- side lists ----

void TEditorForm::RescanOutline()
{
    // A direct call cancels a pending delayed one.
    if (m_outlineTimer)
        m_outlineTimer->stop();
    // The tracker is created on the first scan and bound to this editor.
    if (!m_outlineTracker)
        m_outlineTracker = new TOutlineTracker(SynEditor);
    const TOutlineChange change = m_outlineTracker->Update();
    const TOutline& outline = m_outlineTracker->Outline();
    // The location view is bound to the outline's list once; afterwards only the changed range of
    // rows is replaced. The inventory view is reset whenever the inventory changed.
    if (LocationRows->Rows() != &outline.Locations)
        LocationRows->SetRows(&outline.Locations);
    else if (change.LocationsChanged())
        LocationRows->ReplaceRows(static_cast<int>(change.LocationRow), static_cast<int>(change.RemovedLocations),
                                  static_cast<int>(change.AddedLocations));
    if (InventoryRows->Rows() != &outline.Inventory || change.InventoryChanged)
        InventoryRows->SetRows(&outline.Inventory);
    SynEditor->repaintText();
}

const TOutline& TEditorForm::Outline() const
{
    // Before the first scan, callers get an empty outline.
    static const TOutline none;
    return m_outlineTracker ? m_outlineTracker->Outline() : none;
}

void TEditorForm::LoadKeywords()
{
    std::vector<std::string> entries;
    // Without a language table the keyword list is emptied.
    if (LanguageTable)
        entries = KeywordPanelEntries(*LanguageTable);
    fillList(KeywordsBox, entries);
}

void TEditorForm::jumpToLine(int line)
{
    // line counts from 0 here and the bookmark from 1. Bookmark 0 moves the caret, ShowLineNearTop
    // scrolls, and the bookmark is cleared again. A negative line, as for a name not found, only
    // clears the bookmark.
    if (line >= 0) {
        SynEditor->setBookmark(0, line + 1, 1);
        SynEditor->gotoBookmark(0);
        ShowLineNearTop(*SynEditor, line);
    }
    SynEditor->clearBookmark(0);
}

// Shows the location; the keyboard stays in the list. A click beside the
// entries gives the focus back to the text.
void TEditorForm::LocationsBoxClick()
{
    const QModelIndex item = LocationsBox->currentIndex();
    // Only a selected current entry jumps; the lookup of its text in the editor ignores letter
    // case.
    if (item.isValid() && LocationsBox->selectionModel()->isSelected(item))
        jumpToLine(FindLineIgnoringCase(SynEditor->textView(), LocationRows->Text(item.row()).toStdString()));
    else
        SynEditor->setFocus();
}

void TEditorForm::LocationsBoxDblClick()
{
    const QModelIndex item = LocationsBox->currentIndex();
    if (!item.isValid() || !LocationsBox->selectionModel()->isSelected(item))
        return;
    jumpToLine(FindLineIgnoringCase(SynEditor->textView(), LocationRows->Text(item.row()).toStdString()));
    // After a double click the focus goes back to the text.
    SynEditor->setFocus();
    SynEditor->repaintText();
}

// A click in the inventory only returns the focus to the text.
void TEditorForm::InventoryBoxClick() { SynEditor->setFocus(); }

void TEditorForm::InventoryBoxDblClick()
{
    const QModelIndex item = InventoryBox->currentIndex();
    if (!item.isValid() || !InventoryBox->selectionModel()->isSelected(item))
        return;
    // The search text is built for the current regular-expression setting and searched like a
    // typed text.
    SearchForText(QString::fromStdString(
        InventorySearchText(InventoryRows->Text(item.row()).toStdString(), SearchSettings.regularExpression)));
    SynEditor->setFocus();
}

void TEditorForm::KeywordsBoxDblClick()
{
    const QListWidgetItem* item = KeywordsBox->currentItem();
    if (!item || !item->isSelected())
        return;
    const std::string text = KeywordInsertText(item->text().toStdString());
    // The focus is set first, so the insertion lands at the caret of the focused text.
    SynEditor->setFocus();
    SynEditor->insertAtCaret(text);
}

// ---- search (uEditorSearch) ----

void TEditorForm::ShowSearchDialog(bool replace)
{
    // Each call builds a short-lived TEditorSearch over this window; state between searches lives
    // in SearchSeries and ContinueFromCaret.
    TEditorSearch(this, SynEditor, ContinueFromCaret, &SearchSeries).ShowSearchDialog(replace);
}

void TEditorForm::RunSearch(bool replace, bool backwards)
{
    TEditorSearch(this, SynEditor, ContinueFromCaret, &SearchSeries).RunSearch(replace, backwards);
}

void TEditorForm::SearchForText(const QString& text)
{
    TEditorSearch(this, SynEditor, ContinueFromCaret, &SearchSeries).SearchForText(text);
}

// ---- popup menu ----

QList<QAction*> TEditorForm::ownEditActions()
{
    // Built once, on first use, and then reused.
    if (!m_ownEditActions.isEmpty())
        return m_ownEditActions;
    const auto make = [this](const QString& caption, const QKeySequence& keys, void (TEditor::*run)()) {
        auto* a = new QAction(caption, this);
        a->setShortcut(keys);
        a->setShortcutVisibleInContextMenu(true);
        connect(a, &QAction::triggered, this, [this, run] {
            if (Document)
                (Document->*run)();
        });
        return a;
    };
    // The same nine positions as the module's popup actions, with nullptr for separators.
    m_ownEditActions = {make(QStringLiteral("&Undo"), QKeySequence::Undo, &TEditor::DoUndo),
                        make(QStringLiteral("&Redo"), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Z), &TEditor::DoRedo),
                        nullptr,
                        make(QStringLiteral("Cu&t"), QKeySequence::Cut, &TEditor::DoCut),
                        make(QStringLiteral("&Copy"), QKeySequence::Copy, &TEditor::DoCopy),
                        make(QStringLiteral("&Paste"), QKeySequence::Paste, &TEditor::DoPaste),
                        make(QStringLiteral("De&lete"), QKeySequence(), &TEditor::DoDelete),
                        nullptr,
                        make(QStringLiteral("Select &All"), QKeySequence::SelectAll, &TEditor::DoSelectAll)};
    return m_ownEditActions;
}

void TEditorForm::pmnuEditorPopup(const QPoint& globalPos)
{
    const QList<QAction*>& shared = EditorServices().PopupEditActions;
    const QList<QAction*> edit = shared.isEmpty() ? ownEditActions() : shared;
    // The window's own actions take their enabled state from the document right before the menu
    // shows.
    if (shared.isEmpty() && Document) {
        // The window's own actions take their state from the document now; the
        // command module keeps its actions current by itself.
        const std::array<bool, 9> enabled = {Document->UndoEnabled(), Document->RedoEnabled(), false,
                                             Document->CutEnabled(), Document->CopyEnabled(),
                                             Document->PasteEnabled(), Document->DeleteEnabled(), false,
                                             Document->SelectAllEnabled()};
        // The nine flags follow the order of ownEditActions; the separator positions hold false.
        for (qsizetype i = 0; i < edit.size() && i < 9; ++i)
            if (edit[i])
                edit[i]->setEnabled(enabled[static_cast<size_t>(i)]);
    }
    // The menu is rebuilt every time: the navigate actions, a separator when there are any, Add
    // Snippet, a separator, then the edit actions.
    pmnuEditor->clear();
    for (QAction* a : EditorServices().PopupNavigateActions) {
        if (a)
            pmnuEditor->addAction(a);
        else
            pmnuEditor->addSeparator();
    }
    if (!EditorServices().PopupNavigateActions.isEmpty())
        pmnuEditor->addSeparator();
    pmnuEditor->addAction(mAddSnippet);
    pmnuEditor->addSeparator();
    for (QAction* a : edit) {
        if (a)
            pmnuEditor->addAction(a);
        else
            pmnuEditor->addSeparator();
    }
    // Add Snippet is offered exactly when Copy is: with a selection.
    mAddSnippet->setEnabled(Document && Document->CopyEnabled());
    pmnuEditor->popup(globalPos);
}

void TEditorForm::mAddSnippetClick()
{
    // Also reached by its shortcut, so the selection is checked here.
    if (Document && Document->CopyEnabled() && EditorServices().AddSnippet)
        EditorServices().AddSnippet(*this);
}

// ---- code insertion ----

bool TEditorForm::locationExists(const std::string& name) const
{
    // Looks for the location's head line, ignoring letter case.
    return FindLineIgnoringCase(SynEditor->textView(), LocationHeadLine(name)) >= 0;
}

void TEditorForm::askLocationName(int captionText)
{
    // The dialog runs modally; afterwards NewLocName is trimmed.
    TfrmNewLocation* dialog = NewLocationDialog(this);
    dialog->setWindowTitle(langText(captionText));
    dialog->exec();
    NewLocName = Trim(NewLocName);
}

// Jumps to the location named NewLocName, and appends it at the end of the text when it is
// missing.
void TEditorForm::GoToLocation()
{
    try {
        const std::string name = NewLocName;
        const std::string head = LocationHeadLine(name);
        int line = FindLineIgnoringCase(SynEditor->textView(), head);
        if (line < 0) {
            // An empty name with no head line creates nothing.
            if (name.empty())
                return;
            // One undo step with whatever the command inserted before.
            SynEditor->beginUndoAction();
            const int count = SynEditor->lineCount();
            // A blank line separates the new location from a non-empty last line.
            if (count > 0 && !TrimView(SynEditor->lineView(count - 1)).empty())
                SynEditor->appendLine("");
            // The new location is its head line, a blank body line, "end" and a blank line.
            for (const std::string_view l : {std::string_view(head), std::string_view(), std::string_view("end"),
                                             std::string_view()})
                SynEditor->appendLine(l);
            SynEditor->endUndoAction();
            RescanOutline();
            SynEditorChange();
            // The line is looked up again after the insertion.
            line = FindLineIgnoringCase(SynEditor->textView(), head);
        }
        SynEditor->setFocus();
        jumpToLine(line);
        // After the jump the caret moves one line down, into the blank body line under the head.
        SynEditor->setCaretLine(SynEditor->caretPos().line + 1);
        SynEditor->setFocus();
        SynEditor->repaintText();
    } catch (...) {
        // The insertion commands fail without a message.
    }
}

void TEditorForm::cmdNewLocClick()
{
    try {
        NewLocName.clear();
        // Asks until the name is empty or not yet used; a used name is reported with the name in
        // the message.
        for (;;) {
            askLocationName(120);
            // A cancelled dialog ends the command, also when a bare ":" line
            // exists (which would otherwise refuse the empty name for ever).
            if (NewLocName.empty())
                return;
            if (!locationExists(NewLocName))
                break;
            UserPrompts().information(
                applicationTitle(),
                formatText(langText(122) + QLatin1Char(' ') + langText(121), QString::fromStdString(NewLocName)));
        }
        GoToLocation();
    } catch (...) {
    }
}

void TEditorForm::cmdNewProcClick()
{
    try {
        NewLocName.clear();
        askLocationName(124);
        // The proc line and the location it may append are one undo step.
        SynEditor->beginUndoAction();
        // An empty name inserts no proc line.
        if (!NewLocName.empty())
            SynEditor->insertAtCaret("proc " + NewLocName);
        // The location is then jumped to, or created, as for a new location.
        GoToLocation();
        SynEditor->endUndoAction();
    } catch (...) {
    }
}

void TEditorForm::cmdLocCommonClick()
{
    try {
        // The fixed name "common" is jumped to, and created when missing.
        NewLocName = "common";
        GoToLocation();
    } catch (...) {
    }
}
