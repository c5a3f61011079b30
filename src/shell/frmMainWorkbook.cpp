/*
 * Gives the main window its workbook: a tab widget that holds the documents, a start page over it,
 * a tool bar whose Open button has the recent-files drop-down, a tray icon with its own menu, and
 * the autosave and version-check timers. The constructor builds these controls before calling
 * FormCreate, and PlaceCommandActions later places actions into the menus and tool bar using
 * ToolBar and OpenButton. Minimizing goes through changeEvent, which defers MinimizeToTray; the
 * m_inTray flag keeps MinimizeToTray and RestoreFromTray from acting twice. Autosave works as a
 * one-shot timer that ApplyAutoSaveSettings re-arms after each save.
 */
#include "shell/frmMainWorkbook.h"

#include "shell/uRunOutput.h"
#include "shell/uStartPage.h"
#include "shell/uNavigateMenu.h"
#include "documents/frmEditor.h"
#include "documents/dmCommands.h"
#include "core/uRecentFiles.h"

#include "core/untLang.h"
#include "documents/uEditAppIntfs.h"
#include "shell/uFindInFilesCommands.h"
#include "map/uQuestMapDock.h"
#include "map/uQuestMapSync.h"
#include "player/frmPlayPane.h"
#include "shell/uPlayDockHost.h"
#include "core/uAppIcons.h"
#include "core/uIdleUpdate.h"
#include "shell/uZAKEditAbout.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindowStateChangeEvent>

namespace {

// Language-table number of the tray menu's Restore caption; ApplyTrayTexts falls back to
// "&Restore" when the table has no such text.
constexpr int kRestoreText = 1130;

} // namespace

TWorkbookMainForm::TWorkbookMainForm(const QStringList& commandLineFiles, QWidget* parent)
    : TMainForm(parent)
{
    // Documents live in this widget's tabs; CreateDocumentWindow asks the factory to add them
    // here.
    pctrlMain = new QTabWidget(this);
    pctrlMain->setObjectName(QStringLiteral("pctrlMain"));
    pctrlMain->setDocumentMode(true);
    pctrlMain->setUsesScrollButtons(true);
    pctrlMain->tabBar()->setFocusPolicy(Qt::NoFocus); // Tab does not stop at the tabs
    pctrlMain->setFocusPolicy(Qt::NoFocus);
    setCentralWidget(pctrlMain);
    // New and Open trigger the window's own actions, so the start page uses the same handlers as
    // the menu. The recent list is read each time the page asks for it.
    StartPage = new TStartPage(pctrlMain, TStartPageHost{
        [this] { actFileNew->trigger(); },
        [this] { actFileOpen->trigger(); },
        [] {
            QStringList files;
            // With no command module yet (or any more), the start page gets an empty recent list.
            if (CommandsDataModule)
                for (int i = 0; i < CommandsDataModule->RecentFiles.RecentFileCount(); ++i)
                    files << QString::fromStdString(CommandsDataModule->RecentFiles.RecentFile(i));
            return files;
        },
        [this](const QString& file) { OpenDocumentFile(file); }});

    actFileRun->setShortcut(QKeySequence(Qt::Key_F9));
    actFileRunDebug->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F9));
    // The File menu carries the caption "Quest"; PlaceCommandActions also puts the Play pane's
    // commands into it.
    mFile->setTitle(QStringLiteral("Quest"));

    ToolBar = new QToolBar(QStringLiteral("ToolBar"), this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setIconSize(QSize(16, 16));
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addToolBar(Qt::TopToolBarArea, ToolBar);

    OpenButton = new QToolButton(ToolBar);
    OpenButton->setObjectName(QStringLiteral("OpenButton"));
    OpenButton->setDefaultAction(actFileOpen);
    // MenuButtonPopup: clicking the button runs Open, and its arrow shows PM, the recent-files
    // drop-down.
    OpenButton->setMenu(PM);
    OpenButton->setPopupMode(QToolButton::MenuButtonPopup);
    OpenButton->setAutoRaise(true);

    // Tray icon and its menu.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    miRestore = PopupMenu1->addAction(QStringLiteral("Restore"), this, &TWorkbookMainForm::RestoreFromTray);
    miRestore->setObjectName(QStringLiteral("miRestore"));
    // Exit from the tray first brings the window back, then triggers the same action as the menu's
    // Exit.
    miTrayExit = PopupMenu1->addAction(actFileExit->icon(), QStringLiteral("Exit"), this, [this] {
        RestoreFromTray();
        actFileExit->trigger();
    });
    miTrayExit->setObjectName(QStringLiteral("miTrayExit"));
    // Their texts follow the interface language, also after a switch.
    OnIdleUpdate(miRestore, [this] { ApplyTrayTexts(); });
    TrayIcon = new QSystemTrayIcon(AppIcon(QStringLiteral("zakedit")), this);
    TrayIcon->setToolTip(QStringLiteral("ZAKEdit"));
    TrayIcon->setContextMenu(PopupMenu1);
    connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a click or double-click restores; the context click opens PopupMenu1 instead.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            RestoreFromTray();
    });

    // Not started here; SetAutoSave gives it an interval and starts or stops it.
    AutoSaveTimer = new QTimer(this);
    AutoSaveTimer->setObjectName(QStringLiteral("AutoSaveTimer"));
    connect(AutoSaveTimer, &QTimer::timeout, this, &TWorkbookMainForm::AutoSaveTimerTimer);
    CheckVersionTimer = new QTimer(this);
    CheckVersionTimer->setObjectName(QStringLiteral("CheckVersionTimer"));
    // Fires once, two seconds after construction: its handler stops the timer before anything
    // else.
    CheckVersionTimer->setInterval(2000);
    connect(CheckVersionTimer, &QTimer::timeout, this, &TWorkbookMainForm::CheckVersionTimerTimer);
    CheckVersionTimer->start();

    // Runs only after the tabs, tool bar, Open button, tray and timers exist, because the creation
    // sequence and PlaceCommandActions use them.
    FormCreate(commandLineFiles);

    // A menu's status tips leave the status bar when the menu closes.
    for (QMenu* menu : findChildren<QMenu*>())
        connect(menu, &QMenu::aboutToHide, this, [this] { ZAKEditEventsHint(QString()); });
}

void TWorkbookMainForm::ApplyTrayTexts()
{
    const auto text = [](int number, const char* fallback) { return QString::fromStdString(LangTextOr(number, fallback)); };
    const QString restore = text(kRestoreText, "&Restore");
    const QString exit = text(238, "E&xit");
    // Compared first so that the frequent idle calls leave the captions alone once they are right.
    if (miRestore->text() != restore)
        miRestore->setText(restore);
    if (miTrayExit->text() != exit)
        miTrayExit->setText(exit);
}

TWorkbookMainForm::~TWorkbookMainForm()
{
    // Shut down while the tabs and their documents still exist.
    FormDestroy();
}

void TWorkbookMainForm::PlaceCommandActions()
{
    TCommandsDataModule* dm = CommandsDataModule;

    mFile->addAction(actFileNew);
    mFile->addAction(actFileOpen);
    mFile->addMenu(mRecentFiles);
    mFile->addSeparator();
    mFile->addAction(actFileRunDebug);
    mFile->addAction(actFileRun);
    mFile->addSeparator();
    // The map dock and Play dock are made here, both sharing Quest; the Play dock also gets the
    // map.
    QuestMap = new TQuestMapDock(*this, ProgramQuestMapHost(Quest));
    PlayDock = new TPlayDock(*this, ProgramPlayHost(QuestMap, Quest));
    for (QAction* a : PlayDock->Pane()->Commands()) {
        mFile->addAction(a);
        // A separator follows the Restart and Breakpoint commands, splitting the Play commands
        // into groups.
        if (a == PlayDock->Pane()->actRestart || a == PlayDock->Pane()->actBreakpoint)
            mFile->addSeparator();
    }
    mFile->addSeparator();
    mFile->addAction(dm->actFileSave);
    mFile->addAction(dm->actFileSaveAs);
    mFile->addAction(dm->actSaveAll);
    mFile->addAction(dm->actFileClose);
    mFile->addAction(actFileCloseAll);
    mFile->addSeparator();
    mFile->addAction(dm->actEncrypt); // Saveasqs11
    mFile->addSeparator();
    mFile->addAction(dm->actFilePrint);
    mFile->addAction(dm->actPrintSetup);
    mFile->addSeparator();
    mFile->addAction(actFileExit);

    mProject->addAction(mNewProject);
    mProject->addAction(mOpenProject);
    mProject->addSeparator();
    mProject->addAction(mProjectConfig);

    mEdit->addAction(dm->actEditUndo);
    mEdit->addAction(dm->actEditRedo);
    mEdit->addSeparator();
    mEdit->addAction(dm->actEditCut);
    mEdit->addAction(dm->actEditCopy);
    mEdit->addAction(dm->actEditPaste);
    mEdit->addAction(dm->actEditDelete);
    mEdit->addAction(dm->actEditSelectAll);
    mEdit->addSeparator();
    mEdit->addAction(dm->actSearchFind);
    mEdit->addAction(dm->actSearchFindNext);
    mEdit->addAction(dm->actSearchFindPrev);
    mEdit->addAction(dm->actSearchReplace);

    mView->addAction(actViewStatusbar);
    mView->addAction(actWordWrap); // mmWordWrap
    mView->addSeparator();
    mView->addAction(QuestMap->ToggleAction());
    // The run-output dock is created here as well, so RunOutput stays null until the actions are
    // placed.
    RunOutput = new TRunOutputDock(*this);
    mView->addAction(RunOutput->ToggleAction());
    mView->addAction(PlayDock->ToggleAction());

    mOptions->addAction(actSnippets); // Snippets1
    mOptions->addSeparator();
    mOptions->addAction(mLanguage);
    mOptions->addAction(actAdfColor1);
    mOptions->addAction(actKeyWordColor); // Keywordscolor1
    mOptions->addSeparator();
    mOptions->addAction(mConfig);

    mHelp->addAction(actHelp); // Help1
    mHelp->addAction(dm->actHomePage); // Homepage1
    mHelp->addAction(dm->actForum); // Forum1
    mHelp->addSeparator();
    mHelp->addAction(actAbout); // About1

    mNavigate = new QMenu(this);
    NavigateMenu = new TNavigateMenu(mNavigate, &Jumps, {});
    // The jumps a writer wants at the caret are in the editor's context menu too.
    EditorServices().PopupNavigateActions = {NavigateMenu->actDefinition, NavigateMenu->actReferences,
                                             NavigateMenu->actRename, nullptr, NavigateMenu->actBack};

    QMenuBar* bar = menuBar();
    // This list fixes the menu bar's order, with Navigate between Edit and View.
    for (QMenu* menu : {mFile, mProject, mEdit, mNavigate, mView, mOptions, mHelp})
        bar->addMenu(menu);

    ToolBar->addAction(actFileNew);
    ToolBar->addWidget(OpenButton);
    ToolBar->addAction(dm->actFileSave);
    ToolBar->addAction(dm->actSaveAll);
    ToolBar->addSeparator();
    ToolBar->addAction(dm->actEditUndo);
    ToolBar->addAction(dm->actEditRedo);
    ToolBar->addAction(dm->actEditCut);
    ToolBar->addAction(dm->actEditCopy);
    ToolBar->addAction(dm->actEditPaste);
    ToolBar->addAction(dm->actEditDelete);
    ToolBar->addAction(dm->actSearchFind);
    ToolBar->addAction(dm->actSearchReplace);
    ToolBar->addSeparator();
    ToolBar->addAction(actFileRunDebug);
    ToolBar->addAction(actFileRun);

    new TFindInFiles(this, mEdit);
}

std::shared_ptr<IDocument> TWorkbookMainForm::CreateDocumentWindow()
{
    // Without a document factory no document is made and null is returned.
    if (!DocumentFactory)
        return nullptr;
    std::shared_ptr<IDocument> doc = DocumentFactory->CreateInTab(pctrlMain);
    // The new document's tab is taken to be the current one; the icon is set only when a document
    // came back and some tab is current.
    const int index = pctrlMain->currentIndex();
    if (doc && index >= 0)
        pctrlMain->setTabIcon(index, AppIcon(QStringLiteral("zak-quest")));
    return doc;
}

void TWorkbookMainForm::SetAutoSave(bool on, int minutes)
{
    // The interval is set even when switching off, so a later start uses it; 10 minutes gives
    // 600000 ms.
    AutoSaveTimer->setInterval(minutes * 60000);
    if (on)
        AutoSaveTimer->start();
    else
        AutoSaveTimer->stop();
}

void TWorkbookMainForm::AutoSaveTimerTimer()
{
    // Stopped first so the timer cannot fire again during the save; ApplyAutoSaveSettings at the
    // end re-arms it from the options.
    AutoSaveTimer->stop();
    // As if Save were chosen from the menu: only when it is enabled.
    if (CommandsDataModule) {
        // Refreshes the actions' enabled states so that Save is checked as the menu would show it
        // right now.
        UpdateActionsNow();
        if (CommandsDataModule->actFileSave->isEnabled())
            CommandsDataModule->actFileSave->trigger();
    }
    ApplyAutoSaveSettings();
}

void TWorkbookMainForm::CheckVersionTimerTimer()
{
    CheckVersionTimer->stop();
    if (CheckVersionAllowed())
        CheckNewVersion(false);
}

void TWorkbookMainForm::changeEvent(QEvent* event)
{
    TMainForm::changeEvent(event);
    // Only a minimize while not already in the tray and with a tray available; otherwise the
    // window minimizes normally. The hide is queued so the state change finishes first.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) && !m_inTray
        && QSystemTrayIcon::isSystemTrayAvailable()) {
        // Leave the state change first, then hide.
        QTimer::singleShot(0, this, &TWorkbookMainForm::MinimizeToTray);
    }
}

void TWorkbookMainForm::MinimizeToTray()
{
    // A second queued call, or one after the window is already hidden, does nothing.
    if (m_inTray)
        return;
    // The tray may have gone away since the event was queued; then the window is simply minimized.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        showMinimized();
        return;
    }
    m_inTray = true;
    TrayIcon->show();
    hide();
}

void TWorkbookMainForm::RestoreFromTray()
{
    if (!m_inTray)
        return;
    m_inTray = false;
    TrayIcon->hide();
    // Clears only the minimized bit, so a maximized state is kept, and asks for an active window.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}
