// Starting the interpreter: a real stand-in program records what it was given.
#include "../core/CoreTestSupport.h"
#include "RunQuestTestSupport.h"
#include "ShellTestSupport.h"

#include "projects/uSetProjectFile.h"
#include "shell/uConfig.h"
#include "shell/uRunQuest.h"
#include "shell/uRunQuestUi.h"
#include "shell/uRunOutput.h"
#include "core/uDesktopOpen.h"
#include "shell/frmMain.h"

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
#include <QDockWidget>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QUrl>

namespace {

// Records what reaches the desktop's opener instead of opening it.
class RecordingOpener {
public:
    // Installs a recording opener and keeps the one it replaces; each URL asked for is appended to
    // urls, and the constructor's answer is returned to the caller.
    explicit RecordingOpener(bool answer = true)
    {
        m_previous = SetDesktopOpener([this, answer](const QUrl& url) {
            urls << url;
            return answer;
        });
    }
    // Puts the replaced opener back, so later tests see it again.
    ~RecordingOpener() { SetDesktopOpener(std::move(m_previous)); }

    QList<QUrl> urls;

private:
    TDesktopOpener m_previous;
};

// Creates missing parent folders first, so nested paths such as "my quests/a b.qst" work. It then
// writes a two-line quest with CRLF endings and returns the path for chaining.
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
    // Entries come in pairs, so two boxes give four entries.
    QStringList shown; // kind, text, kind, text, ...

    // Every question is answered Cancel.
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

// The interpreter path is padded with blanks to show it is trimmed before starting. The "<target>"
// placeholder becomes the full path. The opener must stay unused because the interpreter is
// started directly.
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

// Without an interpreter nothing runs and nothing goes to the desktop's opener
// (it would open, or run, whatever the target is); the message says why.
TEST(StartQuest, NoOrMissingInterpreterRunsNothingAndSaysWhy)
{
    QTemporaryDir dir;
    RecordingOpener opener;
    const QString target = writeQuest(dir.path() + QStringLiteral("/my quests/a b.qst"));
    struct Case {
        QString interpreter;
        TRunResult expected;
    };
    // An empty or blank path means no interpreter. A path that does not exist, or the temporary
    // folder itself (a folder, not a file), means not found.
    for (const Case& c : {Case{QString(), TRunResult::NoInterpreter}, Case{QStringLiteral("   "), TRunResult::NoInterpreter},
                          Case{dir.path() + QStringLiteral("/no-such-zak"), TRunResult::InterpreterNotFound},
                          Case{dir.path(), TRunResult::InterpreterNotFound}}) {
        SCOPED_TRACE(c.interpreter.toStdString());
        // Only the interpreter differs between cases; the third field stays empty.
        TRunRequest request{c.interpreter, QStringLiteral("-d"), QString(), target};
        TRunFailure failure;
        EXPECT_EQ(StartQuest(request, &failure), c.expected);
        // For not found the message names the path; for no interpreter it names the options
        // dialog's title, the place where a path is set.
        const QString text = RunFailureText(c.expected, failure);
        if (c.expected == TRunResult::InterpreterNotFound) {
            EXPECT_EQ(failure.Path, c.interpreter);
            EXPECT_TRUE(text.contains(c.interpreter)) << text.toStdString();
        } else {
            // It points to where an interpreter is set.
            EXPECT_TRUE(text.contains(DialogTitleOf(QString::fromStdString(LangTextOr(323, "Settings")))))
                << text.toStdString();
        }
    }
    EXPECT_TRUE(opener.urls.isEmpty());
}

TEST(StartQuest, FailuresGiveTheirMessages)
{
    QTemporaryDir dir;
    const QString target = writeQuest(dir.path() + QStringLiteral("/a.qst"));
    // A file that is there but cannot be run.
    QFile notAProgram(dir.path() + QStringLiteral("/zak"));
    ASSERT_TRUE(notAProgram.open(QIODevice::WriteOnly));
    notAProgram.write("not a program");
    notAProgram.close();
    // Owner read and write only, with no execute bit, so the file is found but starting it fails.
    notAProgram.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    RecordingOpener opener;
    TRunRequest request{notAProgram.fileName(), QString(), QString(), target};
    TRunFailure failure;
    EXPECT_EQ(StartQuest(request, &failure), TRunResult::StartFailed);
    EXPECT_TRUE(opener.urls.isEmpty());
    EXPECT_EQ(failure.Path, notAProgram.fileName());
    // The message names the path and ends with the Reason text.
    EXPECT_FALSE(failure.Reason.isEmpty());
    const QString text = RunFailureText(TRunResult::StartFailed, failure);
    EXPECT_TRUE(text.contains(notAProgram.fileName())) << text.toStdString();
    EXPECT_TRUE(text.endsWith(failure.Reason));
    // Only failures have a message: Started and NotRun give empty text.
    EXPECT_TRUE(RunFailureText(TRunResult::Started, failure).isEmpty());
    EXPECT_TRUE(RunFailureText(TRunResult::NotRun, failure).isEmpty());
}

TEST(RunOutput, CommandLineShowsEachArgumentAsTyped)
{
    // Plain arguments appear bare. Arguments with a blank, with a quote, or empty are wrapped in
    // single quotes, with an inner ' written as '\'' the way a POSIX shell reads it. Example:
    // "it's here" becomes 'it'\''s here'.
    EXPECT_EQ(DisplayCommandLine(QStringLiteral("/usr/bin/zak"), {QStringLiteral("-d"), QStringLiteral("/q/a.qst")}),
              QStringLiteral("/usr/bin/zak -d /q/a.qst"));
    EXPECT_EQ(DisplayCommandLine(QStringLiteral("/my bin/zak"), {QStringLiteral("it's here"), QString()}),
              QStringLiteral("'/my bin/zak' 'it'\\''s here' ''"));
}

TEST(StartQuest, BlankFileNameRunsNothing)
{
    QTemporaryDir dir;
    const StandInInterpreter zak(dir.path());
    RecordingOpener opener;
    // A target of blanks only counts as no file: the result is NotRun, and the interpreter must
    // not start during the wait.
    TRunRequest request{zak.Program(), QStringLiteral("-d"), QString(), QStringLiteral("  ")};
    EXPECT_EQ(StartQuest(request), TRunResult::NotRun);
    EXPECT_FALSE(zak.RanWithin(300));
    EXPECT_TRUE(opener.urls.isEmpty());
}

// ---------------------------------------------------------------------------
// Run and Run Debug in the main window

class RunCommands : public WorkbookFixture {
protected:
    // Keeps the interpreter in its own folder, apart from docsDir where the quests are written.
    QTemporaryDir binDir;

    // Opens a named quest and gives it the focus.
    QString openQuest(const QString& relative)
    {
        const QString path = writeQuest(docsDir.path() + QLatin1Char('/') + relative);
        window->OpenDocumentFile(path);
        // Makes the newly opened document the active one, which is the document Run acts on.
        focusCurrent();
        return path;
    }
};

// Run reads the dialog's fields as they are at that moment, not the stored settings. After Cancel
// the stored ZAK is still empty, yet both commands start the path in the field.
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
    // Keys is stored trimmed, with its inner blanks kept.
    EXPECT_EQ(settings().ReadString("Options", "Keys", "<none>"), "-x  -y");
    EXPECT_EQ(settings().ReadString("Options", "ZAK", "<none>"), "");
    // The path is set again and the dialog left with Cancel: nothing stored.
    fConfig->eZAK->setText(zak.Program());
    fConfig->bCancel->click();
    EXPECT_EQ(settings().ReadString("Options", "ZAK", "<none>"), "");

    window->actFileRunDebug->trigger();
    // Run Debug passes the edited options split into words; Run passes only the file.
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
    // The insert marks the document modified, so Run must ask before starting.
    currentEditor()->SynEditor->insertAtCaret("pln changed\r\n");
    fConfig->eZAK->setText(zak.Program());
    const QString question = QString::fromStdString(LangText(1800)) + QStringLiteral("\n\n") + quest;

    // No choice is queued, so the question box closes, which counts as Cancel: nothing runs and
    // nothing is written.
    window->actFileRun->trigger(); // the box closed: Cancel
    EXPECT_EQ(prompts.questions, QStringList{question});
    EXPECT_FALSE(zak.RanWithin(300));
    EXPECT_TRUE(ActiveDocument->GetModified());
    EXPECT_EQ(fileText(), QByteArray(":start\r\nend\r\n"));

    // Choice 1 runs the file as it is on disk and leaves the editor modified.
    prompts.choices = {1}; // run the saved version
    window->actFileRun->trigger();
    EXPECT_EQ(zak.WaitForArguments(), (QStringList{quest}));
    EXPECT_TRUE(ActiveDocument->GetModified());
    EXPECT_EQ(fileText(), QByteArray(":start\r\nend\r\n"));

    // Choice 0 saves first; each of the three triggers asked once, giving three questions.
    prompts.choices = {0}; // save and run
    window->actFileRun->trigger();
    EXPECT_EQ(zak.WaitForArguments(), (QStringList{quest}));
    EXPECT_FALSE(ActiveDocument->GetModified());
    EXPECT_EQ(fileText(), QByteArray("pln changed\r\n:start\r\nend\r\n"));
    // Answering "save and run" does not turn the SaveBeforeRun setting on.
    EXPECT_FALSE(settings().ValueExists("Options", "SaveBeforeRun"));
    EXPECT_EQ(prompts.questions.size(), 3);

    // "Always save" in the settings: saved, never asked.
    writeSetting("Options", "SaveBeforeRun", "1");
    currentEditor()->SynEditor->insertAtCaret("; more\r\n");
    // With SaveBeforeRun set to "1", Run Debug saves the new edit without asking, so the count
    // stays at three and the file holds the edit.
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
    // Four quests under docsDir. main is opened last and becomes the project main file, with main
    // and part in the project list, so it is the target. other.qst belongs to neither.
    const QString part = openQuest(QStringLiteral("game/part.qst"));
    const QString included = openQuest(QStringLiteral("game/media/inc.qst"));
    const QString other = openQuest(QStringLiteral("other.qst"));
    const QString main = openQuest(QStringLiteral("game/main.qst"));
    fSetProjectFile->ProjectMainFile->setText(main);
    fSetProjectFile->LB->addItem(main);
    fSetProjectFile->LB->addItem(part);
    // Finds the editor control for a path; only TEditor documents with an open window count.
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
    // Reports false when no open document has that name.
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
    // The expected list runs: the target first, then the project files not yet listed (part, with
    // main not repeated), then the included files, one per line after the question text. other.qst
    // is edited but absent.
    const QString question = QString::fromStdString(LangText(1800)) + QStringLiteral("\n\n") + main
                           + QLatin1Char('\n') + part + QLatin1Char('\n') + included;

    // The saved versions: run as they are on disk, nothing written.
    prompts.choices = {1};
    window->actFileRun->trigger();
    EXPECT_EQ(zak.WaitForArguments(), QStringList{main});
    // The working folder is compared after canonicalFilePath resolves the temporary path.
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
    // Choice 0 saves main, part and inc.qst, but leaves other.qst modified and unwritten.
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
    // The main file lies outside docsDir, in binDir/elsewhere, and is typed with blanks around it
    // that are trimmed before use.
    const QString main = writeQuest(binDir.path() + QStringLiteral("/elsewhere/main game.qst"));
    const QString active = openQuest(QStringLiteral("other.qst"));

    fSetProjectFile->ProjectMainFile->setText(QStringLiteral(" ") + main + QStringLiteral(" "));
    window->actFileRunDebug->trigger();
    EXPECT_EQ(zak.WaitForArguments(), (QStringList{"-d", main}));

    // Once the file is removed, the active document is run instead.
    QFile::remove(main);
    window->actFileRunDebug->trigger();
    EXPECT_EQ(zak.WaitForArguments(), (QStringList{"-d", active}));
}

TEST_F(RunCommands, NoInterpreterIsAnErrorThatSaysWhereToSetOne)
{
    start();
    RecordingOpener opener;
    openQuest(QStringLiteral("a.qst"));
    fConfig->eZAK->clear();
    TInfoRecorder boxes;
    // SetUserPrompts returns the prompts it replaces. They are put back before any ASSERT can
    // return, so no pointer to the local recorder is left installed.
    IUserPrompts* scripted = SetUserPrompts(&boxes);
    // An empty path field gives NoInterpreter; a path that does not exist gives
    // InterpreterNotFound. Each call shows one error box, four entries in all.
    const TRunResult result = RunQuest(QString(), window->RunOutput);
    fConfig->eZAK->setText(binDir.path() + QStringLiteral("/none/zak"));
    const TRunResult missing = RunQuest(QString(), window->RunOutput);
    SetUserPrompts(scripted);
    EXPECT_EQ(result, TRunResult::NoInterpreter);
    EXPECT_EQ(missing, TRunResult::InterpreterNotFound);
    ASSERT_EQ(boxes.shown.size(), 4);
    EXPECT_EQ(boxes.shown[0], QStringLiteral("error"));
    // The first text equals RunFailureText with an empty failure, since NoInterpreter carries no
    // path.
    EXPECT_EQ(boxes.shown[1], RunFailureText(TRunResult::NoInterpreter, {}));
    EXPECT_TRUE(boxes.shown[3].contains(binDir.path() + QStringLiteral("/none/zak")));
    EXPECT_TRUE(opener.urls.isEmpty()) << "the desktop's opener is never asked";
}

TEST_F(RunCommands, TheOutputDockShowsTheCommandLineWhatTheInterpreterWritesAndItsExitStatus)
{
    start();
    // The script's path contains a blank, so the shown command line quotes it. The script prints
    // its argument to stdout and a line to stderr, then exits with status 3.
    const QString program = binDir.path() + QStringLiteral("/talky zak");
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho \"playing $1\"\necho 'no sound' >&2\nexit 3\n");
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
    }
    const QString quest = openQuest(QStringLiteral("a.qst"));
    fConfig->eZAK->setText(program);
    QSignalSpy done(window->RunOutput, &TRunOutputDock::finished);
    window->actFileRun->trigger();
    // Waits up to ten seconds for the dock's finished signal, whose first argument carries the
    // exit status.
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(done.at(0).at(0).toInt(), 3);
    EXPECT_TRUE(window->RunOutput->Dock()->isVisible());
    const QString shown = window->RunOutput->Text()->toPlainText();
    // The dock text starts with "$ " and the quoted command line, then holds both output streams
    // and an exit status line from language text 3033.
    EXPECT_TRUE(shown.startsWith(QStringLiteral("$ ") + DisplayCommandLine(program, {quest}))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("playing ") + quest)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("no sound"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QString::fromStdString(FormatText(LangTextOr(3033, "Exit status: %s"), "3"))))
        << shown.toStdString();
}

TEST_F(RunCommands, UntitledDocumentRunsOnceSaved)
{
    start();
    const StandInInterpreter zak(binDir.path());
    fConfig->eZAK->setText(zak.Program());
    // With no document open Run is disabled; a new untitled document enables both commands.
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
    // With a path queued, the document is saved there and then run under that name.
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
    // idle lets the close finish, so a.qst is the active document before Run.
    idle();
    window->actFileRun->trigger();
    EXPECT_EQ(zak.WaitForArguments(), (QStringList{a}));
    CommandsDataModule->actFileClose->trigger();
    idle();
    // With no document left, the action is disabled and a direct RunQuest call also gives NotRun.
    EXPECT_FALSE(window->actFileRun->isEnabled());
    EXPECT_EQ(RunQuest(QString()), TRunResult::NotRun);
    EXPECT_FALSE(zak.RanWithin(300));
}

// ---------------------------------------------------------------------------
// The options dialog in the main window

TEST_F(RunCommands, AutosaveTimerStopsAndRestartsWithTheOptions)
{
    start();
    // Intervals are minutes times 60000 milliseconds; the default is ten minutes.
    EXPECT_TRUE(window->AutoSaveTimer->isActive()) << "armed at start with the defaults";
    EXPECT_EQ(window->AutoSaveTimer->interval(), 10 * 60000);

    fConfig->eZAK->setText(QStringLiteral("/opt/zak/zak"));
    fConfig->AutoSaveCheckBox->setChecked(false);
    // OK with autosave unchecked stops the timer and stores AutoSave as "0".
    fConfig->bOK->click();
    EXPECT_FALSE(window->AutoSaveTimer->isActive());
    EXPECT_EQ(settings().ReadString("Options", "AutoSave", ""), "0");

    fConfig->AutoSaveCheckBox->setChecked(true);
    fConfig->UpDown1->setValue(5);
    fConfig->bOK->click();
    EXPECT_TRUE(window->AutoSaveTimer->isActive());
    EXPECT_EQ(window->AutoSaveTimer->interval(), 5 * 60000);
    // A remaining time close to the full five minutes shows the timer was restarted, not only
    // given a new interval.
    EXPECT_GT(window->AutoSaveTimer->remainingTime(), 5 * 60000 - 2000) << "the interval starts afresh";

    // Leaving with Cancel does not touch the timer; the next re-arming (a
    // save-as, an autosave tick) takes the fields as they are.
    fConfig->AutoSaveCheckBox->setChecked(false);
    fConfig->bCancel->click();
    EXPECT_TRUE(window->AutoSaveTimer->isActive());
    // ApplyAutoSaveSettings reads the dialog's fields, still unchecked after the Cancel, and stops
    // the timer.
    ApplyAutoSaveSettings();
    EXPECT_FALSE(window->AutoSaveTimer->isActive());
}

TEST_F(RunCommands, OptionsAreReadAtStartAndTheBrowseButtonFillsThePath)
{
    // Settings written before start are loaded into the dialog and the timer: 20 gives an interval
    // of 20 * 60000 ms.
    writeSetting("Options", "ZAK", "/opt/zak/zak");
    writeSetting("Options", "AutoSaveTime", "20");
    writeSetting("Options", "AutoSave", "1");
    start();
    EXPECT_EQ(fConfig->InterpreterPath(), QStringLiteral("/opt/zak/zak"));
    EXPECT_EQ(window->AutoSaveTimer->interval(), 20 * 60000);

    prompts.openPaths.push_back(binDir.path() + QStringLiteral("/chosen zak"));
    // The browse button takes the next queued open path. The second click finds none queued, which
    // counts as cancelled and leaves the field as it was.
    fConfig->SpeedButton1->click();
    EXPECT_EQ(fConfig->eZAK->text(), binDir.path() + QStringLiteral("/chosen zak"));
    fConfig->SpeedButton1->click(); // cancelled
    EXPECT_EQ(fConfig->eZAK->text(), binDir.path() + QStringLiteral("/chosen zak"));
    // The browse dialog's filter is language text 601.
    EXPECT_EQ(CommandsDataModule->dlgZAKPath.Filter, QString::fromStdString(LangText(601)));
}

TEST_F(RunCommands, ConfigCommandShowsTheOptionsDialog)
{
    start();
    bool shown = false;
    // The trigger returns only after the dialog closes, so the visibility check and the Cancel
    // click are queued to run inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        shown = fConfig->isVisible();
        fConfig->bCancel->click();
    });
    window->actConfig->trigger();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(fConfig->isVisible());
    // The title is language text 323 with its accelerator marker removed.
    EXPECT_EQ(fConfig->windowTitle(), StripAccelerator(QString::fromStdString(LangText(323))));
}

} // namespace
