// Starting the interpreter: a real stand-in program records what it was given.
#include "../core/CoreTestSupport.h"
#include "RunQuestTestSupport.h"
#include "ShellTestSupport.h"

#include "projects/uSetProjectFile.h"
#include "shell/uConfig.h"
#include "shell/uRunQuest.h"
#include "shell/uRunQuestUi.h"

#include "documents/uEditorText.h"
#include "documents/uSynEditControl.h"
#include "core/uHints.h"

#include <QApplication>
#include <QToolButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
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

// Records the message boxes shown; answers everything else with no.
class TInfoRecorder final : public IUserPrompts {
public:
    QStringList shown; // kind, text, kind, text, ...

    TAskAnswer question(const QString&, const QString&, unsigned) override { return TAskAnswer::Cancel; }
    void information(const QString&, const QString& text) override { shown << "information" << text; }
    void error(const QString&, const QString& text) override { shown << "error" << text; }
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
    {"DoubleQuotesKeepAnOptionWhole", "-s \"my save\"", "q/a.qst", {"-s", "my save", "<target>"}},
    {"SingleQuotesAndBackslashes", "-s 'my save' -t my\\ game -q \"a\\\"b\"", "q/a.qst",
     {"-s", "my save", "-t", "my game", "-q", "a\"b", "<target>"}},
    {"QuotedShellCharactersStayPlain", "-x '$(touch pwned);*'", "q/a.qst", {"-x", "$(touch pwned);*", "<target>"}},
    {"EmptyQuotesAreAnEmptyArgument", "-n \"\"", "q/a.qst", {"-n", "", "<target>"}},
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
    // Runnable by what they hold, whatever their mode says.
    const QString script = dir.path() + QStringLiteral("/script.qst");
    const QString elf = dir.path() + QStringLiteral("/elf.qst");
    for (const auto& [path, bytes] : {std::pair{script, QByteArray("#!/bin/sh\necho\n")},
                                      std::pair{elf, QByteArray("\x7f" "ELF\x02\x01\x01")}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    for (const QString& mainFile : {program.Program(), launcher, script, elf}) {
        TRunRequest request{dir.path() + QStringLiteral("/no-zak"), QString(), mainFile, quest};
        TRunFailure failure;
        EXPECT_EQ(StartQuest(request, &failure), TRunResult::OpenFailed) << mainFile.toStdString();
        EXPECT_EQ(failure.Path, mainFile);
        EXPECT_EQ(failure.Reason, QString::fromStdString(LangText(1061)));
    }
    EXPECT_TRUE(opener.urls.isEmpty());
    EXPECT_FALSE(program.RanWithin(200));
}

// On FAT, NTFS and many network folders every file has the executable bit: a
// quest there still goes to the desktop.
TEST(StartQuest, ExecutableBitAloneDoesNotRefuseAQuest)
{
    QTemporaryDir dir;
    RecordingOpener opener;
    const QString quest = writeQuest(dir.path() + QStringLiteral("/a.qst"));
    QFile(quest).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup);
    TRunRequest request{dir.path() + QStringLiteral("/no-zak"), QString(), QString(), quest};
    EXPECT_EQ(StartQuest(request), TRunResult::Opened);
    EXPECT_EQ(opener.urls, QList<QUrl>{QUrl::fromLocalFile(quest)});
}

TEST(StartQuest, FailuresGiveTheirMessages)
{
    QTemporaryDir dir;
    const QString target = writeQuest(dir.path() + QStringLiteral("/a.qst"));
    {
        RecordingOpener refusing(false);
        TRunRequest request{QString(), QString(), QString(), target};
        TRunFailure failure;
        EXPECT_EQ(StartQuest(request, &failure), TRunResult::OpenFailed);
        EXPECT_EQ(failure.Path, target);
        // Without a language file the message still names the path.
        const QString text = RunFailureText(TRunResult::OpenFailed, failure);
        EXPECT_TRUE(text.contains(target)) << text.toStdString();
    }
    // A file that is there but cannot be run.
    QFile notAProgram(dir.path() + QStringLiteral("/zak"));
    ASSERT_TRUE(notAProgram.open(QIODevice::WriteOnly));
    notAProgram.write("not a program");
    notAProgram.close();
    notAProgram.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    RecordingOpener opener;
    TRunRequest request{notAProgram.fileName(), QString(), QString(), target};
    TRunFailure failure;
    EXPECT_EQ(StartQuest(request, &failure), TRunResult::StartFailed);
    EXPECT_TRUE(opener.urls.isEmpty());
    EXPECT_EQ(failure.Path, notAProgram.fileName());
    EXPECT_FALSE(failure.Reason.isEmpty());
    const QString text = RunFailureText(TRunResult::StartFailed, failure);
    EXPECT_TRUE(text.contains(notAProgram.fileName())) << text.toStdString();
    EXPECT_TRUE(text.endsWith(failure.Reason));
    EXPECT_TRUE(RunFailureText(TRunResult::Started, failure).isEmpty());
    EXPECT_TRUE(RunFailureText(TRunResult::Opened, failure).isEmpty());

    // A target that is not there is not handed over.
    {
        RecordingOpener none;
        TRunRequest missing{QString(), QString(), QString(), dir.path() + QStringLiteral("/gone.qst")};
        EXPECT_EQ(StartQuest(missing, &failure), TRunResult::OpenFailed);
        EXPECT_EQ(failure.Reason, QString::fromStdString(LangText(1063)));
        EXPECT_TRUE(none.urls.isEmpty());
    }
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

    // Clearing the path and pressing OK stores it empty with the options, and
    // the options edited in that showing are what Run Debug passes from then on.
    fConfig->eZAK->clear();
    fConfig->eCmd->setText(QStringLiteral(" -x  -y "));
    fConfig->bOK->click();
    EXPECT_EQ(settings().ReadString("Options", "Keys", "<none>"), "-x  -y");
    EXPECT_EQ(settings().ReadString("Options", "ZAK", "<none>"), "");
    // The path is set again and the dialog left with Cancel: nothing stored.
    fConfig->eZAK->setText(zak.Program());
    fConfig->bCancel->click();
    EXPECT_EQ(settings().ReadString("Options", "ZAK", "<none>"), "");

    window->actFileRunDebug->trigger();
    EXPECT_EQ(zak.WaitForArguments(), (QStringList{"-x", "-y", quest}));
    window->actFileRun->trigger();
    EXPECT_EQ(zak.WaitForArguments(), (QStringList{quest}));
}

// Unsaved changes: save and run, run the saved file, or cancel; with "always
// save" in the settings nothing is asked.
TEST_F(RunCommands, UnsavedEditsAreSavedBeforeRunningOnlyWhenTheUserSays)
{
    start();
    const StandInInterpreter zak(binDir.path());
    const QString quest = openQuest(QStringLiteral("a.qst"));
    const auto fileText = [&quest] {
        QFile file(quest);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    };
    currentEditor()->SynEditor->insertAtCaret("pln changed\r\n");
    fConfig->eZAK->setText(zak.Program());
    const QString question = QString::fromStdString(LangText(1800)) + QStringLiteral("\n\n") + quest;

    window->actFileRun->trigger(); // the box closed: Cancel
    EXPECT_EQ(prompts.questions, QStringList{question});
    EXPECT_FALSE(zak.RanWithin(300));
    EXPECT_TRUE(ActiveDocument->GetModified());
    EXPECT_EQ(fileText(), QByteArray(":start\r\nend\r\n"));

    prompts.choices = {1}; // run the saved version
    window->actFileRun->trigger();
    EXPECT_EQ(zak.WaitForArguments(), (QStringList{quest}));
    EXPECT_TRUE(ActiveDocument->GetModified());
    EXPECT_EQ(fileText(), QByteArray(":start\r\nend\r\n"));

    prompts.choices = {0}; // save and run
    window->actFileRun->trigger();
    EXPECT_EQ(zak.WaitForArguments(), (QStringList{quest}));
    EXPECT_FALSE(ActiveDocument->GetModified());
    EXPECT_EQ(fileText(), QByteArray("pln changed\r\n:start\r\nend\r\n"));
    EXPECT_FALSE(settings().ValueExists("Options", "SaveBeforeRun"));
    EXPECT_EQ(prompts.questions.size(), 3);

    // "Always save" in the settings: saved, never asked.
    writeSetting("Options", "SaveBeforeRun", "1");
    currentEditor()->SynEditor->insertAtCaret("; more\r\n");
    window->actFileRunDebug->trigger();
    EXPECT_EQ(zak.WaitForArguments(), (QStringList{"-d", quest}));
    EXPECT_EQ(prompts.questions.size(), 3);
    EXPECT_TRUE(fileText().contains("; more\r\n"));
}

// The interpreter reads every file of the quest from disk: the open ones with
// unsaved changes (the file to run, the project's files, the files an include
// line names, as the editor holds it) are listed in one question, and nothing
// is saved unless the answer says so. It starts in the quest's folder.
TEST_F(RunCommands, UnsavedQuestFilesAreListedInOneQuestion)
{
    start();
    const StandInInterpreter zak(binDir.path());
    fConfig->eZAK->setText(zak.Program());
    const QString part = openQuest(QStringLiteral("game/part.qst"));
    const QString included = openQuest(QStringLiteral("game/media/inc.qst"));
    const QString other = openQuest(QStringLiteral("other.qst"));
    const QString main = openQuest(QStringLiteral("game/main.qst"));
    fSetProjectFile->ProjectMainFile->setText(main);
    fSetProjectFile->LB->addItem(main);
    fSetProjectFile->LB->addItem(part);
    const auto editorOf = [](const QString& path) -> TSynEditControl* {
        for (int i = 0; i < DocumentFactory->GetCount(); ++i)
            if (const auto doc = std::dynamic_pointer_cast<TEditor>(DocumentFactory->GetDocument(i)))
                if (doc->FilePath == path && doc->Window)
                    return doc->Window->SynEditor;
        return nullptr;
    };
    const auto onDisk = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    };
    const auto modified = [](const QString& path) {
        for (int i = 0; i < DocumentFactory->GetCount(); ++i)
            if (const auto doc = DocumentFactory->GetDocument(i); doc->GetFileName() == path)
                return doc->GetModified();
        return false;
    };
    // The include line is typed, not saved: the editor's text names the file.
    editorOf(main)->insertAtCaret("%include media\\inc.qst ; the shop\r\n");
    for (const QString& path : {part, included, other})
        editorOf(path)->insertAtCaret("pln edited\r\n");
    const QString question = QString::fromStdString(LangText(1800)) + QStringLiteral("\n\n") + main
                           + QLatin1Char('\n') + part + QLatin1Char('\n') + included;

    // The saved versions: run as they are on disk, nothing written.
    prompts.choices = {1};
    window->actFileRun->trigger();
    EXPECT_EQ(zak.WaitForArguments(), QStringList{main});
    EXPECT_EQ(zak.StartFolder(), QFileInfo(QFileInfo(main).path()).canonicalFilePath());
    EXPECT_EQ(prompts.questions, QStringList{question});
    for (const QString& path : {main, part, included, other}) {
        EXPECT_EQ(onDisk(path), QByteArray(":start\r\nend\r\n")) << path.toStdString();
        EXPECT_TRUE(modified(path)) << path.toStdString();
    }

    // Cancel: nothing runs, nothing is written.
    prompts.choices = {2};
    window->actFileRun->trigger();
    EXPECT_FALSE(zak.RanWithin(300));
    EXPECT_EQ(onDisk(part), QByteArray(":start\r\nend\r\n"));

    // Save all and run: the quest's files are saved, the other file is not.
    prompts.choices = {0};
    window->actFileRun->trigger();
    EXPECT_EQ(zak.WaitForArguments(), QStringList{main});
    EXPECT_EQ(prompts.questions.size(), 3);
    EXPECT_EQ(onDisk(main), QByteArray("%include media\\inc.qst ; the shop\r\n:start\r\nend\r\n"));
    for (const QString& path : {part, included})
        EXPECT_EQ(onDisk(path), QByteArray("pln edited\r\n:start\r\nend\r\n")) << path.toStdString();
    EXPECT_TRUE(modified(other));
    EXPECT_EQ(onDisk(other), QByteArray(":start\r\nend\r\n"));

    // Nothing unsaved: no question.
    window->actFileRun->trigger();
    EXPECT_EQ(zak.WaitForArguments(), QStringList{main});
    EXPECT_EQ(prompts.questions.size(), 3);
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

TEST_F(RunCommands, FailureIsAnErrorWithThePathAndTheReason)
{
    start();
    RecordingOpener refusing(false);
    const QString quest = openQuest(QStringLiteral("a.qst"));
    fConfig->eZAK->clear();
    TInfoRecorder boxes;
    IUserPrompts* scripted = SetUserPrompts(&boxes);
    const TRunResult result = RunQuest(QString());
    SetUserPrompts(scripted);
    EXPECT_EQ(result, TRunResult::OpenFailed);
    EXPECT_EQ(boxes.shown,
              (QStringList{"error", QString::fromStdString(FormatText(LangText(1060), quest.toStdString()) + "\n\n"
                                                           + LangText(1062))}));
}

TEST_F(RunCommands, UntitledDocumentRunsOnceSaved)
{
    start();
    const StandInInterpreter zak(binDir.path());
    fConfig->eZAK->setText(zak.Program());
    EXPECT_FALSE(window->actFileRun->isEnabled());
    window->actFileNew->trigger();
    focusCurrent();
    EXPECT_TRUE(window->actFileRun->isEnabled());
    EXPECT_TRUE(window->actFileRunDebug->isEnabled());

    // Cancelled in the save dialog: nothing runs.
    prompts.answers = {TAskAnswer::Yes};
    EXPECT_EQ(RunQuest(QString()), TRunResult::NotRun);
    EXPECT_TRUE(ActiveDocument->GetFileName().isEmpty());

    const QString saved = docsDir.path() + QStringLiteral("/saved.qst");
    prompts.answers = {TAskAnswer::Yes};
    prompts.savePaths.push_back(saved);
    window->actFileRun->trigger();
    EXPECT_EQ(zak.WaitForArguments(), (QStringList{saved}));
    EXPECT_EQ(ActiveDocument->GetFileName(), saved);
    EXPECT_TRUE(QFile::exists(saved));
}

// After a close, Run takes the document that is active now, never the closed one.
TEST_F(RunCommands, RunNeverRunsAClosedFile)
{
    start();
    const StandInInterpreter zak(binDir.path());
    fConfig->eZAK->setText(zak.Program());
    const QString a = openQuest(QStringLiteral("a.qst"));
    openQuest(QStringLiteral("b.qst"));
    CommandsDataModule->actFileClose->trigger();
    idle();
    window->actFileRun->trigger();
    EXPECT_EQ(zak.WaitForArguments(), (QStringList{a}));
    CommandsDataModule->actFileClose->trigger();
    idle();
    EXPECT_FALSE(window->actFileRun->isEnabled());
    EXPECT_EQ(RunQuest(QString()), TRunResult::NotRun);
    EXPECT_FALSE(zak.RanWithin(300));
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
