// The map beside the document editors, offscreen: it is the map of the quest
// workspace the documents share; a click on a node goes to its head line (as
// the text holds it now), the caret's location is highlighted, edits in any
// of the quest's open files reach it after the pause, and a project's files
// form one map.
#include "documents/DocumentTestSupport.h"
#include "documents/uDocumentQuest.h"
#include "documents/uSynEditControl.h"
#include "map/frmQuestMap.h"
#include "map/uQuestMapSync.h"
#include "quest/uQuestIndex.h"

#include <Qsci/qsciscintilla.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace {

const char* kQuest = ":start\n"          // 0
                     "btn hall,Go in\n"  // 1
                     "end\n"             // 2
                     ":hall\n"           // 3
                     "pln A big hall\n"  // 4
                     "goto cellar\n"     // 5
                     "proc nowhere\n"    // 6
                     "\n"                // 7
                     ":cellar\n"         // 8
                     "btn start\n"       // 9
                     "end\n";            // 10

// Lines after the quest, so that the editor can scroll a head to the top.
QString withPadding(const char* quest)
{
    return QString::fromUtf8(quest) + QString(QStringLiteral("pln ...\n")).repeated(80);
}

// The editor reports caret moves when it repaints: wait for the condition.
template <typename Condition>
bool waitFor(Condition condition)
{
    for (int i = 0; i < 300 && !condition(); ++i)
        QTest::qWait(10);
    return condition();
}

int nodeNamed(const TQuestGraph& graph, const std::string& name)
{
    for (size_t i = 0; i < graph.Nodes.size(); ++i)
        if (graph.Nodes[i].Name == name)
            return static_cast<int>(i);
    return -1;
}

class QuestMapSyncTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        EditorServices().QuestFiles = [this] { return projectFiles; };
        openMain(path(QStringLiteral("quest.qst")), withPadding(kQuest).toStdString());
        host.Quest = quest.get();
        host.ActiveEditor = [this]() -> QsciScintilla* { return &editor(); };
        host.EditorOf = [this](const QString& file) -> QsciScintilla* {
            return file == otherPath && otherDoc ? &other() : nullptr;
        };
        host.OpenFile = [this](const QString& file) -> QsciScintilla* {
            opened.append(file);
            return file == otherPath && otherDoc ? &other() : nullptr;
        };
        panel = std::make_unique<TQuestMapPanel>();
        panel->resize(600, 500);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        controller = std::make_unique<TQuestMapController>(panel.get(), host);
    }

    void TearDown() override
    {
        controller.reset();
        panel.reset();
        DocumentTest::TearDown();
    }

    // The active document: a file with this text, opened.
    void openMain(const QString& file, const std::string& text)
    {
        writeBytes(file, text);
        mainDoc = open(file);
        mainDoc->Activate();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor()));
    }
    void openOther(const QString& file, const std::string& text)
    {
        otherPath = file;
        writeBytes(file, text);
        otherDoc = open(file);
        mainDoc->Activate();
    }
    TSynEditControl& editor() { return *synOf(mainDoc); }
    TSynEditControl& other() { return *synOf(otherDoc); }

    void showMap()
    {
        controller->setSynchronous(true);
        controller->setActive(true);
        ASSERT_FALSE(panel->graph().Nodes.empty());
    }

    void clickNode(int node)
    {
        TQuestMapView* view = panel->view();
        view->centreOnNode(node);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->nodeViewPos(node));
    }

    int caretLine(QsciScintilla& e)
    {
        int line = -1, index = -1;
        e.getCursorPosition(&line, &index);
        return line;
    }

    std::shared_ptr<TEditor> mainDoc;
    std::shared_ptr<TEditor> otherDoc;
    QStringList projectFiles;
    QString otherPath;
    QStringList opened;
    TQuestMapHost host;
    std::unique_ptr<TQuestMapPanel> panel;
    std::unique_ptr<TQuestMapController> controller;
};

TEST_F(QuestMapSyncTest, ClickOnANodeGoesToItsHeadLine)
{
    showMap();
    const TQuestGraph& graph = panel->graph();
    clickNode(nodeNamed(graph, "cellar"));
    EXPECT_EQ(caretLine(editor()), 8);
    clickNode(nodeNamed(graph, "hall"));
    EXPECT_EQ(caretLine(editor()), 3);
    // The head near the top, its body below: two lines before it in sight, as after every jump.
    EXPECT_EQ(editor().firstVisibleLine(), 3 - 2);
    // A missing target leads to the reference that names it.
    clickNode(nodeNamed(graph, "nowhere"));
    EXPECT_EQ(caretLine(editor()), 6);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(QuestMapSyncTest, CaretInALocationHighlightsItsNode)
{
    showMap();
    const TQuestGraph& graph = panel->graph();
    editor().setCursorPosition(5, 2);
    EXPECT_TRUE(waitFor([&] { return panel->view()->highlightedNode() == nodeNamed(graph, "hall"); }));
    editor().setCursorPosition(10, 0);
    EXPECT_TRUE(waitFor([&] { return panel->view()->highlightedNode() == nodeNamed(graph, "cellar"); }));
    editor().setCursorPosition(0, 3);
    EXPECT_TRUE(waitFor([&] { return panel->view()->highlightedNode() == nodeNamed(graph, "start"); }));
}

TEST_F(QuestMapSyncTest, ACaretMoveCentresItsNodeWhenItIsOutOfSight)
{
    showMap();
    TQuestMapView* view = panel->view();
    const int hall = nodeNamed(panel->graph(), "hall");
    const int cellar = nodeNamed(panel->graph(), "cellar");
    view->zoomBy(8);
    view->centreOnNode(cellar);
    ASSERT_FALSE(view->viewport()->rect().contains(view->nodeViewPos(hall)));
    editor().setCursorPosition(4, 2);
    ASSERT_TRUE(waitFor([&] { return view->highlightedNode() == hall; }));
    EXPECT_LT((view->nodeViewPos(hall) - view->viewport()->rect().center()).manhattanLength(), 4);

    // A node in sight already: the view stays where it is.
    panel->fitAction()->trigger();
    QTest::qWait(50); // the scroll bars settle
    const QPointF centre = view->mapToScene(view->viewport()->rect().center());
    ASSERT_GT(QLineF(centre, view->mapToScene(view->nodeViewPos(cellar))).length(), 20);
    editor().setCursorPosition(9, 1);
    ASSERT_TRUE(waitFor([&] { return view->highlightedNode() == cellar; }));
    EXPECT_LT(QLineF(view->mapToScene(view->viewport()->rect().center()), centre).length(), 2);
}

TEST_F(QuestMapSyncTest, EditsReachTheMapAfterThePauseOnAWorker)
{
    showMap();
    controller->setSynchronous(false);
    QSignalSpy shown(controller.get(), &TQuestMapController::mapShown);
    editor().append(QStringLiteral(":attic\ngoto hall\n"));
    // Nothing while typing goes on.
    EXPECT_EQ(nodeNamed(panel->graph(), "attic"), -1);
    ASSERT_TRUE(shown.wait(10000));
    const int attic = nodeNamed(panel->graph(), "attic");
    ASSERT_GE(attic, 0);
    EXPECT_EQ(panel->view()->nodeCount(), static_cast<int>(panel->graph().Nodes.size()));
    EXPECT_TRUE(panel->graph().Nodes[static_cast<size_t>(attic)].Unreferenced);

    // Edits that leave the picture as it was only move the head lines.
    editor().insertAt(QStringLiteral("; a note\n"), 0, 0);
    ASSERT_TRUE(shown.wait(10000));
    clickNode(nodeNamed(panel->graph(), "cellar"));
    EXPECT_EQ(caretLine(editor()), 9);
}

// A map made while the text changed again is dropped: the next one shown is
// that of the text as it is now.
TEST_F(QuestMapSyncTest, AMapOlderThanTheTextIsDroppedForTheNewerOne)
{
    showMap();
    controller->setSynchronous(false);
    QSignalSpy shown(controller.get(), &TQuestMapController::mapShown);
    editor().append(QStringLiteral(":attic\n"));
    controller->refresh(); // on the worker; its result arrives through the event loop
    ASSERT_TRUE(controller->busy());
    editor().append(QStringLiteral(":roof\n"));
    controller->refresh(); // waits for the first
    ASSERT_TRUE(shown.wait(10000));
    EXPECT_GE(nodeNamed(panel->graph(), "roof"), 0) << "the first map shown is the newer one";
    EXPECT_FALSE(shown.wait(TQuestMapController::kPauseMs * 2));
    EXPECT_EQ(shown.count(), 1);
}

// Typed text: a new location, then a link to it typed into another one.
TEST_F(QuestMapSyncTest, TypedLocationsAndLinksReachTheMap)
{
    showMap();
    controller->setSynchronous(false);
    QSignalSpy shown(controller.get(), &TQuestMapController::mapShown);
    editor().setFocus();
    editor().setCursorPosition(11, 0);
    QTest::keyClicks(&editor(), ":attic");
    QTest::keyClick(&editor(), Qt::Key_Return);
    ASSERT_TRUE(shown.wait(10000));
    int attic = nodeNamed(panel->graph(), "attic");
    ASSERT_GE(attic, 0);
    EXPECT_TRUE(panel->graph().Nodes[static_cast<size_t>(attic)].Unreferenced);

    editor().setCursorPosition(2, 0); // in the start location
    QTest::keyClicks(&editor(), "goto attic");
    QTest::keyClick(&editor(), Qt::Key_Escape); // the document offers completion after "goto "
    QTest::keyClick(&editor(), Qt::Key_Return);
    // The space after "goto" brings the quest up to date for completion: a
    // map of "goto " may come first; the typed link follows after the pause.
    ASSERT_TRUE(shown.wait(10000));
    while (shown.wait(TQuestMapController::kPauseMs * 3)) {
    }
    attic = nodeNamed(panel->graph(), "attic");
    ASSERT_GE(attic, 0);
    EXPECT_FALSE(panel->graph().Nodes[static_cast<size_t>(attic)].Unreferenced);
    const TMapEdge link{nodeNamed(panel->graph(), "start"), attic, TLinkKind::Goto};
    EXPECT_NE(std::find(panel->graph().Edges.begin(), panel->graph().Edges.end(), link), panel->graph().Edges.end());
}

// A click before the map has followed an edit still finds the head where it is now.
TEST_F(QuestMapSyncTest, AClickRightAfterAnEditGoesToTheCurrentLine)
{
    showMap();
    controller->setSynchronous(false);
    const int cellar = nodeNamed(panel->graph(), "cellar");
    editor().insertAt(QStringLiteral("; one\n; two\n; three\n"), 0, 0);
    clickNode(cellar);
    EXPECT_EQ(caretLine(editor()), 8 + 3);
    // A location renamed meanwhile is not there to go to: the caret stays.
    editor().setCursorPosition(0, 0);
    editor().insertAt(QStringLiteral("x"), 3 + 3, 1); // ":hall" becomes ":xhall"
    clickNode(nodeNamed(panel->graph(), "hall"));
    EXPECT_EQ(caretLine(editor()), 0);
}

// A rename in two open files of a project, and its undo in both, show on the
// map although only one of them is the active document.
TEST_F(QuestMapSyncTest, ARenameInTwoFilesAndItsUndoShowOnTheMap)
{
    const QString mainPath = path(QStringLiteral("main.qst"));
    openMain(mainPath, ":main\nbtn shop\n");
    openOther(path(QStringLiteral("shop.qst")), ":shop\nbtn main\n");
    projectFiles = {mainPath, otherPath};
    showMap();
    controller->setSynchronous(false);
    QSignalSpy shown(controller.get(), &TQuestMapController::mapShown);
    const auto missing = [this] {
        return std::count_if(panel->graph().Nodes.begin(), panel->graph().Nodes.end(),
                             [](const TMapNode& n) { return n.Missing; });
    };

    other().beginUndoAction();
    other().setSelection(0, 1, 0, 5);
    other().replaceSelectedText(QStringLiteral("store"));
    other().endUndoAction();
    ASSERT_TRUE(shown.wait(10000)) << "an edit in the other file";
    EXPECT_GE(nodeNamed(panel->graph(), "store"), 0);
    EXPECT_EQ(missing(), 1) << "shop is named but gone";
    editor().setSelection(1, 4, 1, 8);
    editor().replaceSelectedText(QStringLiteral("store"));
    ASSERT_TRUE(shown.wait(10000));
    EXPECT_EQ(missing(), 0);

    other().undo();
    editor().undo();
    ASSERT_TRUE(shown.wait(10000));
    while (shown.wait(TQuestMapController::kPauseMs * 3)) {
    }
    EXPECT_EQ(nodeNamed(panel->graph(), "store"), -1);
    EXPECT_GE(nodeNamed(panel->graph(), "shop"), 0);
    EXPECT_EQ(missing(), 0);
}

// The map reads again only the lines an edit touched; after any run of edits
// (across lines, undone, redone, the whole text replaced) it is the map of
// the text read whole.
TEST_F(QuestMapSyncTest, AfterEveryEditTheMapIsThatOfTheWholeText)
{
    showMap();
    const auto expectWholeTextMap = [this](const char* step) {
        controller->refresh();
        TQuestIndex whole;
        whole.SetText(whole.AddFile("quest.qst"), editor().text().toStdString());
        EXPECT_EQ(panel->graph(), BuildQuestGraph(whole)) << step;
    };
    const auto removeText = [this](int line1, int col1, int line2, int col2) {
        editor().setSelection(line1, col1, line2, col2);
        editor().removeSelectedText();
    };
    editor().insertAt(QStringLiteral(":attic\ngoto cellar\n"), 4, 0);
    expectWholeTextMap("a location inserted inside another");
    removeText(2, 0, 6, 0);
    expectWholeTextMap("lines across two heads removed");
    editor().insertAt(QStringLiteral("x"), 0, 1);
    editor().insertAt(QStringLiteral("\r\n:lone\rbtn xstart\n"), 0, 7);
    expectWholeTextMap("two edits, lone CR and CR LF breaks");
    editor().undo();
    editor().undo();
    expectWholeTextMap("undone");
    editor().redo();
    expectWholeTextMap("redone");
    editor().setCursorPosition(editor().lines() - 1, 0);
    QTest::keyClicks(&editor(), ":last");
    QTest::keyClick(&editor(), Qt::Key_Return);
    QTest::keyClicks(&editor(), "proc start");
    expectWholeTextMap("typed at the end");
    editor().loadText(":other\nbtn start\n", TLineBreak::Lf);
    expectWholeTextMap("the whole text replaced");
    editor().selectAll();
    editor().removeSelectedText();
    expectWholeTextMap("everything removed");
}

// The neighbourhood view: the caret's location and every one within two
// links of it; it follows the caret, and a click goes to the node shown.
TEST_F(QuestMapSyncTest, TheNeighbourhoodViewShowsTwoLinksAroundTheCaretAndFollowsIt)
{
    openMain(path(QStringLiteral("chain.qst")),
             withPadding(":s\nbtn a\n:a\nbtn b\n:b\nbtn c\n:c\nbtn d\n:d\nbtn e\n:e\n").toStdString());
    showMap();
    ASSERT_EQ(panel->graph().Nodes.size(), 6u);
    const auto shownNames = [this] {
        std::string out;
        for (const TMapNode& n : panel->graph().Nodes)
            out += n.Name + " ";
        return out;
    };
    editor().setCursorPosition(6, 0); // in c
    panel->neighbourhoodAction()->trigger();
    EXPECT_TRUE(controller->neighbourhood());
    EXPECT_EQ(shownNames(), "a b c d e ");
    EXPECT_TRUE(waitFor([&] { return panel->view()->highlightedNode() == nodeNamed(panel->graph(), "c"); }));

    editor().setCursorPosition(1, 0); // in s
    EXPECT_TRUE(waitFor([&] { return shownNames() == "s a b "; })) << shownNames();
    clickNode(nodeNamed(panel->graph(), "b"));
    EXPECT_EQ(caretLine(editor()), 4);
    EXPECT_TRUE(waitFor([&] { return shownNames() == "s a b c d "; })) << shownNames();
    EXPECT_EQ(panel->view()->highlightedNode(), nodeNamed(panel->graph(), "b"));

    panel->neighbourhoodAction()->trigger();
    EXPECT_EQ(shownNames(), "s a b c d e ");
}

// A quest of more locations than can be laid out at once in reasonable
// time: the map shows the caret's neighbourhood, says why, and follows the
// caret; the neighbourhood option keeps the user's choice.
TEST_F(QuestMapSyncTest, AQuestTooLargeToLayOutWholeShowsTheCaretsNeighbourhood)
{
    openMain(path(QStringLiteral("chain.qst")),
             withPadding(":s\nbtn a\n:a\nbtn b\n:b\nbtn c\n:c\nbtn d\n:d\nbtn e\n:e\n").toStdString());
    const auto shownNames = [this] {
        std::string out;
        for (const TMapNode& n : panel->graph().Nodes)
            out += n.Name + " ";
        return out;
    };
    controller->setWholeMapLimit(5);
    editor().setCursorPosition(6, 0); // in c
    showMap();
    EXPECT_TRUE(controller->tooLarge());
    EXPECT_FALSE(controller->neighbourhood());
    EXPECT_FALSE(panel->neighbourhoodAction()->isChecked());
    EXPECT_EQ(shownNames(), "a b c d e ");
    EXPECT_TRUE(panel->statusLabel()->text().contains(QStringLiteral("The quest has 6 locations, too many")))
        << panel->statusLabel()->text().toStdString();

    editor().setCursorPosition(1, 0); // in s
    EXPECT_TRUE(waitFor([&] { return shownNames() == "s a b "; })) << shownNames();

    // Within the limit the whole quest is drawn, and the status says no more.
    controller->setWholeMapLimit(100);
    controller->refresh();
    EXPECT_TRUE(waitFor([&] { return shownNames() == "s a b c d e "; })) << shownNames();
    EXPECT_FALSE(controller->tooLarge());
    EXPECT_FALSE(panel->statusLabel()->text().contains(QStringLiteral("too many")));
}

TEST_F(QuestMapSyncTest, HiddenMapDoesNotFollow)
{
    showMap();
    controller->setActive(false);
    controller->setSynchronous(false);
    QSignalSpy shown(controller.get(), &TQuestMapController::mapShown);
    editor().append(QStringLiteral(":attic\n"));
    EXPECT_FALSE(shown.wait(TQuestMapController::kPauseMs * 3));
    EXPECT_EQ(nodeNamed(panel->graph(), "attic"), -1);
}

TEST_F(QuestMapSyncTest, AProjectFormsOneMapAndAClickOpensTheOtherFile)
{
    const QString mainPath = path(QStringLiteral("main.qst"));
    writeBytes(path(QStringLiteral("shop.qst")), "; the shop\n:shop\nbtn main\n");
    openOther(path(QStringLiteral("shop.qst")), "; the shop\n:shop\nbtn main\n");
    other().insertAt(QStringLiteral("\n"), 1, 0); // open, and edited: its text counts
    openMain(mainPath, ":main\nbtn shop\ngoto hall\n");
    projectFiles = {mainPath, otherPath, path(QStringLiteral("missing.qst"))};
    showMap();
    const TQuestGraph& graph = panel->graph();
    ASSERT_EQ(graph.Nodes.size(), 3u); // main, shop and the missing hall
    EXPECT_TRUE(graph.Nodes[0].Start);
    clickNode(nodeNamed(graph, "shop"));
    EXPECT_EQ(opened, QStringList{otherPath});
    EXPECT_EQ(caretLine(other()), 2);
    clickNode(nodeNamed(graph, "main"));
    EXPECT_EQ(caretLine(editor()), 0);
}

TEST_F(QuestMapSyncTest, ADocumentOutsideTheProjectIsMappedAlone)
{
    projectFiles = {QStringLiteral("/nonexistent/main.qst")};
    showMap();
    EXPECT_EQ(controller->files().size(), 1u);
    EXPECT_EQ(nodeNamed(panel->graph(), "hall"), 1);
}

} // namespace
