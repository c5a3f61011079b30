// The Play pane on real widgets: a choice and Back, a live edit replayed (and
// a lost choice), a breakpoint hit and a step with the editor's margin marks,
// a variable edited while stopped, clicking played text, the random test's
// marks against "zaktool play --random", and walkthroughs.
#include "player/frmPlayPane.h"
#include "player/uPlayMarks.h"

#include "documents/uSynEditControl.h"

#include "../support/RunTool.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// One quest file on disk, open in an editor, played by a pane.
struct TPaneFixture : ::testing::Test {
    // The folder is named per process, so parallel test runs do not share files. TearDown removes
    // it.
    fs::path Folder = fs::temp_directory_path() / ("zakpane_" + std::to_string(::getpid()));
    QString Path;
    std::unique_ptr<TSynEditControl> Editor;
    std::unique_ptr<TPlayPane> Pane;
    // Each ShowSource call from the pane is recorded as (path, line, column). Problems and
    // NeverReached keep only the last value the pane passed.
    std::vector<std::tuple<QString, int, int>> Shown;
    std::vector<TPlayProblem> Problems;
    QStringList NeverReached;

    // Writes the text to disk, which the command-line tool reads in the random and walkthrough
    // tests. It also loads the text into a new editor and builds a new pane around it. A second
    // call replaces both.
    void open(const std::string& text)
    {
        fs::create_directories(Folder);
        const fs::path file = Folder / "_quest.qst";
        std::ofstream(file, std::ios::binary) << text;
        Path = QString::fromStdString(file.string());
        Editor = std::make_unique<TSynEditControl>();
        Editor->setText(QString::fromStdString(text));
        TPlayHost host;
        // The editor's text is read at each call, so a later setText is what the pane plays next.
        host.QuestTexts = [this] { return std::vector<TPlayQuestText>{{Path, Editor->text(), true}}; };
        host.Editors = [this] { return std::vector<TPlayEditor>{{Editor.get(), Path}}; };
        host.ActiveEditor = [this] { return TPlayEditor{Editor.get(), Path}; };
        host.ShowSource = [this](const QString& p, int line, int column) { Shown.emplace_back(p, line, column); };
        host.ShowProblems = [this](const std::vector<TPlayProblem>& p) { Problems = p; };
        host.MarkNeverReached = [this](const QStringList& l) { NeverReached = l; };
        Pane = std::make_unique<TPlayPane>(std::move(host));
        // Play, choices and the random test finish before they return. One test turns this off to
        // see the work move to a worker.
        Pane->setSynchronous(true);
        // The live-edit tests depend on the pane following Editor from here on.
        Pane->FollowEditors();
    }
    void TearDown() override
    {
        // The pane goes first, since its host callbacks reach Editor and the fixture's lists.
        Pane.reset();
        Editor.reset();
        fs::remove_all(Folder);
    }
    // markersAtLine returns a bit mask in which marker n is bit 1 << n.
    bool marked(int line, int marker) const { return (Editor->markersAtLine(line) & (1 << marker)) != 0; }
    QString text() const { return Pane->ShownText().trimmed(); }
};

// Lines: 0 :start  1 pln Hall  2 btn cellar, Down  3 btn attic, Up  4 end
// 5 :cellar  6 x = 1  7 pln Cellar #x$  8 btn start, Back up  9 end  10 :attic  11 pln Attic  12 end
const char* kQuest = ":start\npln Hall\nbtn cellar, Down\nbtn attic, Up\nend\n"
                     ":cellar\nx = 1\npln Cellar #x$\nbtn start, Back up\nend\n:attic\npln Attic\nend\n";

// Button 0 is "Down", which leads to the cellar. There x = 1 runs, so the pln shows "Cellar 1".
// Back removes that choice, so Choices empties and Back is disabled again. The attic has no
// buttons, so the status reads "The end".
TEST_F(TPaneFixture, AChoiceAndBack)
{
    open(kQuest);
    Pane->Play();
    ASSERT_TRUE(Pane->Playing());
    EXPECT_EQ(text(), "Hall");
    EXPECT_EQ(Pane->ButtonCaptions(), (QStringList{"1. Down", "2. Up"}));
    ASSERT_TRUE(Pane->ClickButton(0));
    EXPECT_EQ(text(), "Cellar 1");
    EXPECT_EQ(Pane->ButtonCaptions(), QStringList{"1. Back up"});
    ASSERT_TRUE(Pane->actBack->isEnabled());
    Pane->actBack->trigger();
    EXPECT_EQ(text(), "Hall");
    EXPECT_TRUE(Pane->Choices().empty());
    EXPECT_FALSE(Pane->actBack->isEnabled());
    ASSERT_TRUE(Pane->ClickButton(1));
    EXPECT_EQ(text(), "Attic");
    EXPECT_EQ(Pane->Status(), "The end");
    Pane->actRestart->trigger();
    EXPECT_EQ(text(), "Hall");
}

// After the edit, "Down" is the second button, yet the single choice still leads to the cellar.
// The replay follows the caption, not the button's place.
TEST_F(TPaneFixture, ALiveEditIsReplayedAndALostChoiceIsNamed)
{
    open(kQuest);
    Pane->Play();
    ASSERT_TRUE(Pane->ClickButton(0));
    // A button added before "Down" and the cellar's text changed: the play follows.
    Editor->setText(QString(kQuest).replace("btn cellar, Down", "btn attic, Look up\nbtn cellar, Down")
                        .replace("pln Cellar", "pln Damp cellar"));
    // The replay after an edit is not done when setText returns, so the test waits for it.
    EXPECT_TRUE(QTest::qWaitFor([this] { return text() == "Damp cellar 1"; }, 3000)) << text().toStdString();
    EXPECT_EQ(Pane->Choices().size(), 1u);
    // The choice renamed: the play stops before it and says which.
    Editor->setText(QString(kQuest).replace("btn cellar, Down", "btn cellar, Descend"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return text() == "Hall"; }, 3000)) << text().toStdString();
    EXPECT_TRUE(Pane->Status().contains("\"Down\"")) << Pane->Status().toStdString();
    EXPECT_TRUE(Pane->Choices().empty());
    // The next edit plays again without loss: the message goes.
    Editor->setText(QString(kQuest).replace("pln Hall", "pln Great hall"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return text() == "Great hall"; }, 3000)) << text().toStdString();
    EXPECT_FALSE(Pane->Status().contains("\"Down\"")) << Pane->Status().toStdString();
}

TEST_F(TPaneFixture, ABreakpointIsHitAndAStepShowsTheNextLine)
{
    open(kQuest);
    Pane->ToggleBreakpoint(Path, 6);
    EXPECT_TRUE(marked(6, kPlayBreakpointMarker));
    Pane->Play();
    ASSERT_TRUE(Pane->ClickButton(0));
    EXPECT_EQ(Pane->Player()->State().Stop, TPlayStop::Break);
    EXPECT_TRUE(Pane->Status().contains("line 7")) << Pane->Status().toStdString();
    EXPECT_TRUE(marked(6, kPlayCurrentMarker));
    ASSERT_FALSE(Shown.empty());
    EXPECT_EQ(std::get<1>(Shown.back()), 6);
    Pane->actStepOver->trigger();
    EXPECT_EQ(Pane->Player()->State().StopPos.Line, 7);
    EXPECT_TRUE(marked(7, kPlayCurrentMarker));
    EXPECT_FALSE(marked(6, kPlayCurrentMarker));
    EXPECT_EQ(std::get<1>(Shown.back()), 7);
    Pane->actPlay->trigger(); // continue
    EXPECT_EQ(text(), "Cellar 1");
    EXPECT_FALSE(marked(7, kPlayCurrentMarker));
    EXPECT_TRUE(marked(5, kPlayCurrentMarker)) << "at a choice the location being played is marked";
    // A click in the play margin takes the breakpoint away again.
    emit Editor->marginClicked(kPlayMargin, 6, Qt::NoModifier);
    EXPECT_FALSE(marked(6, kPlayBreakpointMarker));
    EXPECT_TRUE(Pane->Breakpoints().isEmpty());
}

TEST_F(TPaneFixture, AVariableEditedWhileStoppedIsPlayedOn)
{
    open(kQuest);
    Pane->ToggleBreakpoint(Path, 7);
    Pane->Play();
    ASSERT_TRUE(Pane->ClickButton(0));
    ASSERT_EQ(Pane->Player()->State().Stop, TPlayStop::Break);
    QTableWidget* table = Pane->VariablesTable();
    Pane->VariablesFilter()->setText("x");
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 0)->text(), "x");
    EXPECT_TRUE(table->item(0, 0)->data(Qt::UserRole + 1).toBool()) << "set since the last stop";
    EXPECT_EQ(table->item(0, 2)->text(), "number");
    table->item(0, 1)->setText("41");
    ASSERT_TRUE(QTest::qWaitFor([this] { return Pane->Player()->State().Vars.at("x") == TPlayValue::Num(41); }, 3000));
    EXPECT_EQ(table->item(0, 1)->text(), "41");
    Pane->actPlay->trigger();
    EXPECT_EQ(text(), "Cellar 41");
    // Not stopped: the values cannot be edited.
    EXPECT_FALSE(Pane->EditVariable("x", "3"));
    EXPECT_FALSE(table->item(0, 1)->flags() & Qt::ItemIsEditable);
}

TEST_F(TPaneFixture, ClickingPlayedTextShowsItsStatement)
{
    open(":start\npln First line\n\npln   Second line\nend\n");
    Pane->Play();
    const int second = Pane->ShownText().indexOf("Second");
    ASSERT_GE(second, 0);
    ASSERT_TRUE(Pane->ShowSourceOfText(second + 2));
    EXPECT_EQ(Shown.back(), std::make_tuple(QFileInfo(Path).absoluteFilePath(), 3, 1));
    ASSERT_TRUE(Pane->ShowSourceOfText(1));
    EXPECT_EQ(std::get<1>(Shown.back()), 1);
}

TEST_F(TPaneFixture, RandomTestMarksWhatWasNeverRunLikeZaktool)
{
    // "vault" is reached by no button; "frob" is an unknown statement.
    open(":start\npln Hall\nfrob\nbtn cellar, Down\nend\n:cellar\npln Cellar\nbtn start, Up\nend\n:vault\npln Gold\nend\n");
    Pane->RandomTest(30, 20, 4);
    EXPECT_EQ(Pane->RandomReport().RunsDone, 30);
    EXPECT_EQ(Pane->NeverReached(), QStringList{"vault"});
    EXPECT_EQ(NeverReached, QStringList{"vault"});
    EXPECT_EQ(Pane->NeverRunLines().value(QFileInfo(Path).absoluteFilePath()), (QList<int>{10, 11}));
    EXPECT_TRUE(marked(10, kPlayNeverRunMarker));
    EXPECT_TRUE(marked(11, kPlayNeverRunMarker));
    EXPECT_FALSE(marked(6, kPlayNeverRunMarker));
    ASSERT_EQ(Problems.size(), 1u);
    EXPECT_EQ(Problems[0].Line, 2);
    EXPECT_TRUE(Problems[0].Message.contains("frob"));
    EXPECT_TRUE(Pane->Status().contains(
        QStringLiteral("30 walks, 1 warning, 1 location never reached, 2 lines never run")))
        << Pane->Status().toStdString();
    const zaktest::RunResult tool = zaktest::runTool(
        {"play", "--random", "30", "--steps", "20", "--seed", "4", QFileInfo(Path).absoluteFilePath().toStdString()});
    EXPECT_EQ(tool.out, Pane->RandomReport().Text);
}

// Down and then "Back up" leave play at Hall with two choices, which the tool's --check accepts
// with exit code 0. After the cellar's text changes, the replay halts after the first choice, with
// "Vault 1" shown and both texts in the status. A file that does not exist makes the replay fail
// with "cannot be read".
TEST_F(TPaneFixture, AWalkthroughIsSavedCheckedAndReplayedToItsFirstDifference)
{
    open(kQuest);
    Pane->Play();
    ASSERT_TRUE(Pane->ClickButton(0));
    ASSERT_TRUE(Pane->ClickButton(0));
    const QString walk = QString::fromStdString((Folder / "quest.walk").string());
    ASSERT_TRUE(Pane->SaveWalkthrough(walk));
    const zaktest::RunResult check = zaktest::runTool({"play", "--check", walk.toStdString(), Path.toStdString()});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_TRUE(Pane->ReplayWalkthrough(walk));
    EXPECT_EQ(Pane->Choices().size(), 2u);
    EXPECT_EQ(text(), "Hall");
    // The cellar's text changed: the replay stops at the cellar and shows both.
    Editor->setText(QString(kQuest).replace("pln Cellar", "pln Vault"));
    EXPECT_FALSE(Pane->ReplayWalkthrough(walk));
    EXPECT_EQ(text(), "Vault 1");
    EXPECT_TRUE(Pane->Status().contains("expected: | Cellar 1")) << Pane->Status().toStdString();
    EXPECT_TRUE(Pane->Status().contains("actual:   | Vault 1")) << Pane->Status().toStdString();
    EXPECT_FALSE(Pane->ReplayWalkthrough(QString::fromStdString((Folder / "missing.walk").string())));
    EXPECT_TRUE(Pane->Status().contains("cannot be read"));
}

TEST_F(TPaneFixture, InputAnykeyAndPlayingFromTheCaret)
{
    open(":start\npln Name?\ninput n\npln Hi #n$\nanykey k\npln key #k$\nend\n:other\npln Other #count_other$\nend\n");
    Pane->Play();
    EXPECT_EQ(Pane->Player()->State().Stop, TPlayStop::Input);
    ASSERT_TRUE(Pane->Answer("Ann"));
    EXPECT_EQ(Pane->Player()->State().Stop, TPlayStop::Anykey);
    ASSERT_TRUE(Pane->PressKey('Q'));
    EXPECT_EQ(text(), "Name?\nHi Ann\nkey 81");
    Editor->setCursorPosition(8, 2);
    Pane->actPlayHere->trigger();
    EXPECT_EQ(text(), "Other 1");
    Pane->actStop->trigger();
    EXPECT_FALSE(Pane->Playing());
}

} // namespace

namespace {

// A 60000 ms pause stops play with the Pause state until the text is clicked. The click runs on to
// "b" and the button. Ending the pause is recorded as a choice with code "c", so Back returns to
// "a".
TEST_F(TPaneFixture, APauseRunsItsTimeAndAClickOnTheTextEndsIt)
{
    open(":start\npln a\npause 60000\npln b\nbtn start, Again\nend\n");
    Pane->Play();
    EXPECT_EQ(Pane->Player()->State().Stop, TPlayStop::Pause);
    EXPECT_EQ(Pane->Status(), "Pause");
    EXPECT_EQ(text(), "a");
    auto* browser = Pane->findChild<QTextBrowser*>("PlayText");
    ASSERT_NE(browser, nullptr);
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(text(), "a\nb");
    ASSERT_EQ(Pane->Choices().size(), 1u);
    EXPECT_EQ(Pane->Choices()[0].Code, "c");
    Pane->Back();
    EXPECT_EQ(text(), "a");

    // A second open replaces editor and pane. The 30 ms pause ends by itself, so the test waits
    // for "b" without a click.
    open(":start\npln a\npause 30\npln b\nend\n");
    Pane->Play();
    EXPECT_EQ(text(), "a");
    EXPECT_TRUE(QTest::qWaitFor([this] { return text() == "a\nb"; }, 3000)) << text().toStdString();
}

TEST_F(TPaneFixture, PlaysAndTheRandomTestRunBesideTheWindowAndTheTestCanBeCancelled)
{
    open(kQuest);
    // With the pane asynchronous, loading and starting run on a worker. ClickButton is refused
    // while Busy is set.
    Pane->setSynchronous(false);
    Pane->Play();
    EXPECT_TRUE(Pane->Busy()) << "loaded and started on a worker";
    EXPECT_FALSE(Pane->ClickButton(0));
    ASSERT_TRUE(QTest::qWaitFor([this] { return Pane->Playing() && !Pane->Busy(); }, 5000));
    EXPECT_EQ(text(), "Hall");
    QSignalSpy finished(Pane.get(), &TPlayPane::randomTestFinished);
    Pane->RandomTest(200, 100, 0);
    auto* progress = Pane->findChild<QProgressDialog*>();
    ASSERT_NE(progress, nullptr) << "the walks run on a worker while the dialog shows";
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(Pane->RandomReport().RunsDone, 200);
    EXPECT_FALSE(Pane->RandomReport().Cancelled);
    EXPECT_TRUE(QTest::qWaitFor([this] { return Pane->findChild<QProgressDialog*>() == nullptr; }, 3000));

    // A run count far too large to finish in the wait time. The progress dialog's only button
    // cancels it, and the report then shows Cancelled with fewer runs done.
    Pane->RandomTest(10000000, 100, 0);
    progress = Pane->findChild<QProgressDialog*>();
    ASSERT_NE(progress, nullptr);
    auto* cancel = progress->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(Pane->RandomReport().Cancelled);
    EXPECT_LT(Pane->RandomReport().RunsDone, 10000000);
}

} // namespace
