/*
 * Creates the command module's actions and ties each one to the active document's interfaces. Each
 * action gets an enabling rule, evaluated whenever the application falls idle, and a triggered
 * handler that calls the same interface. Both read ActiveFileActions, ActiveEditActions or
 * ActiveSearchActions at the moment they run, so they follow the focused document and do nothing
 * when there is none. The constructor also prepares the file dialogs and applies the language to
 * their filters. It publishes the module's services through EditorServices: untitled numbers,
 * recent files, the save dialog, closing and the popup actions. The destructor withdraws them.
 * TFileDialog and TColorDialog keep their settings between runs and go through UserPrompts for the
 * dialog itself.
 */
#include "documents/dmCommands.h"

#include "core/uAsk.h"
#include "core/untLang.h"
#include "documents/frmEditor.h"
#include "documents/uEditAppIntfs.h"
#include "documents/uSaveAll.h"
#include "documents/uEncrypt.h"
#include "quest/SynHighlighterZAK.h"
#include "core/uAppIcons.h"
#include "core/uDesktopOpen.h"
#include "core/uIdleUpdate.h"
#include "core/uProgramInfo.h"
#include "core/uRecentFiles.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

// Set by the constructor; cleared by the destructor of the module it points to.
TCommandsDataModule* CommandsDataModule = nullptr;
// ApplyLanguage replaces this with language texts.
QString BaseFileFilter = QStringLiteral("All files (*.*)|*.*");

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Folder part (no trailing separator) and name part of a path.
std::pair<QString, QString> splitPath(const QString& path)
{
    // Only "/" counts as a separator. Traced: "quests/a.qst" gives {"quests", "a.qst"}, "/a.qst"
    // keeps the root as "/", and "a.qst" gives an empty folder.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {QString(), path};
    return {path.left(slash == 0 ? 1 : slash), path.mid(slash + 1)};
}

} // namespace

// Builds the path the dialog starts from. With only a folder, the path ends in "/" so the dialog
// opens there with no name. With both parts, QDir joins them, so "q" and "a.qst" give "q/a.qst".
QString TFileDialog::proposal() const
{
    if (InitialDir.isEmpty())
        return FileName;
    if (FileName.isEmpty())
        return InitialDir + QLatin1Char('/');
    return QDir(InitialDir).filePath(FileName);
}

bool TFileDialog::ExecuteOpen()
{
    QString path = proposal();
    // The "description|pattern" filter is converted to Qt's form, and the prompt edits path in
    // place.
    if (!UserPrompts().openFileName(Title, QtFileFilter(Filter), path))
        return false;
    // A relative answer is made absolute against the current directory, so after OK FileName
    // always holds a full path.
    FileName = QFileInfo(path).absoluteFilePath();
    return true;
}

bool TFileDialog::ExecuteSave()
{
    QString path = proposal();
    if (!UserPrompts().saveFileName(Title, QtFileFilter(Filter), DefaultExt, path))
        return false;
    FileName = QFileInfo(path).absoluteFilePath();
    return true;
}

bool TColorDialog::Execute()
{
    // Color keeps the last answer, so the dialog opens with it; a cancel leaves it unchanged.
    QColor color(RedOf(Color), GreenOf(Color), BlueOf(Color));
    if (!UserPrompts().chooseColor(color))
        return false;
    Color = RGBColor(color.red(), color.green(), color.blue());
    return true;
}

TCommandsDataModule::TCommandsDataModule(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("CommandsDataModule"));
    CommandsDataModule = this;

    // Every action goes through makeAction, so actlMain receives them in this order; each shortcut
    // is set right after its action is created.
    actFileSave = makeAction(QStringLiteral("actFileSave"), QStringLiteral("&Save"), QStringLiteral("document-save"));
    actFileSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    actFileSaveAs = makeAction(QStringLiteral("actFileSaveAs"), QStringLiteral("Save &As..."), QStringLiteral("document-save-as"));
    actFileSaveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    actSaveAll = makeAction(QStringLiteral("actSaveAll"), QStringLiteral("Sa&ve All"), QStringLiteral("document-save-all"));
    actSaveAll->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    actFileClose = makeAction(QStringLiteral("actFileClose"), QStringLiteral("&Close"), QStringLiteral("document-close"));
    actFileClose->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
    actFilePrint = makeAction(QStringLiteral("actFilePrint"), QStringLiteral("&Print..."), QStringLiteral("document-print"));
    actFilePrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    actPrintSetup = makeAction(QStringLiteral("actPrintSetup"), QStringLiteral("Print Setup"), QStringLiteral("document-page-setup"));
    actEditCut = makeAction(QStringLiteral("actEditCut"), QStringLiteral("Cu&t"), QStringLiteral("edit-cut"));
    actEditCut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    actEditCopy = makeAction(QStringLiteral("actEditCopy"), QStringLiteral("&Copy"), QStringLiteral("edit-copy"));
    actEditCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    actEditPaste = makeAction(QStringLiteral("actEditPaste"), QStringLiteral("&Paste"), QStringLiteral("edit-paste"));
    actEditPaste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    actEditDelete = makeAction(QStringLiteral("actEditDelete"), QStringLiteral("De&lete"), QStringLiteral("edit-delete"));
    actEditUndo = makeAction(QStringLiteral("actEditUndo"), QStringLiteral("&Undo"), QStringLiteral("edit-undo"));
    actEditUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    actEditRedo = makeAction(QStringLiteral("actEditRedo"), QStringLiteral("&Redo"), QStringLiteral("edit-redo"));
    actEditRedo->setShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Z));
    actEditSelectAll = makeAction(QStringLiteral("actEditSelectAll"), QStringLiteral("Select &All"), QStringLiteral("edit-select-all"));
    actEditSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    actSearchFind = makeAction(QStringLiteral("actSearchFind"), QStringLiteral("&Find..."), QStringLiteral("edit-find"));
    actSearchFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    actSearchFindNext = makeAction(QStringLiteral("actSearchFindNext"), QStringLiteral("Find &Next"));
    actSearchFindNext->setShortcut(QKeySequence(Qt::Key_F3));
    actSearchFindPrev = makeAction(QStringLiteral("actSearchFindPrev"), QStringLiteral("Find &Previous"));
    actSearchFindPrev->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    actSearchReplace = makeAction(QStringLiteral("actSearchReplace"), QStringLiteral("&Replace..."), QStringLiteral("edit-find-replace"));
    actSearchReplace->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    actViewWordWrap = makeAction(QStringLiteral("actViewWordWrap"), QStringLiteral("actViewWordWrap"));
    actEmail = makeAction(QStringLiteral("actEmail"), QString());
    actHomePage = makeAction(QStringLiteral("actHomePage"), QStringLiteral("Home page"), QStringLiteral("go-home"));
    actForum = makeAction(QStringLiteral("actForum"), QStringLiteral("Forum"), QStringLiteral("zak-forum"));
    actEncrypt = makeAction(QStringLiteral("actEncrypt"), QStringLiteral("Encrypt"), QStringLiteral("zak-encrypt"));
    actEncrypt->setToolTip(QStringLiteral("Encrypt"));

    // Enabling rules, evaluated whenever the application falls idle.
    auto file = [] { return ActiveFileActions; };
    auto edit = [] { return ActiveEditActions; };
    auto search = [] { return ActiveSearchActions; };
    // Each rule is false while no document is active. The three getters read the globals when
    // called, not when captured, so each idle pass sees the current document.
    bindEnabled(actFileSave, [=] { auto a = file(); return a && a->SaveEnabled(); });
    bindEnabled(actFileSaveAs, [=] { auto a = file(); return a && a->SaveAsEnabled(); });
    // Save All asks about every open document, not the active one.
    bindEnabled(actSaveAll, [] { return AnyDocumentModified(OpenDocuments()); });
    bindEnabled(actFileClose, [=] { auto a = file(); return a && a->CloseEnabled(); });
    bindEnabled(actFilePrint, [=] { auto a = file(); return a && a->PrintEnabled(); });
    bindEnabled(actPrintSetup, [=] { auto a = file(); return a && a->PrintEnabled(); });
    bindEnabled(actEditCut, [=] { auto a = edit(); return a && a->CutEnabled(); });
    bindEnabled(actEditCopy, [=] { auto a = edit(); return a && a->CopyEnabled(); });
    bindEnabled(actEditPaste, [=] { auto a = edit(); return a && a->PasteEnabled(); });
    bindEnabled(actEditDelete, [=] { auto a = edit(); return a && a->DeleteEnabled(); });
    bindEnabled(actEditUndo, [=] { auto a = edit(); return a && a->UndoEnabled(); });
    bindEnabled(actEditRedo, [=] { auto a = edit(); return a && a->RedoEnabled(); });
    bindEnabled(actEditSelectAll, [=] { auto a = edit(); return a && a->SelectAllEnabled(); });
    bindEnabled(actSearchFind, [=] { auto a = search(); return a && a->FindEnabled(); });
    bindEnabled(actSearchFindNext, [=] { auto a = search(); return a && a->FindNextEnabled(); });
    bindEnabled(actSearchFindPrev, [=] { auto a = search(); return a && a->FindPrevEnabled(); });
    bindEnabled(actSearchReplace, [=] { auto a = search(); return a && a->ReplaceEnabled(); });
    bindEnabled(actViewWordWrap, [=] { auto a = file(); return a && a->SaveAsEnabled(); });
    actViewWordWrap->setEnabled(true); // the one rule-bound action that starts enabled

    // Effects.
    connect(actFileSave, &QAction::triggered, this, [=] { if (auto a = file()) a->DoSave(); });
    connect(actFileSaveAs, &QAction::triggered, this, [=] { if (auto a = file()) a->DoSaveAs(); });
    // Save All needs no active document: it works on all open documents.
    connect(actSaveAll, &QAction::triggered, this, [] { SaveAllDocuments(OpenDocuments()); });
    // Close goes through the member function, which afterwards also activates another document.
    connect(actFileClose, &QAction::triggered, this, &TCommandsDataModule::actFileCloseExecute);
    connect(actFilePrint, &QAction::triggered, this, [=] { if (auto a = file()) a->DoPrint(); });
    // Printing is not offered (PrintEnabled is always false), so the printer
    // setup has nothing to set up; the action stays disabled and does nothing.
    connect(actEditCut, &QAction::triggered, this, [=] { if (auto a = edit()) a->DoCut(); });
    connect(actEditCopy, &QAction::triggered, this, [=] { if (auto a = edit()) a->DoCopy(); });
    connect(actEditPaste, &QAction::triggered, this, [=] { if (auto a = edit()) a->DoPaste(); });
    connect(actEditDelete, &QAction::triggered, this, [=] { if (auto a = edit()) a->DoDelete(); });
    connect(actEditUndo, &QAction::triggered, this, [=] { if (auto a = edit()) a->DoUndo(); });
    connect(actEditRedo, &QAction::triggered, this, [=] { if (auto a = edit()) a->DoRedo(); });
    connect(actEditSelectAll, &QAction::triggered, this, [=] { if (auto a = edit()) a->DoSelectAll(); });
    connect(actSearchFind, &QAction::triggered, this, [=] { if (auto a = search()) a->DoFind(); });
    connect(actSearchFindNext, &QAction::triggered, this, [=] { if (auto a = search()) a->DoFindNext(); });
    connect(actSearchFindPrev, &QAction::triggered, this, [=] { if (auto a = search()) a->DoFindPrev(); });
    connect(actSearchReplace, &QAction::triggered, this, [=] { if (auto a = search()) a->DoReplace(); });
    // Builds a mailto address with a fixed subject; without a configured address the command does
    // nothing.
    connect(actEmail, &QAction::triggered, this, [] {
        if (!AddressConfigured(ContactEmail()))
            return;
        QUrl mail(QStringLiteral("mailto:") + qs(ContactEmail()));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("subject"), QStringLiteral("ZAKEdit"));
        mail.setQuery(query);
        openAddress(mail.toString());
    });
    connect(actHomePage, &QAction::triggered, this, [] {
        if (AddressConfigured(HomePageUrl()))
            openAddress(qs(HomePageUrl()));
    });
    connect(actForum, &QAction::triggered, this, [] {
        if (AddressConfigured(ForumUrl()))
            openAddress(qs(ForumUrl()));
    });
    // A placeholder address left by the build is not offered at all.
    const std::pair<QAction*, std::string (*)()> addresses[] = {
        {actEmail, &ContactEmail}, {actHomePage, &HomePageUrl}, {actForum, &ForumUrl}};
    // On each idle pass an address action is shown and enabled only when its address is
    // configured. These actions are not bound through bindEnabled, so they are never forced off
    // first.
    for (const auto& [action, address] : addresses) {
        OnIdleUpdate(action, [action, address] {
            const bool offered = AddressConfigured(address());
            action->setVisible(offered);
            action->setEnabled(offered);
        });
    }
    // Without an fEncrypt dialog the command does nothing.
    connect(actEncrypt, &QAction::triggered, this, [] {
        if (fEncrypt)
            fEncrypt->exec();
    });

    // Creation, in order: the highlighters, the dialogs and their filters.
    const THighlighterList ownComponents; // the module owns no highlighter component
    // HighlighterList is filled here, before ApplyLanguage builds the open dialog's filter from
    // it.
    CollectHighlighters(&ownComponents, &HighlighterList, false);
    dlgFileOpen.DefaultExt = QStringLiteral("qst");
    dlgFileSave.DefaultExt = QStringLiteral("qst");
    dlgZAKPath.DefaultExt = QStringLiteral("exe");
    ApplyLanguage();

    // What documents need of the module.
    TEditorServices& services = EditorServices();
    // Documents reach the module only through these services, and the destructor resets each of
    // them, so no document calls into a freed module.
    services.UntitledNumbers = &m_untitledNumbers;
    services.RecentFiles = &RecentFiles;
    services.AskSaveFileName = [this](QString& fileName, TSynCustomHighlighter* highlighter) {
        return AskSaveFileName(fileName, highlighter);
    };
    services.CloseActiveDocument = [this] { actFileCloseExecute(); };
    // Nine entries, with nullptr as separators. The window's own popup actions use the same
    // positions.
    services.PopupEditActions = {actEditUndo, actEditRedo, nullptr, actEditCut, actEditCopy,
                                 actEditPaste, actEditDelete, nullptr, actEditSelectAll};
}

void TCommandsDataModule::ApplyLanguage()
{
    // The open dialog lists the highlighters' filters first and ends with the base filter. The
    // save dialog's filter is chosen for each save in AskSaveFileName.
    BaseFileFilter = qs(LangText(112)) + QLatin1Char('|') + qs(LangText(111));
    dlgFileOpen.Filter = qs(HighlighterFilters(HighlighterList)) + BaseFileFilter;
    dlgZAKPath.Filter = qs(LangText(601));
}

TCommandsDataModule::~TCommandsDataModule()
{
    TEditorServices& services = EditorServices();
    services.UntitledNumbers = nullptr;
    services.RecentFiles = nullptr;
    services.AskSaveFileName = nullptr;
    services.CloseActiveDocument = nullptr;
    services.PopupEditActions.clear();
    // Only the module that is still published clears the global; freeing another module leaves it
    // alone.
    if (CommandsDataModule == this)
        CommandsDataModule = nullptr;
}

QAction* TCommandsDataModule::makeAction(const QString& name, const QString& caption, const QString& icon)
{
    // NewAction creates the action with this module as owner; actlMain only lists it.
    QAction* action = NewAction(this, name, caption, icon);
    actlMain.append(action);
    return action;
}

void TCommandsDataModule::bindEnabled(QAction* action, std::function<bool()> rule)
{
    action->setEnabled(false); // until the first idle evaluation
    // The rule is moved into the idle callback, which owns it from then on.
    OnIdleUpdate(action, [action, rule = std::move(rule)] { action->setEnabled(rule()); });
}

void TCommandsDataModule::openAddress(const QString& address)
{
    // The addresses are build settings, never outside input. A desktop that
    // cannot open them is reported.
    if (!OpenOnDesktop(QUrl(address)))
        ReportCannotOpen(address);
}

// Numbers come from the module's own pool, the same one published as UntitledNumbers.
int TCommandsDataModule::TakeUntitledNumber() { return m_untitledNumbers.TakeUntitledNumber(); }

void TCommandsDataModule::ReleaseUntitledNumber(int number)
{
    m_untitledNumbers.ReleaseUntitledNumber(number);
}

QString QuestFolderForDialogs()
{
    // The active document's folder comes first; an untitled active document falls through to the
    // recent list.
    if (ActiveDocument) {
        const QString active = ActiveDocument->GetFileName().trimmed();
        if (!active.isEmpty())
            return QFileInfo(active).absolutePath();
    }
    // Entry 0 of the recent list is used only while its folder still exists.
    if (const TRecentFiles* recent = EditorServices().RecentFiles; recent && recent->RecentFileCount() > 0) {
        const QFileInfo last(QString::fromStdString(recent->RecentFile(0)));
        if (last.absoluteDir().exists())
            return last.absolutePath();
    }
    return {};
}

bool TCommandsDataModule::AskSaveFileName(QString& fileName, TSynCustomHighlighter* highlighter)
{
    // An existing name is split, so the dialog opens in its folder with the name proposed.
    if (!fileName.isEmpty()) {
        const auto [folder, name] = splitPath(fileName);
        dlgFileSave.InitialDir = folder;
        dlgFileSave.FileName = name;
    } else {
        // A new quest is saved beside the quests being worked on.
        dlgFileSave.InitialDir = QuestFolderForDialogs();
        dlgFileSave.FileName.clear();
    }
    // Without a highlighter the base filter applies.
    dlgFileSave.Filter = highlighter ? qs(highlighter->DefaultFilter) : BaseFileFilter;
    if (!dlgFileSave.ExecuteSave())
        return false;
    // On cancel, fileName keeps what the caller passed in.
    fileName = dlgFileSave.FileName;
    return true;
}

void TCommandsDataModule::actFileCloseExecute()
{
    // The local copy keeps the actions object alive through DoClose, even though closing clears
    // ActiveFileActions and removes the document from the registry.
    if (const std::shared_ptr<IFileActions> actions = ActiveFileActions)
        actions->DoClose();
    // The closed document's window goes only later, so the registry may still hold it.
    if (DocumentFactory) {
        // The last registered document is activated, so after a close the most recently created
        // remaining document takes the focus. With none left, nothing happens.
        const int count = DocumentFactory->GetCount();
        if (count > 0)
            DocumentFactory->GetDocument(count - 1)->Activate();
    }
}
