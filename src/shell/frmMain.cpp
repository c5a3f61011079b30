/*
 * The program's main window: the constructor builds the actions, menus and the four-panel status
 * bar, FormCreate then hooks the editor services to this window, loads the settings and opens the
 * files named on the command line, and FormDestroy closes the documents, saves the settings and
 * clears those hooks. FormCreate relies on the panels and menus the constructor made, so it must
 * run after it. While the program runs, idle-update handlers read the active document to refresh
 * the actions, the window title and the panels. A close asks to save only once, then plays a
 * fade-out and closes again to finish.
 */
#include "shell/frmMain.h"

#include "core/uAppFolder.h"
#include "core/uAsk.h"
#include "core/uIniFile.h"
#include "core/uPathCompare.h"
#include "core/uSameFile.h"
#include "core/uSettings.h"
#include "core/uUtils.h"
#include "core/untLang.h"
#include "core/untSelLang.h"
#include "documents/frmEditor.h"
#include "documents/uDocumentQuest.h"
#include "documents/uEditorText.h"
#include "documents/uEditAppIntfs.h"
#include "documents/uSaveAll.h"
#include "map/uQuestMapDock.h"
#include "player/frmPlayPane.h"
#include "projects/uSetProjectFile.h"
#include "shell/uFindInFilesCommands.h"
#include "core/uAppIcons.h"
#include "shell/uConfig.h"
#include "core/uHints.h"
#include "core/uQtTranslations.h"
#include "core/uIdleUpdate.h"
#include "core/uProgramInfo.h"
#include "core/uDesktopOpen.h"
#include "shell/uRunOutput.h"
#include "shell/uRunQuestUi.h"
#include "shell/uStartPage.h"
#include "shell/uNavigateMenu.h"
#include "shell/uZAKEditAbout.h"
#include "snippets/uSnippets.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFontDatabase>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPropertyAnimation>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <algorithm>

// The constructor sets this and the destructor clears it, so it is null before the window exists
// and after it is gone.
TMainForm* MainForm = nullptr;
// The modified mark of the status bar; each status update replaces it with the interface
// language's text.
QString ModifiedText = QStringLiteral("Modified");

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }
QString lang(int number) { return qs(LangText(number)); }

// The status bar's note that a file named on the command line is new.
constexpr int kNewFileText = 1055;
// The project's part of the window title.
constexpr int kProjectTitleText = 1064;

// A path shown as a menu caption: "&" is doubled so it is not taken as an accelerator.
QString menuCaption(const QString& text)
{
    // For example "R&D.txt" becomes "R&&D.txt", which the menu shows as "R&D.txt".
    QString caption = text;
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return caption;
}

// Visits the documents from the highest index down; with three documents the order is 2, 1, 0.
// Null entries are skipped, and nothing runs when there is no factory.
void forEachDocumentLastFirst(const std::function<void(IDocument&)>& fn)
{
    if (!DocumentFactory)
        return;
    for (int i = DocumentFactory->GetCount() - 1; i >= 0; --i)
        if (const std::shared_ptr<IDocument> doc = DocumentFactory->GetDocument(i))
            fn(*doc);
}

// What the project commands need of the main window.
TProjectHost projectHost(TMainForm* window)
{
    // AskToCloseAll and CloseAll share `declined`, so AskToCloseAll must run first. CloseAll marks
    // the documents it stored as unmodified, so the close that follows treats them as unmodified.
    // Each command builds a fresh host, so no list carries over from one command to the next.
    TProjectHost host;
    auto declined = std::make_shared<std::vector<std::shared_ptr<IDocument>>>();
    host.AskToCloseAll = [declined] {
        auto answers = AskSaveQuestions(OpenDocuments());
        // When the questions are cancelled, nothing is stored and the project command is told to
        // stop.
        if (!answers)
            return false;
        *declined = std::move(*answers);
        return true;
    };
    host.CloseAll = [declined] {
        for (const std::shared_ptr<IDocument>& doc : *declined)
            if (doc->HasWindow())
                doc->SetModified(false);
        // Cleared before the close, so a second CloseAll does not reuse the answers.
        declined->clear();
        CloseDocumentsAsking(OpenDocuments());
    };
    host.OpenDocumentFile = [window](const QString& name) { window->OpenDocumentFile(name); };
    host.RebuildRecentDropDown = [window] { window->RebuildRecentDropDown(); };
    host.IncludedQuestFiles = [] {
        TDocumentQuest* quest = EditorServices().Quest;
        // Without a quest service or an active file name, the list is empty.
        const QString self = ActiveDocument ? ActiveDocument->GetFileName().trimmed() : QString();
        if (!quest || self.isEmpty())
            return QStringList();
        // The workspace is synced first, so its file list matches the current text.
        quest->Sync();
        const TQuestWorkspace& workspace = quest->Workspace();
        QStringList files{self};
        // Adds only the files from GivenCount up to FileCount; with GivenCount 2 and FileCount 4
        // it adds files 2 and 3 after the active file.
        for (int f = workspace.GivenCount(); f < workspace.FileCount(); ++f)
            files << QuestPathName(workspace.FilePath(f));
        // A list holding only the active file counts as nothing included and comes back empty.
        return files.size() > 1 ? files : QStringList();
    };
    return host;
}

void showError(const std::string& message)
{
    UserPrompts().error(QApplication::applicationDisplayName(), qs(message));
}

} // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    // Set first, so code reached during construction that uses MainForm finds this window.
    MainForm = this;
    setObjectName(QStringLiteral("MainForm"));
    Quest = new TDocumentQuest(this);
    setWindowTitle(QStringLiteral("ZAKEdit"));
    setWindowIcon(AppIcon(QStringLiteral("zakedit")));
    setMinimumSize(600, 300);
    // The design size is only a start; LoadSettings later sets the stored or screen-based
    // geometry.
    resize(TMainSettings::kDesignWidth, TMainSettings::kDesignHeight);

    // Each makeAction also adds the action to actlStandard.
    actFileNew = makeAction(QStringLiteral("actFileNew"), QStringLiteral("&New"), QStringLiteral("document-new"));
    actFileNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    actFileOpen = makeAction(QStringLiteral("actFileOpen"), QStringLiteral("&Open..."), QStringLiteral("document-open"));
    actFileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    actFileCloseAll = makeAction(QStringLiteral("actFileCloseAll"), QStringLiteral("Close All Fi&les"), QStringLiteral("zak-close-all"));
    actFileCloseAll->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F4));
    // Starts disabled; the idle update enables it once a document is open.
    actFileCloseAll->setEnabled(false);
    actFileExit = makeAction(QStringLiteral("actFileExit"), QStringLiteral("E&xit"), QStringLiteral("application-exit"));
    actFileExit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    actViewStatusbar = makeAction(QStringLiteral("actViewStatusbar"), QStringLiteral("&Status Bar"));
    actViewStatusbar->setCheckable(true);
    // This action runs no command: its idle update refreshes the window title and the status
    // panels.
    actUpdateStatusBarPanels = makeAction(QStringLiteral("actUpdateStatusBarPanels"), QStringLiteral("actUpdateStatusBarPanels"));
    actAdfColor = makeAction(QStringLiteral("actAdfColor"), QStringLiteral("Color..."), QStringLiteral("zak-color-background"));
    actWordWrap = makeAction(QStringLiteral("actWordWrap"), QStringLiteral("Word Wrap"));
    actWordWrap->setCheckable(true);
    actAbout = makeAction(QStringLiteral("actAbout"), QStringLiteral("About"), QStringLiteral("help-about"));
    actFileRun = makeAction(QStringLiteral("actFileRun"), QStringLiteral("&Run"), QStringLiteral("media-playback-start"));
    actLanguage = makeAction(QStringLiteral("actLanguage"), QStringLiteral("Language"), QStringLiteral("preferences-desktop-locale"));
    actFileRunDebug = makeAction(QStringLiteral("actFileRunDebug"), QStringLiteral("Run Debug"), QStringLiteral("zak-run-debug"));
    actHelp = makeAction(QStringLiteral("actHelp"), QStringLiteral("Help"), QStringLiteral("help-contents"));
    actHelp->setShortcut(QKeySequence(Qt::Key_F1));
    actConfig = makeAction(QStringLiteral("actConfig"), QStringLiteral("Config"), QStringLiteral("preferences-system"));
    SetHint(actConfig, QStringLiteral("Config"));
    actKeyWordColor = makeAction(QStringLiteral("actKeyWordColor"), QStringLiteral("Keywords color"), QStringLiteral("zak-color-keywords"));
    actSnippets = makeAction(QStringLiteral("actSnippets"), QStringLiteral("Snippets"), QStringLiteral("zak-snippets"));
    // F5 and Ctrl+F5 play the quest (the Play pane).
    actSnippets->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F5));
    actConfigProject = makeAction(QStringLiteral("actConfigProject"), QStringLiteral("Config"), QStringLiteral("zak-project-config"));
    actConfigProject->setShortcut(QKeySequence(Qt::Key_F4));
    actOpenProject = makeAction(QStringLiteral("actOpenProject"), QStringLiteral("Open"), QStringLiteral("zak-project-open"));
    actOpenProject->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O));
    actNewProject = makeAction(QStringLiteral("actNewProject"), QStringLiteral("New"), QStringLiteral("zak-project-new"));
    actNewProject->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N));

    connect(actFileNew, &QAction::triggered, this, &TMainForm::actFileNewExecute);
    connect(actFileOpen, &QAction::triggered, this, &TMainForm::actFileOpenExecute);
    connect(actFileCloseAll, &QAction::triggered, this, &TMainForm::actFileCloseAllExecute);
    connect(actFileExit, &QAction::triggered, this, &TMainForm::actFileExitExecute);
    connect(actViewStatusbar, &QAction::triggered, this, &TMainForm::actViewStatusbarExecute);
    connect(actAdfColor, &QAction::triggered, this, &TMainForm::actAdfColorExecute);
    connect(actKeyWordColor, &QAction::triggered, this, &TMainForm::actKeyWordColorExecute);
    connect(actWordWrap, &QAction::triggered, this, &TMainForm::actWordWrapExecute);
    connect(actAbout, &QAction::triggered, this, &TMainForm::actAboutExecute);
    connect(actFileRun, &QAction::triggered, this, &TMainForm::actFileRunExecute);
    connect(actFileRunDebug, &QAction::triggered, this, &TMainForm::actFileRunDebugExecute);
    connect(actLanguage, &QAction::triggered, this, &TMainForm::actLanguageExecute);
    connect(actHelp, &QAction::triggered, this, &TMainForm::actHelpExecute);
    connect(actConfig, &QAction::triggered, this, &TMainForm::actConfigExecute);
    connect(actSnippets, &QAction::triggered, this, &TMainForm::actSnippetsExecute);
    connect(actConfigProject, &QAction::triggered, this, &TMainForm::actConfigProjectExecute);
    connect(actOpenProject, &QAction::triggered, this, &TMainForm::actOpenProjectExecute);
    connect(actNewProject, &QAction::triggered, this, &TMainForm::actNewProjectExecute);

    // One handler serves both New and Open, because both depend only on the document factory.
    OnIdleUpdate(actFileNew, [this] { actFileNewOrOpenUpdate(); });
    OnIdleUpdate(actFileCloseAll, [this] { actFileCloseAllUpdate(); });
    OnIdleUpdate(actViewStatusbar, [this] { actViewStatusbarUpdate(); });
    OnIdleUpdate(actUpdateStatusBarPanels, [this] { actUpdateStatusBarPanelsUpdate(); });
    OnIdleUpdate(actWordWrap, [this] { actWordWrapUpdate(); });
    OnIdleUpdate(actFileRun, [this] { actFileRunUpdate(); });
    OnIdleUpdate(actConfigProject, [this] { actConfigProjectUpdate(); });

    // Menus; the workbook fills them in its order.
    auto* bar = menuBar();
    bar->setObjectName(QStringLiteral("mnuMain"));
    mFile = new QMenu(QStringLiteral("&File"), this);
    mFile->setObjectName(QStringLiteral("mFile"));
    mProject = new QMenu(QStringLiteral("&Project"), this);
    mProject->setObjectName(QStringLiteral("mProject"));
    mEdit = new QMenu(QStringLiteral("&Edit"), this);
    mEdit->setObjectName(QStringLiteral("mEdit"));
    mView = new QMenu(QStringLiteral("&View"), this);
    mView->setObjectName(QStringLiteral("mView"));
    mOptions = new QMenu(QStringLiteral("Options"), this);
    mOptions->setObjectName(QStringLiteral("mOptions"));
    mHelp = new QMenu(QStringLiteral("&Help"), this);
    mHelp->setObjectName(QStringLiteral("mHelp"));
    mRecentFiles = new QMenu(QStringLiteral("&Recent Files"), this);
    mRecentFiles->setObjectName(QStringLiteral("mRecentFiles"));
    connect(mFile, &QMenu::aboutToShow, this, &TMainForm::mFileClick);
    connect(mRecentFiles, &QMenu::aboutToShow, this, &TMainForm::mRecentFilesClick);

    mLanguage = makeMenuItem(QStringLiteral("mLanguage"), actLanguage);
    mConfig = makeMenuItem(QStringLiteral("mConfig"), actConfig);
    actAdfColor1 = makeMenuItem(QStringLiteral("actAdfColor1"), actAdfColor);
    mProjectConfig = makeMenuItem(QStringLiteral("mProjectConfig"), actConfigProject);
    mOpenProject = makeMenuItem(QStringLiteral("mOpenProject"), actOpenProject);
    mNewProject = makeMenuItem(QStringLiteral("mNewProject"), actNewProject);

    // The recent-file items start hidden, and each captures its slot index. mRecentFilesClick
    // shows and labels them each time the submenu opens.
    for (int i = 0; i < kRecentSlots; ++i) {
        auto* item = new QAction(this);
        item->setObjectName(QStringLiteral("miFileMRU%1").arg(i + 1));
        item->setVisible(false);
        connect(item, &QAction::triggered, this, [this, i] { OnOpenMRUFile(i); });
        miFileMRU[static_cast<size_t>(i)] = item;
        mRecentFiles->addAction(item);
    }

    // The Open button's drop-down, which RebuildRecentDropDown fills.
    PM = new QMenu(this);
    PM->setObjectName(QStringLiteral("PM"));

    // Status bar: caret, modified, editor state, hints.
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    setStatusBar(StatusBar);
    // Panels 0 to 2 are fixed-width and centred. Panel 3 takes stretch 1 and fills the remaining
    // width with hints.
    const int widths[4] = {84, 72, 84, 50};
    for (int i = 0; i < 4; ++i) {
        auto* panel = new QLabel(StatusBar);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i));
        panel->setMinimumWidth(widths[i]);
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        if (i < 3) {
            panel->setAlignment(Qt::AlignCenter);
            panel->setFixedWidth(widths[i]);
        }
        StatusBar->addWidget(panel, i < 3 ? 0 : 1);
        m_panels[static_cast<size_t>(i)] = panel;
    }
    // The caret text is laid out in a fixed-pitch font so the columns line up.
    QFont caretFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Uses the window's point size, so the fixed font matches the rest of the bar.
    caretFont.setPointSizeF(font().pointSizeF());
    m_panels[0]->setFont(caretFont);
    // Wide enough for six-digit lines and five-digit columns in that font.
    const int caretText = QFontMetrics(caretFont).horizontalAdvance(QStringLiteral(" 999999:99999 "));
    // The panel is never narrower than its base 84 pixels; the measured text gets both frame
    // widths plus 6 pixels of room.
    m_panels[0]->setFixedWidth(std::max(widths[0], caretText + 2 * m_panels[0]->frameWidth() + 6));

    dlgOpenProject.DefaultExt = QStringLiteral("qsproj");
    dlgSaveProject.DefaultExt = QStringLiteral("qsproj");
}

TMainForm::~TMainForm()
{
    // FormDestroy returns at once if it has already run, so calling it here is harmless after an
    // earlier call.
    FormDestroy();
    // MainForm is cleared only if it still points to this window.
    if (MainForm == this)
        MainForm = nullptr;
}

QAction* TMainForm::makeAction(const QString& name, const QString& caption, const QString& icon)
{
    // Every action made here is also listed in actlStandard.
    QAction* action = NewAction(this, name, caption, icon);
    actlStandard.append(action);
    return action;
}

QAction* TMainForm::makeMenuItem(const QString& name, QAction* action)
{
    // The item shows the action's caption, picture and shortcut until the
    // interface texts give it its own caption and hint; it runs the action and
    // follows its enabled state.
    auto* item = new QAction(action->text(), this);
    item->setObjectName(name);
    item->setIcon(action->icon());
    item->setShortcut(action->shortcut());
    item->setEnabled(action->isEnabled());
    // Triggering the item triggers the action, so both run the same slot.
    connect(item, &QAction::triggered, action, [action] { action->trigger(); });
    // Follows later changes of the action's enabled state and shortcut. The item keeps its own
    // text, so the interface texts can give it a caption of its own.
    connect(action, &QAction::changed, item, [item, action] {
        item->setEnabled(action->isEnabled());
        item->setShortcut(action->shortcut());
    });
    return item;
}

void TMainForm::FormCreate(const QStringList& commandLineFiles)
{
    // Kept for OpenCommandLineFiles, which reads it later in this method.
    m_commandLine = commandLineFiles;
    // 1. The recent-file items were gathered when the menus were made.
    // 2. The command module, with the texts of the first language load.
    new TCommandsDataModule(this);
    PlaceCommandActions();
    TEditorServices& services = EditorServices();
    services.RebuildRecentDropDown = [this] { RebuildRecentDropDown(); };
    services.Jumps = &Jumps;
    services.ApplyAutoSaveSettings = [] { ApplyAutoSaveSettings(); };
    services.ShuttingDown = false;
    // Returns an empty list when no project is open. Other entries are trimmed, and any that
    // SameFile matches to the main file are dropped, so the main file appears once.
    services.QuestFiles = [] {
        // The open project's files, the main file first.
        QStringList files;
        if (!fSetProjectFile)
            return files;
        const QString main = fSetProjectFile->MainFile();
        if (!main.isEmpty())
            files.append(main);
        for (const QString& f : fSetProjectFile->Files())
            if (!SameFile(f.trimmed(), main))
                files.append(f.trimmed());
        return files;
    };
    services.Quest = Quest;
    services.OpenDocumentFile = [this](const QString& path) { OpenDocumentFile(path); };
    // In the hint panel, for five seconds: a message of the status bar's own
    // would hide the caret position, the modified mark and the mode.
    services.ShowStatusMessage = [this](const QString& text) {
        QLabel* panel = m_panels[3];
        panel->setText(text);
        // Clears only if the panel still shows this message, so a newer message or hint is not
        // wiped. The timer is tied to the panel, so it cannot fire after the panel is destroyed.
        QTimer::singleShot(5000, panel, [panel, text] {
            if (panel->text() == text)
                panel->clear();
        });
    };
    // 3. Settings, language and interface texts.
    LoadSettings();
    // 4. The hint handler: status tips reach event() from now on.
    // 5. The Open button's drop-down.
    RebuildRecentDropDown();
    // 6. Minimising to the tray is the workbook's (changeEvent).
    // 7. Files named on the command line.
    OpenCommandLineFiles(true);
    // 8. The fade-in runs when the window is first shown.
}

void TMainForm::FormDestroy()
{
    // m_destroyed makes the teardown run once, from here or from the destructor.
    if (m_destroyed)
        return;
    m_destroyed = true;
    // Without the command module FormCreate never ran, so there is nothing to close, save or
    // clear.
    if (!CommandsDataModule)
        return;
    TEditorServices& services = EditorServices();
    services.ShuttingDown = true; // the documents close without asking again
    // Runs while ShuttingDown is true; the flag is reset at the end, so later code sees the normal
    // state.
    if (DocumentFactory)
        DocumentFactory->CloseAll();
    SaveSettings();
    // Deleted after SaveSettings, which still reads the module's recent files.
    delete CommandsDataModule;
    services.RebuildRecentDropDown = nullptr;
    services.Jumps = nullptr;
    services.PopupNavigateActions.clear();
    services.ApplyAutoSaveSettings = nullptr;
    services.QuestFiles = nullptr;
    services.Quest = nullptr;
    services.OpenDocumentFile = nullptr;
    services.ShowStatusMessage = nullptr;
    services.ShuttingDown = false;
}

std::shared_ptr<IDocument> TMainForm::CreateDocumentWindow() { return nullptr; }

void TMainForm::OpenDocumentFile(const QString& name)
{
    // Folders resolved as the file system resolves them; the file keeps its
    // own name, so a symbolic link stays the link.
    QString path;
    // An empty name skips the lookup and leads to a new untitled document.
    if (!name.isEmpty())
        path = FromLocalPath(PhysicalPath(LocalPath(name)));
    if (!path.isEmpty()) {
        // The path leaves the recent list whether it is already open or about to be opened.
        if (CommandsDataModule)
            CommandsDataModule->RecentFiles.RemoveRecentFile(LocalPath(path));
        if (DocumentFactory) {
            // Searches from the last document down. The first one with a window for the same file
            // is activated, and no second copy opens.
            for (int i = DocumentFactory->GetCount() - 1; i >= 0; --i) {
                const std::shared_ptr<IDocument> doc = DocumentFactory->GetDocument(i);
                if (doc && doc->HasWindow() && SameFile(doc->GetFileName(), path)) {
                    doc->Activate();
                    return;
                }
            }
        }
    }
    // The same path reaches OpenFile with the current colours; an empty path gives a new document.
    if (const std::shared_ptr<IDocument> doc = CreateDocumentWindow())
        doc->OpenFile(path, BackgroundColor, KeywordColor);
}

void TMainForm::RebuildRecentDropDown()
{
    // The start page shows the recent files too, so it is refreshed with the drop-down.
    if (StartPage)
        StartPage->Refresh();
    // The items go later: this may run from one of their own click handlers.
    for (QAction* item : PM->actions()) {
        PM->removeAction(item);
        item->deleteLater();
    }
    if (!CommandsDataModule)
        return;
    // k counts only the non-empty entries, starting at 1, and is stored in the item's data.
    int k = 0;
    for (int i = 0; i < kRecentSlots; ++i) {
        const QString entry = qs(CommandsDataModule->RecentFiles.RecentFile(i));
        if (entry.isEmpty())
            continue;
        ++k;
        auto* item = new QAction(menuCaption(QFileInfo(entry).fileName()), PM);
        item->setData(k);
        connect(item, &QAction::triggered, this, [this, k] {
            if (!CommandsDataModule)
                return;
            const QString path = qs(CommandsDataModule->RecentFiles.RecentFile(k - 1));
            if (!path.isEmpty()) {
                // A recent file that no longer exists is removed instead of opened. The drop-down
                // is rebuilt in both cases.
                if (QFileInfo::exists(path))
                    OpenDocumentFile(path);
                else
                    CommandsDataModule->RecentFiles.RemoveRecentFile(path.toStdString());
            }
            RebuildRecentDropDown();
        });
        PM->addAction(item);
    }
}

void TMainForm::InsertSnippetIntoActiveDocument(const QString& text)
{
    // Without an active document the text goes nowhere.
    if (const std::shared_ptr<IDocument> doc = ActiveDocument)
        doc->InsertSnippetText(text);
}

void TMainForm::InsertSnippetIntoActiveDocument()
{
    // SnippetText is a callback; with none set, nothing is inserted.
    if (SnippetText)
        InsertSnippetIntoActiveDocument(SnippetText());
}

bool TMainForm::OpenCommandLineFiles(bool all)
{
    // Returns false only when the command line named no files.
    if (m_commandLine.isEmpty())
        return false;
    for (const QString& file : m_commandLine) {
        // With `all` false, only the first file is opened.
        OpenDocumentFile(file);
        // A name that is not there yet becomes a new document; the status bar says so.
        if (!file.trimmed().isEmpty() && !QFileInfo::exists(file))
            ZAKEditEventsHint(qs(FormatText(LangText(kNewFileText), QFileInfo(file).fileName().toStdString())));
        if (!all)
            break;
    }
    return true;
}

QString TMainForm::PanelText(int panel) const
{
    // Panels 0 to 3 only; any other index gives an empty text.
    if (panel < 0 || panel > 3)
        return {};
    return m_panels[static_cast<size_t>(panel)]->text();
}

void TMainForm::SetAutoSave(bool, int) {}

// ---- settings ---------------------------------------------------------------

void TMainForm::LoadSettings()
{
    // One settings file feeds both the main settings and the recent files.
    TIniFile ini(SettingsFileName());
    std::string warning;
    // Without a language in the settings the interface follows the locale
    // (QLocale's default: the system's unless the program sets another).
    const TMainSettings settings =
        LoadMainSettings(ini, &warning, LanguageForLocale(QLocale().name().toStdString(), LanguageFolder()));
    // The window keeps the stored size only if one was saved. Otherwise, on a 1920×1040 area it
    // opens at 1536×832, centred, and never below the 600×300 minimum.
    if (settings.HasStoredSize()) {
        setGeometry(settings.Left, settings.Top, settings.Width, settings.Height);
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The first start: most of the screen, centred.
        const QRect area = screen->availableGeometry();
        QRect wanted(0, 0, std::max(minimumWidth(), area.width() * 4 / 5), std::max(minimumHeight(), area.height() * 4 / 5));
        wanted.moveCenter(area.center());
        setGeometry(wanted);
    }
    // Only stored here; this method does not maximise the window.
    m_startMaximized = settings.Maximized;
    StatusBar->setVisible(settings.ShowStatusbar);
    EditorServices().WordWrap = settings.WordWrap;
    BackgroundColor = settings.BGColor;
    KeywordColor = settings.KWColor;
    LanguageFileName = settings.Language;
    // Read from the same ini as the main settings.
    if (CommandsDataModule)
        CommandsDataModule->RecentFiles.LoadRecentFiles(ini);
    // Loaded after LanguageFileName is set from the settings, then applied to the captions.
    if (LanguageTable)
        LanguageTable->LoadLanguage();
    ApplyInterfaceTexts();
    if (!warning.empty()) {
        // Shown once the window is up; the defaults are already in use.
        QTimer::singleShot(0, this, [warning] { showError(warning); });
    }
}

void TMainForm::SaveSettings()
{
    TMainSettings settings;
    // While maximised or minimised, the normal geometry is saved, so the next start restores a
    // usable size.
    const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    settings.Left = normal.x();
    settings.Top = normal.y();
    settings.Width = normal.width();
    settings.Height = normal.height();
    settings.Maximized = isMaximized();
    // isHidden tests only the status bar's own flag; isVisible would be false whenever the window
    // itself is hidden, as it can be when closing.
    settings.ShowStatusbar = !StatusBar->isHidden();
    settings.WordWrap = EditorServices().WordWrap;
    settings.BGColor = BackgroundColor;
    settings.KWColor = KeywordColor;
    TIniFile ini(SettingsFileName());
    // A language the locale picked is not pinned: the settings name one only
    // once the user has chosen it (the language dialog writes it at once).
    settings.Language = ini.ValueExists("Main", "Language") ? LanguageFileName : std::string();
    // When the main settings cannot be written, the error is shown and the recent files are not
    // written.
    if (const TIniError error = SaveMainSettings(ini, settings)) {
        showError(*error);
        return;
    }
    if (CommandsDataModule)
        if (const TIniError error = CommandsDataModule->RecentFiles.SaveRecentFiles(ini))
            showError(*error);
}

// ---- interface texts --------------------------------------------------------

void TMainForm::ApplyInterfaceTexts()
{
    // Set before the early return, so dialogs have a display name even without a language.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("ZAKEdit"));
    CurrentVersion = FirstThreeVersionParts(FileVersionText());
    // Without a loaded language, the captions given in the constructor stay.
    if (!LanguageTable || !LanguageTable->LangLoaded)
        return;
    // Qt's standard buttons and dialogs speak the interface language too.
    InstallQtTranslations(QString::fromStdString(LangTextOr(3021, "en")));
    TCommandsDataModule* dm = CommandsDataModule;
    if (dm)
        dm->ApplyLanguage(); // the file dialogs' filters
    // Gives null when the module is missing, and such rows are skipped below.
    auto cmd = [dm](QAction* TCommandsDataModule::*member) { return dm ? dm->*member : nullptr; };
    // Each row pairs an action with a text number n; n is its caption and n + 1 its longer hint.
    // mConfig and mProjectConfig use the same texts.
    const std::pair<QAction*, int> rows[] = {
        {actFileNew, 200},
        {actFileOpen, 202},
        {mRecentFiles->menuAction(), 204},
        {cmd(&TCommandsDataModule::actFileSave), 206},
        {cmd(&TCommandsDataModule::actFileSaveAs), 208},
        {cmd(&TCommandsDataModule::actFileClose), 210},
        {actFileCloseAll, 212},
        {cmd(&TCommandsDataModule::actFilePrint), 214},
        {cmd(&TCommandsDataModule::actPrintSetup), 216},
        {actFileExit, 238},
        {actFileRun, 218},
        {actFileRunDebug, 220},
        {cmd(&TCommandsDataModule::actEditUndo), 240},
        {cmd(&TCommandsDataModule::actEditRedo), 242},
        {cmd(&TCommandsDataModule::actEditCut), 244},
        {cmd(&TCommandsDataModule::actEditCopy), 246},
        {cmd(&TCommandsDataModule::actEditPaste), 248},
        {cmd(&TCommandsDataModule::actEditDelete), 250},
        {cmd(&TCommandsDataModule::actEditSelectAll), 252},
        {cmd(&TCommandsDataModule::actSearchFind), 254},
        {cmd(&TCommandsDataModule::actSearchFindNext), 256},
        {cmd(&TCommandsDataModule::actSearchFindPrev), 258},
        {cmd(&TCommandsDataModule::actSearchReplace), 260},
        {actViewStatusbar, 280},
        {actAdfColor1, 282},
        {actWordWrap, 284},
        {actKeyWordColor, 286},
        {actAbout, 420},
        {cmd(&TCommandsDataModule::actHomePage), 422},
        {actHelp, 424},
        {cmd(&TCommandsDataModule::actForum), 426},
        {mFile->menuAction(), 460},
        {mEdit->menuAction(), 462},
        {mView->menuAction(), 464},
        {mOptions->menuAction(), 468},
        {mHelp->menuAction(), 470},
        {mLanguage, 320},
        {mConfig, 323},
        {actSnippets, 650},
        {cmd(&TCommandsDataModule::actEncrypt), 660},
        {mProject->menuAction(), 270},
        {mProjectConfig, 323},
        {mOpenProject, 275},
        {mNewProject, 277},
    };
    for (const auto& [object, number] : rows) {
        if (!object)
            continue;
        const QString caption = lang(number);
        object->setText(caption);
        // The hint is the caption and the next text joined by '|'.
        SetHint(object, caption + QLatin1Char('|') + lang(number + 1));
    }
    // The find-in-files panel is found among the window's children, so it is skipped when absent.
    if (auto* findInFiles = findChild<TFindInFiles*>())
        findInFiles->ApplyLanguage();
    if (QuestMap)
        QuestMap->ApplyLanguage();
    if (RunOutput)
        RunOutput->ApplyLanguage();
    if (StartPage)
        StartPage->Refresh();
    if (NavigateMenu)
        NavigateMenu->ApplyLanguage();
    if (PlayDock)
        PlayDock->ApplyLanguage();
}

void TMainForm::LanguageChanged()
{
    ApplyInterfaceTexts();
    // The window texts change first, then each open document applies the language itself.
    forEachDocumentLastFirst([](IDocument& doc) { doc.ApplyLanguage(); });
}

// ---- update handlers --------------------------------------------------------

void TMainForm::actFileNewOrOpenUpdate()
{
    // New and Open both need the document factory.
    const bool enabled = DocumentFactory != nullptr;
    actFileNew->setEnabled(enabled);
    actFileOpen->setEnabled(enabled);
}

void TMainForm::actFileCloseAllUpdate()
{
    // Close All is enabled only while at least one document is open.
    actFileCloseAll->setEnabled(DocumentFactory && DocumentFactory->GetCount() > 0);
}

void TMainForm::actViewStatusbarUpdate() { actViewStatusbar->setChecked(!StatusBar->isHidden()); }

QString TMainForm::DocumentWindowTitle() const
{
    QStringList parts;
    if (const std::shared_ptr<IDocument> doc = ActiveDocument; doc && doc->HasWindow())
        parts << doc->GetTitle() + (doc->GetModified() ? QStringLiteral("*") : QString());
    if (!ProjectFileName.isEmpty())
        parts << qs(FormatText(LangText(kProjectTitleText), QFileInfo(ProjectFileName).fileName().toStdString()));
    parts << QStringLiteral("ZAKEdit");
    return parts.join(QStringLiteral(" - "));
}

void TMainForm::UpdateWindowTitle()
{
    if (VersionCheckRunning())
        return;
    const QString title = DocumentWindowTitle();
    if (windowTitle() != title)
        setWindowTitle(title);
}

void TMainForm::actUpdateStatusBarPanelsUpdate()
{
    UpdateWindowTitle();
    // Refreshed on every pass, so a language change reaches the modified mark.
    ModifiedText = lang(104);
    // Sets a panel only when its text changes, so an idle pass with nothing new leaves the panels
    // alone.
    auto setPanel = [this](int i, const QString& text) {
        QLabel* panel = m_panels[static_cast<size_t>(i)];
        if (panel->text() != text)
            panel->setText(text);
    };
    const std::shared_ptr<IDocument> doc = ActiveDocument;
    // With no document, panels 0 to 2 are cleared; the hint panel keeps its text.
    if (!doc) {
        for (int i = 0; i < 3; ++i)
            setPanel(i, QString());
        return;
    }
    const TCaretPos caret = doc->GetCaretPos();
    setPanel(0, caret.column > 0 && caret.line > 0
                    ? QString::asprintf(" %6d:%3d ", caret.line, caret.column)
                    : QString());
    setPanel(1, doc->GetModified() ? ModifiedText : QString());
    setPanel(2, doc->GetEditorState());
    // The state panel widens for a longer state (a large text's "no wrap").
    QLabel* state = m_panels[2];
    // Never narrower than 84 pixels, and 12 pixels wider than the state's text.
    const int stateWidth = std::max(84, state->fontMetrics().horizontalAdvance(state->text()) + 12);
    if (state->width() != stateWidth)
        state->setFixedWidth(stateWidth);
}

void TMainForm::actWordWrapUpdate()
{
    // Without a document the check shows what a new document starts with.
    const std::shared_ptr<IEditActions> edit = ActiveEditActions;
    // Shows the active editor's wrap when there is one, and the stored default otherwise.
    actWordWrap->setChecked(edit ? edit->IsWordWrap() : EditorServices().WordWrap);
}

void TMainForm::actFileRunUpdate()
{
    // An untitled document runs too: it is saved first.
    const bool enabled = RunQuestEnabled();
    actFileRun->setEnabled(enabled);
    actFileRunDebug->setEnabled(enabled);
}

void TMainForm::actConfigProjectUpdate()
{
    actConfigProject->setEnabled(TfSetProjectFile::ConfigProjectEnabled());
}

// ---- commands ---------------------------------------------------------------

void TMainForm::actFileNewExecute() { OpenDocumentFile(QString()); }

void TMainForm::actFileOpenExecute()
{
    if (!CommandsDataModule)
        return;
    TFileDialog& dialog = CommandsDataModule->dlgFileOpen;
    // The file name is cleared, so the dialog opens without the last chosen name, in the quest
    // folder.
    dialog.Title = DialogTitleOf(actFileOpen->text());
    dialog.InitialDir = QuestFolderForDialogs();
    dialog.FileName.clear();
    if (dialog.ExecuteOpen())
        OpenDocumentFile(dialog.FileName);
}

void TMainForm::actFileCloseAllExecute()
{
    // The save question offers "Yes to all" and "No to all" while several
    // documents are modified; Cancel keeps that one document open.
    CloseDocumentsAsking(OpenDocuments());
}

void TMainForm::actFileExitExecute() { close(); }

// Shows the bar when it is hidden and hides it when it is shown.
void TMainForm::actViewStatusbarExecute() { StatusBar->setVisible(StatusBar->isHidden()); }

void TMainForm::actAdfColorExecute()
{
    // The dialog starts at the colour being changed.
    if (CommandsDataModule)
        CommandsDataModule->ColorDialog1.Color = BackgroundColor;
    // Cancelling leaves BackgroundColor and the documents unchanged.
    if (!CommandsDataModule || !CommandsDataModule->ColorDialog1.Execute())
        return;
    BackgroundColor = CommandsDataModule->ColorDialog1.Color;
    const TColor color = BackgroundColor;
    // Every open document gets the new colour; later documents get it through OpenDocumentFile.
    forEachDocumentLastFirst([color](IDocument& doc) { doc.SetBackgroundColor(color); });
}

void TMainForm::actKeyWordColorExecute()
{
    if (CommandsDataModule)
        CommandsDataModule->ColorDialog1.Color = KeywordColor;
    // As with the background colour, cancelling changes nothing.
    if (!CommandsDataModule || !CommandsDataModule->ColorDialog1.Execute())
        return;
    KeywordColor = CommandsDataModule->ColorDialog1.Color;
    const TColor color = KeywordColor;
    forEachDocumentLastFirst([color](IDocument& doc) { doc.SetKeywordColor(color); });
}

void TMainForm::actWordWrapExecute()
{
    // Qt has already flipped the check; the next update reads it back from the document.
    if (const std::shared_ptr<IDocument> doc = ActiveDocument) {
        // With no active document, the click changes nothing, and the next idle update resets the
        // check.
        doc->ToggleWordWrap();
        // The user's choice is what later documents start with.
        if (const std::shared_ptr<IEditActions> edit = ActiveEditActions)
            EditorServices().WordWrap = edit->IsWordWrap();
    }
}

void TMainForm::actAboutExecute()
{
    if (fZAKEditAbout)
        fZAKEditAbout->exec();
}

// No extra run options, unlike the debug run.
void TMainForm::actFileRunExecute() { RunQuest(QString(), RunOutput); }

void TMainForm::actFileRunDebugExecute()
{
    // The debug run takes its options from the config dialog; without one it runs with none.
    RunQuest(fConfig ? fConfig->RunDebugOptions() : QString(), RunOutput);
}

void TMainForm::actLanguageExecute()
{
    if (frmSelLang)
        frmSelLang->exec();
}

QString TMainForm::HelpFileName()
{
    // A help file in the program folder comes first. Otherwise the HTML help's language follows
    // the language file name: one starting with "russian" in any ASCII case, such as
    // "Russian.lng", selects the Russian page.
    const QString chm = qs(AppFolder) + QStringLiteral("ZAKEdit.chm");
    if (QFileInfo::exists(chm))
        return chm;
    const bool russian = SameTextAscii(LeftPart(LanguageFileName, 7), "russian");
    return qs(DataFolder()) + (russian ? QStringLiteral("help/zakedit-ru.html")
                                       : QStringLiteral("help/zakedit-en.html"));
}

void TMainForm::actHelpExecute()
{
    // A desktop that cannot open the help file is reported.
    const QString help = HelpFileName();
    // OpenOnDesktop's failure is reported with the path.
    if (!OpenOnDesktop(QUrl::fromLocalFile(help)))
        ReportCannotOpen(help);
}

void TMainForm::SetStatementKeywords(bool on)
{
    // Stored for documents opened later, then applied to every open one.
    EditorServices().StatementKeywords = on;
    forEachDocumentLastFirst([on](IDocument& doc) { doc.SetStatementKeywords(on); });
}

void TMainForm::actConfigExecute()
{
    if (fConfig)
        fConfig->exec();
}

void TMainForm::actSnippetsExecute()
{
    if (fSnippets)
        fSnippets->exec();
}

void TMainForm::actConfigProjectExecute()
{
    if (fSetProjectFile)
        fSetProjectFile->ConfigProject();
}

void TMainForm::actOpenProjectExecute()
{
    // Each command builds its own host, so the answers to the save questions do not outlive it.
    if (fSetProjectFile)
        fSetProjectFile->OpenProject(dlgOpenProject, projectHost(this));
}

void TMainForm::actNewProjectExecute()
{
    if (fSetProjectFile)
        fSetProjectFile->NewProject(dlgSaveProject, projectHost(this));
}

void TMainForm::mFileClick()
{
    // Checked each time the File menu opens; the Recent Files submenu is disabled while the list
    // is empty.
    const bool any = CommandsDataModule && CommandsDataModule->RecentFiles.RecentFileCount() > 0;
    mRecentFiles->menuAction()->setEnabled(any);
}

void TMainForm::mRecentFilesClick()
{
    for (int i = 0; i < kRecentSlots; ++i) {
        // Without the module every slot is empty, so all the items are hidden.
        const QString entry = CommandsDataModule ? qs(CommandsDataModule->RecentFiles.RecentFile(i)) : QString();
        QAction* item = miFileMRU[static_cast<size_t>(i)];
        item->setVisible(!entry.isEmpty());
        item->setText(menuCaption(entry));
    }
}

void TMainForm::OnOpenMRUFile(int index)
{
    if (!CommandsDataModule)
        return;
    // An empty slot opens nothing, but the drop-down is still rebuilt.
    const QString entry = qs(CommandsDataModule->RecentFiles.RecentFile(index));
    if (!entry.isEmpty())
        OpenDocumentFile(entry);
    RebuildRecentDropDown();
}

void TMainForm::ZAKEditEventsHint(const QString& hint)
{
    QLabel* panel = m_panels[3];
    // Set only when the text changes.
    if (panel->text() != hint)
        panel->setText(hint);
}

// ---- window events ----------------------------------------------------------

bool TMainForm::event(QEvent* event)
{
    // Every status tip goes to the hint panel. Returning true keeps QMainWindow from showing it as
    // a temporary status bar message, which would hide the permanent panels.
    if (event->type() == QEvent::StatusTip) {
        ZAKEditEventsHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

bool TMainForm::FadesEnabled()
{
    // Fades run on every platform except the offscreen one.
    return QGuiApplication::platformName() != QLatin1String("offscreen");
}

void TMainForm::fade(bool in)
{
    // One animation of 250 ms is created and reused by both fades.
    if (!m_fade) {
        m_fade = new QPropertyAnimation(this, "windowOpacity", this);
        m_fade->setDuration(250);
    }
    m_fade->stop();
    // Drops the close handler of an earlier fade-out, so a fade-in that replaces it does not close
    // the window.
    disconnect(m_fade, &QPropertyAnimation::finished, this, nullptr);
    m_fade->setStartValue(in ? 0.0 : 1.0);
    m_fade->setEndValue(in ? 1.0 : 0.0);
    if (!in) {
        // When the fade-out ends, m_fadedOut lets the second close() pass closeEvent without
        // fading again.
        connect(m_fade, &QPropertyAnimation::finished, this, [this] {
            m_fadedOut = true;
            close();
        });
    }
    m_fade->start();
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only the first show fades in; later shows, such as restoring from the tray, do not.
    if (!m_faded) {
        m_faded = true;
        activateWindow();
        if (FadesEnabled()) {
            // Starts fully transparent, so the window does not appear at full opacity before the
            // animation begins.
            setWindowOpacity(0.0);
            fade(true);
        }
    }
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // The save question is asked once. The close repeated after the fade-out skips it because
    // m_closeAgreed stays true.
    if (!m_closeAgreed) {
        if (DocumentFactory && !DocumentFactory->AskSaveAll()) {
            event->ignore();
            return;
        }
        m_closeAgreed = true;
    }
    // The first agreed close is refused and starts the fade-out instead; the close at the end of
    // the fade-out is accepted. A hidden window, or a platform without fades, closes at once.
    if (FadesEnabled() && !m_fadedOut && isVisible()) {
        event->ignore();
        fade(false);
        return;
    }
    event->accept();
    QMainWindow::closeEvent(event);
}

void ApplyAutoSaveSettings()
{
    // The timer does not run before the options dialog has set it up.
    if (fConfig)
        fConfig->ApplyAutoSaveSettings();
}
