// The command module: save dialog, filters, links, the close command and the
// document popup; the help command.
#include "core/uDesktopOpen.h"
#include "ShellTestSupport.h"

#include "documents/uSynEditControl.h"
#include "documents/uEditorText.h"
#include "quest/SynHighlighterZAK.h"
#include "core/uProgramInfo.h"
#include "shell/uRunQuestUi.h"

#include <QDesktopServices>
#include <QMenu>
#include <QToolButton>
#include <QUrl>

// Records the addresses the program asks the desktop to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Addresses in the order they were opened, so a test can tell which action opened which.
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

class CommandModule : public WorkbookFixture {
protected:
    UrlRecorder recorder;

    void SetUp() override
    {
        WorkbookFixture::SetUp();
        // Routes QDesktopServices::openUrl for these schemes to the recorder's open slot, so no
        // real browser, mail client or file viewer starts.
        for (const char* scheme : {"file", "https", "http", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
    }
    void TearDown() override
    {
        // The handlers must be removed before the recorder member is destroyed with the fixture.
        for (const char* scheme : {"file", "https", "http", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        WorkbookFixture::TearDown();
    }
};

TEST_F(CommandModule, FiltersComeFromTheFirstLanguageLoad)
{
    start();
    // Both filter texts come from the language table that start() loads; they are joined with '|'
    // into BaseFileFilter, which the open dialog then uses.
    const QString quest = QString::fromStdString(LangText(112));
    const QString all = QString::fromStdString(LangText(111));
    ASSERT_FALSE(quest.isEmpty());
    EXPECT_EQ(BaseFileFilter, quest + QLatin1Char('|') + all);
    EXPECT_EQ(CommandsDataModule->dlgFileOpen.Filter, BaseFileFilter);
    EXPECT_EQ(CommandsDataModule->dlgZAKPath.Filter, QString::fromStdString(LangText(601)));
    EXPECT_EQ(CommandsDataModule->dlgFileOpen.DefaultExt, QStringLiteral("qst"));
}

TEST_F(CommandModule, AskSaveFileNameProposesFolderAndNameAndTheRightFilter)
{
    start();
    TSynZAKSyn highlighter;
    // This filter must reach the save prompt converted by QtFileFilter.
    highlighter.DefaultFilter = "ZAK files (*.qst)|*.qst";

    QString name = QStringLiteral("/quests/old/a.qst");
    prompts.savePaths = {docsDir.path() + QStringLiteral("/b.qst")};
    // The dialog starts in the old name's folder, while the scripted answer picks another folder,
    // which then becomes the name.
    EXPECT_TRUE(CommandsDataModule->AskSaveFileName(name, &highlighter));
    EXPECT_EQ(name, docsDir.path() + QStringLiteral("/b.qst"));
    EXPECT_EQ(CommandsDataModule->dlgFileSave.InitialDir, QStringLiteral("/quests/old"));
    EXPECT_EQ(prompts.saveFilters.back(), QtFileFilter(QStringLiteral("ZAK files (*.qst)|*.qst")));

    // An untitled document proposes its title, with no folder, and BaseFileFilter.
    name = QStringLiteral("Untitled3");
    // No save path is scripted any more, so the prompt is cancelled: the call returns false and
    // leaves the name as it was.
    EXPECT_FALSE(CommandsDataModule->AskSaveFileName(name, nullptr));
    EXPECT_EQ(name, QStringLiteral("Untitled3"));
    EXPECT_EQ(CommandsDataModule->dlgFileSave.InitialDir, QString());
    EXPECT_EQ(CommandsDataModule->dlgFileSave.FileName, QStringLiteral("Untitled3"));
    EXPECT_EQ(prompts.saveFilters.back(), QtFileFilter(BaseFileFilter));
}

TEST_F(CommandModule, SaveAsOfAnUntitledDocumentGoesThroughTheModule)
{
    start();
    window->actFileNew->trigger();
    focusCurrent();
    const QString target = docsDir.path() + QStringLiteral("/saved.qst");
    // The scripted path answers the Save As prompt, and the tab then takes that file's name.
    prompts.savePaths = {target};
    CommandsDataModule->actFileSaveAs->trigger();
    idle();
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_EQ(currentTab(), QStringLiteral("saved.qst"));
    // The number went back to the pool.
    EXPECT_EQ(CommandsDataModule->TakeUntitledNumber(), 1);
}

TEST_F(CommandModule, LinksOpenTheirAddresses)
{
    ProgramAddresses() = {"team@zak.quest.ru", "https://zak.quest.ru/", "https://zak.quest.ru/forum/"};
    start();
    CommandsDataModule->actHomePage->trigger();
    CommandsDataModule->actForum->trigger();
    CommandsDataModule->actEmail->trigger();
    ASSERT_EQ(recorder.urls.size(), 3);
    EXPECT_EQ(recorder.urls[0].scheme(), QStringLiteral("https"));
    EXPECT_EQ(recorder.urls[1].scheme(), QStringLiteral("https"));
    EXPECT_NE(recorder.urls[0], recorder.urls[1]);
    EXPECT_EQ(recorder.urls[2].scheme(), QStringLiteral("mailto"));
    // The email link carries a subject naming ZAKEdit.
    EXPECT_TRUE(recorder.urls[2].toString().contains(QStringLiteral("subject=ZAKEdit")));
    // Restores the default addresses for the tests that follow.
    ResetProgramAddresses();
}

// Where the desktop cannot open them, Help, Home Page and Forum say so.
TEST_F(CommandModule, AddressesTheDesktopCannotOpenAreReported)
{
    ProgramAddresses() = {"team@zak.quest.ru", "https://zak.quest.ru/", "https://zak.quest.ru/forum/"};
    start();
    // Every open now fails; the previous opener is put back, and the addresses reset, as soon as
    // the three actions have run.
    const TDesktopOpener previous = SetDesktopOpener([](const QUrl&) { return false; });
    window->actHelp->trigger();
    CommandsDataModule->actHomePage->trigger();
    CommandsDataModule->actForum->trigger();
    SetDesktopOpener(previous);
    ResetProgramAddresses();
    const auto message = [](const QString& what) {
        // Each report is language text 1054 with the address that could not be opened filled in.
        return QString::fromStdString(FormatText(LangText(1054), what.toStdString()));
    };
    // Reports come in trigger order, and Help reports the help file name rather than a web
    // address.
    EXPECT_EQ(prompts.errors, (QStringList{message(TMainForm::HelpFileName()), message("https://zak.quest.ru/"),
                                           message("https://zak.quest.ru/forum/")}));
}

TEST_F(CommandModule, HelpOpensThePageOfTheCurrentLanguageOrTheHelpFile)
{
    start();
    window->actHelp->trigger();
    ASSERT_EQ(recorder.urls.size(), 1);
    // With the default language, Help opens the Russian page under data/help.
    EXPECT_EQ(recorder.urls[0], QUrl::fromLocalFile(programDir.path() + QStringLiteral("/data/help/zakedit-ru.html")));

    // Switching to english.lng gives the -en page at the next trigger.
    LanguageFileName = "english.lng";
    window->actHelp->trigger();
    EXPECT_EQ(recorder.urls[1], QUrl::fromLocalFile(programDir.path() + QStringLiteral("/data/help/zakedit-en.html")));

    // Once ZAKEdit.chm exists in the program folder, Help opens it in place of either page.
    QFile chm(programDir.path() + QStringLiteral("/ZAKEdit.chm"));
    ASSERT_TRUE(chm.open(QIODevice::WriteOnly));
    chm.close();
    window->actHelp->trigger();
    EXPECT_EQ(recorder.urls[2], QUrl::fromLocalFile(programDir.path() + QStringLiteral("/ZAKEdit.chm")));
}

TEST_F(CommandModule, DocumentPopupShowsTheModuleActions)
{
    start({makeQuest(QStringLiteral("a.qst"))});
    // Opens the popup at a point on the window; it is hidden once its actions are read so it does
    // not stay up.
    currentEditor()->pmnuEditorPopup(window->mapToGlobal(QPoint(10, 10)));
    const QList<QAction*> items = currentEditor()->pmnuEditor->actions();
    currentEditor()->pmnuEditor->hide();
    // Each edit action must be in the popup as the module's own QAction object.
    for (QAction* action : {CommandsDataModule->actEditUndo, CommandsDataModule->actEditRedo,
                            CommandsDataModule->actEditCut, CommandsDataModule->actEditCopy,
                            CommandsDataModule->actEditPaste, CommandsDataModule->actEditDelete,
                            CommandsDataModule->actEditSelectAll})
        EXPECT_TRUE(items.contains(action)) << action->objectName().toStdString();
}

TEST_F(CommandModule, CloseButtonRunsTheCloseCommand)
{
    start({makeQuest(QStringLiteral("a.qst")), makeQuest(QStringLiteral("b.qst"))});
    // The first tab is made current, so closing it leaves b.qst as the only tab.
    window->pctrlMain->setCurrentIndex(0);
    focusCurrent();
    currentEditor()->cmdClose->click();
    idle();
    ASSERT_EQ(tabCount(), 1);
    EXPECT_EQ(currentTab(), QStringLiteral("b.qst"));
}

TEST_F(CommandModule, OpenToolButtonCarriesTheRecentDropDown)
{
    start();
    // The open button's drop-down must be window->PM, while its own action is actFileOpen with an
    // icon.
    EXPECT_EQ(window->OpenButton->menu(), window->PM);
    EXPECT_EQ(window->OpenButton->defaultAction(), window->actFileOpen);
    EXPECT_FALSE(window->actFileOpen->icon().isNull());
}

#include "CommandModuleTest.moc"
