// Starting the interpreter: a real stand-in program records what it was given.
#include "../core/CoreTestSupport.h"
#include "RunQuestTestSupport.h"
#include "ShellTestSupport.h"

#include "projects/uSetProjectFile.h"
#include "shell/uConfig.h"
#include "shell/uRunQuest.h"
#include "shell/uRunQuestUi.h"

#include "documents/uSynEditControl.h"
#include "shell/uHints.h"

#include <QApplication>
#include <QToolButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace {

// Records what reaches the desktop's opener instead of opening it.
class RecordingOpener {
public:
    explicit RecordingOpener(bool answer = true)
    {
        m_previous = SetDesktopOpener([this, answer](const QUrl& url) {
            urls << url;
            return answer;
        });
    }
    ~RecordingOpener() { SetDesktopOpener(std::move(m_previous)); }

    QList<QUrl> urls;

private:
    TDesktopOpener m_previous;
};

QString writeQuest(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(":start\r\nend\r\n");
    return path;
}

// Records the information boxes shown; answers everything else with no.
class TInfoRecorder final : public IUserPrompts {
public:
    QStringList shown; // caption, text, caption, text, ...

    TAskAnswer question(const QString&, const QString&, unsigned) override { return TAskAnswer::Cancel; }
    void information(const QString& caption, const QString& text) override { shown << caption << text; }
    void error(const QString& caption, const QString& text) override { shown << caption << text; }
    bool openFileName(const QString&, const QString&, QString&) override { return false; }
    bool saveFileName(const QString&, const QString&, const QString&, QString&) override { return false; }
};

// ---------------------------------------------------------------------------
// StartQuest on its own

struct StartCase {
    const char* name;
    const char* options;
    const char* target; // below the temporary folder
    QStringList arguments; // "<target>" stands for the target's full path
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartQuestTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartQuestTest, InterpreterGetsTheOptionsAndTheTargetAsOneArgument)
{
    QTemporaryDir dir;
    const StandInInterpreter zak(dir.path());
    RecordingOpener opener;
    const QString target = writeQuest(dir.path() + QLatin1Char('/') + QString::fromUtf8(GetParam().target));

    TRunRequest request;
    request.Interpreter = QStringLiteral("  ") + zak.Program() + QStringLiteral(" ");
    request.Options = QString::fromUtf8(GetParam().options);
    request.ActiveFileName = target;
    EXPECT_EQ(StartQuest(request), TRunResult::Started);

    QStringList expected = GetParam().arguments;
    expected.replaceInStrings(QStringLiteral("<target>"), target);
    EXPECT_EQ(zak.WaitForArguments(), expected);
    EXPECT_TRUE(opener.urls.isEmpty());
}

const StartCase kStartCases[] = {
    {"RunPassesTheFileAlone", "", "q/a.qst", {"<target>"}},
    {"RunDebugPutsTheOptionsFirst", "-d", "q/a.qst", {"-d", "<target>"}},
    {"OptionsOfBlanksAreNoOptions", "   ", "q/a.qst", {"<target>"}},
    {"SeveralOptionsAreSeparateArguments", " -d  -x ", "q/a.qst", {"-d", "-x", "<target>"}},
    {"TargetWithBlanksArrivesWhole", "-d", "my quests/a b.qst", {"-d", "<target>"}},
    {"ShellCharactersInTheTargetAreNotRun", "-d", "q/$(touch pwned);x.qst", {"-d", "<target>"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, StartQuestTest, ::testing::ValuesIn(kStartCases), CaseName());

TEST(StartQuest, MissingInterpreterHandsTheFileToTheDesktop)
{
    QTemporaryDir dir;
    RecordingOpener opener;
    const QString target = writeQuest(dir.path() + QStringLiteral("/my quests/a b.qst"));
    for (const QString& interpreter : {dir.path() + QStringLiteral("/no-such-zak"), QString(), dir.path()}) {
        TRunRequest request{interpreter, QStringLiteral("-d"), QString(), target};
        EXPECT_EQ(StartQuest(request), TRunResult::Opened) << interpreter.toStdString();
    }
    ASSERT_EQ(opener.urls.size(), 3);
    EXPECT_EQ(opener.urls[0], QUrl::fromLocalFile(target));
    EXPECT_EQ(opener.urls[0].toLocalFile(), target);
}

// The desktop would run these instead of opening them; the target may come
// from someone else's project file.
TEST(StartQuest, DesktopIsNeverHandedAProgramToRun)
{
    QTemporaryDir dir;
    RecordingOpener opener;
    const StandInInterpreter program(dir.path(), QStringLiteral("main.qst"));
    const QString launcher = writeQuest(dir.path() + QStringLiteral("/main.Desktop"));
    const QString quest = writeQuest(dir.path() + QStringLiteral("/a.qst"));
    for (const QString& mainFile : {program.Program(), launcher}) {
        TRunRequest request{dir.path() + QStringLiteral("/no-zak"), QString(), mainFile, quest};
        EXPECT_EQ(StartQuest(request), TRunResult::OpenFailed) << mainFile.toStdString();
    }
    EXPECT_TRUE(opener.urls.isEmpty());
    EXPECT_FALSE(program.RanWithin(200));
}

TEST(StartQuest, FailuresGiveTheirMessages)
{
    QTemporaryDir dir;
    const QString target = writeQuest(dir.path() + QStringLiteral("/a.qst"));
    {
        RecordingOpener refusing(false);
        TRunRequest request{QString(), QString(), QString(), target};
        EXPECT_EQ(StartQuest(request), TRunResult::OpenFailed);
    }
    // A file that is there but cannot be run.
    QFile notAProgram(dir.path() + QStringLiteral("/zak"));
    ASSERT_TRUE(notAProgram.open(QIODevice::WriteOnly));
    notAProgram.write("not a program");
    notAProgram.close();
    notAProgram.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    RecordingOpener opener;
    TRunRequest request{notAProgram.fileName(), QString(), QString(), target};
    EXPECT_EQ(StartQuest(request), TRunResult::StartFailed);
    EXPECT_TRUE(opener.urls.isEmpty());

    EXPECT_EQ(RunFailureText(TRunResult::StartFailed), QStringLiteral("Ошибка! Не могу выполнить WinExec!"));
    EXPECT_EQ(RunFailureText(TRunResult::OpenFailed), QStringLiteral("Ошибка! Немогу выполнить ShellExecute!"));
    EXPECT_TRUE(RunFailureText(TRunResult::Started).isEmpty());
    EXPECT_TRUE(RunFailureText(TRunResult::Opened).isEmpty());
}

TEST(StartQuest, BlankFileNameRunsNothing)
{
    QTemporaryDir dir;
    const StandInInterpreter zak(dir.path());
    RecordingOpener opener;
    TRunRequest request{zak.Program(), QStringLiteral("-d"), QString(), QStringLiteral("  ")};
    EXPECT_EQ(StartQuest(request), TRunResult::NotRun);
    EXPECT_FALSE(zak.RanWithin(300));
    EXPECT_TRUE(opener.urls.isEmpty());
}

// ---------------------------------------------------------------------------
// Run and Run Debug in the main window

class RunCommands : public WorkbookFixture {
protected:
    QTemporaryDir binDir;

    // Opens a named quest and gives it the focus.
    QString openQuest(const QString& relative)
    {
        const QString path = writeQuest(docsDir.path() + QLatin1Char('/') + relative);
        window->OpenDocumentFile(path);
        focusCurrent();
        return path;
    }
};

TEST_F(RunCommands, RunAndRunDebugStartTheInterpreterWithTheLiveOptions)
{
    start();
    const StandInInterpreter zak(binDir.path());
    const QString quest = openQuest(QStringLiteral("my quests/a b.qst"));
    ASSERT_TRUE(window->actFileRun->isEnabled());
    ASSERT_TRUE(window->actFileRunDebug->isEnabled());

    // Clearing the path and pressing OK stores nothing, yet the options edited
    // in that showing are what Run Debug passes from then on.
    fConfig->eZAK->clear();
    fConfig->eCmd->setText(QStringLiteral(" -x  -y "));
    fConfig->bOK->click();
    EXPECT_FALSE(settings().ValueExists("Options", "Keys"));
    EXPECT_FALSE(settings().ValueExists("Options", "ZAK"));
    // The path is set again and the dialog left with Cancel: still nothing stored.
    fConfig->eZAK->setText(zak.Program());
    fConfig->bCancel->click();
    EXPECT_FALSE(settings().ValueExists("Options", "ZAK"));

    window->actFileRunDebug->trigger();
    EXPECT_EQ(zak.WaitForArguments(), (QStringList{"-x", "-y", quest}));
    window->actFileRun->trigger();
    EXPECT_EQ(zak.WaitForArguments(), (QStringList{quest}));
}

TEST_F(RunCommands, UnsavedEditsAreNotSavedBeforeRunning)
{
    start();
    const StandInInterpreter zak(binDir.path());
    const QString quest = openQuest(QStringLiteral("a.qst"));
    currentEditor()->SynEditor->insertAtCaret("pln changed\r\n");
    fConfig->eZAK->setText(zak.Program());
    window->actFileRun->trigger();
    EXPECT_EQ(zak.WaitForArguments(), (QStringList{quest}));
    EXPECT_TRUE(ActiveDocument->GetModified());
    QFile file(quest);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(":start\r\nend\r\n"));
}

TEST_F(RunCommands, ProjectMainFileRunsOnlyWhileItExists)
{
    start();
    const StandInInterpreter zak(binDir.path());
    fConfig->eZAK->setText(zak.Program());
    const QString main = writeQuest(binDir.path() + QStringLiteral("/elsewhere/main game.qst"));
    const QString active = openQuest(QStringLiteral("other.qst"));

    fSetProjectFile->ProjectMainFile->setText(QStringLiteral(" ") + main + QStringLiteral(" "));
    window->actFileRunDebug->trigger();
    EXPECT_EQ(zak.WaitForArguments(), (QStringList{"-d", main}));

    QFile::remove(main);
    window->actFileRunDebug->trigger();
    EXPECT_EQ(zak.WaitForArguments(), (QStringList{"-d", active}));
}

TEST_F(RunCommands, MissingInterpreterOpensTheFileOnTheDesktop)
{
    start();
    RecordingOpener opener;
    const QString quest = openQuest(QStringLiteral("my quests/a b.qst"));
    fConfig->eZAK->setText(binDir.path() + QStringLiteral("/none/zak"));
    window->actFileRunDebug->trigger();
    window->actFileRun->trigger();
    ASSERT_EQ(opener.urls.size(), 2);
    EXPECT_EQ(opener.urls[0].toLocalFile(), quest);
    EXPECT_EQ(opener.urls[1].toLocalFile(), quest);
}

TEST_F(RunCommands, FailureIsShownInTheInfoBox)
{
    start();
    RecordingOpener refusing(false);
    openQuest(QStringLiteral("a.qst"));
    fConfig->eZAK->clear();
    TInfoRecorder boxes;
    IUserPrompts* scripted = SetUserPrompts(&boxes);
    const TRunResult result = RunQuest(QString());
    SetUserPrompts(scripted);
    EXPECT_EQ(result, TRunResult::OpenFailed);
    EXPECT_EQ(boxes.shown, (QStringList{"Info", "Ошибка! Немогу выполнить ShellExecute!"}));
}

TEST_F(RunCommands, UntitledDocumentCannotRunUntilSaved)
{
    start();
    EXPECT_FALSE(window->actFileRun->isEnabled());
    window->actFileNew->trigger();
    focusCurrent();
    EXPECT_FALSE(window->actFileRun->isEnabled());
    EXPECT_FALSE(window->actFileRunDebug->isEnabled());
    EXPECT_EQ(RunQuest(QString()), TRunResult::NotRun);

    prompts.savePaths.push_back(docsDir.path() + QStringLiteral("/saved.qst"));
    CommandsDataModule->actFileSaveAs->trigger();
    idle();
    EXPECT_TRUE(window->actFileRun->isEnabled());
    EXPECT_TRUE(window->actFileRunDebug->isEnabled());
}

// ---------------------------------------------------------------------------
// The options dialog in the main window

TEST_F(RunCommands, AutosaveTimerStopsAndRestartsWithTheOptions)
{
    start();
    EXPECT_TRUE(window->AutoSaveTimer->isActive()) << "armed at start with the defaults";
    EXPECT_EQ(window->AutoSaveTimer->interval(), 10 * 60000);

    fConfig->eZAK->setText(QStringLiteral("/opt/zak/zak"));
    fConfig->AutoSaveCheckBox->setChecked(false);
    fConfig->bOK->click();
    EXPECT_FALSE(window->AutoSaveTimer->isActive());
    EXPECT_EQ(settings().ReadString("Options", "AutoSave", ""), "0");

    fConfig->AutoSaveCheckBox->setChecked(true);
    fConfig->UpDown1->setValue(5);
    fConfig->bOK->click();
    EXPECT_TRUE(window->AutoSaveTimer->isActive());
    EXPECT_EQ(window->AutoSaveTimer->interval(), 5 * 60000);
    EXPECT_GT(window->AutoSaveTimer->remainingTime(), 5 * 60000 - 2000) << "the interval starts afresh";

    // Leaving with Cancel does not touch the timer; the next re-arming (a
    // save-as, an autosave tick) takes the fields as they are.
    fConfig->AutoSaveCheckBox->setChecked(false);
    fConfig->bCancel->click();
    EXPECT_TRUE(window->AutoSaveTimer->isActive());
    ApplyAutoSaveSettings();
    EXPECT_FALSE(window->AutoSaveTimer->isActive());
}

TEST_F(RunCommands, OptionsAreReadAtStartAndTheBrowseButtonFillsThePath)
{
    writeSetting("Options", "ZAK", "/opt/zak/zak");
    writeSetting("Options", "AutoSaveTime", "20");
    writeSetting("Options", "AutoSave", "1");
    start();
    EXPECT_EQ(fConfig->InterpreterPath(), QStringLiteral("/opt/zak/zak"));
    EXPECT_EQ(window->AutoSaveTimer->interval(), 20 * 60000);

    prompts.openPaths.push_back(binDir.path() + QStringLiteral("/chosen zak"));
    fConfig->SpeedButton1->click();
    EXPECT_EQ(fConfig->eZAK->text(), binDir.path() + QStringLiteral("/chosen zak"));
    fConfig->SpeedButton1->click(); // cancelled
    EXPECT_EQ(fConfig->eZAK->text(), binDir.path() + QStringLiteral("/chosen zak"));
    EXPECT_EQ(CommandsDataModule->dlgZAKPath.Filter, QString::fromStdString(LangText(601)));
}

TEST_F(RunCommands, ConfigCommandShowsTheOptionsDialog)
{
    start();
    bool shown = false;
    QTimer::singleShot(0, [&] {
        shown = fConfig->isVisible();
        fConfig->bCancel->click();
    });
    window->actConfig->trigger();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(fConfig->isVisible());
    EXPECT_EQ(fConfig->windowTitle(), StripAccelerator(QString::fromStdString(LangText(323))));
}

} // namespace
