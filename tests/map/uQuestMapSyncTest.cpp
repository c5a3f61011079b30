// The map beside the document editors, offscreen: a click on a node goes to
// its head line (as the text holds it now), the caret's location is
// highlighted, edits in any of the map's open files reach it after the pause,
// and a project's files form one map.
#include "documents/uSynEditControl.h"
#include "map/frmQuestMap.h"
#include "map/uQuestMapSync.h"

#include <Qsci/qsciscintilla.h>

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

class QuestMapSyncTest : public testing::Test {
protected:
    void SetUp() override
    {
        editor.setText(withPadding(kQuest));
        editor.resize(500, 200);
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        host.ActiveEditor = [this]() -> QsciScintilla* { return &editor; };
        host.ActiveFile = [this] { return activeFile; };
        host.QuestFiles = [this] { return projectFiles; };
        host.EditorOf = [this](const QString& path) -> QsciScintilla* {
            return path == otherPath ? &other : nullptr;
        };
        host.OpenFile = [this](const QString& path) -> QsciScintilla* {
            opened.append(path);
            return path == otherPath ? &other : nullptr;
        };
        panel.resize(600, 500);
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        controller = std::make_unique<TQuestMapController>(&panel, host);
    }

    void showMap()
    {
        controller->setSynchronous(true);
        controller->setActive(true);
        ASSERT_FALSE(panel.graph().Nodes.empty());
    }

    void clickNode(int node)
    {
        TQuestMapView* view = panel.view();
        view->centreOnNode(node);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->nodeViewPos(node));
    }

    int caretLine(QsciScintilla& e)
    {
        int line = -1, index = -1;
        e.getCursorPosition(&line, &index);
        return line;
    }

    // The document editor reports an edit only before it is made.
    TSynEditControl editor;
    TSynEditControl other;
    QString activeFile = QStringLiteral("quest.qst");
    QStringList projectFiles;
    QString otherPath;
    QStringList opened;
    TQuestMapHost host;
    TQuestMapPanel panel;
    std::unique_ptr<TQuestMapController> controller;
};

TEST_F(QuestMapSyncTest, ClickOnANodeGoesToItsHeadLine)
{
    showMap();
    const TQuestGraph& graph = panel.graph();
    clickNode(nodeNamed(graph, "cellar"));
    EXPECT_EQ(caretLine(editor), 8);
    clickNode(nodeNamed(graph, "hall"));
    EXPECT_EQ(caretLine(editor), 3);
    // The head near the top, its body below: two lines before it in sight, as after every jump.
    EXPECT_EQ(editor.firstVisibleLine(), 3 - 2);
    // A missing target leads to the reference that names it.
    clickNode(nodeNamed(graph, "nowhere"));
    EXPECT_EQ(caretLine(editor), 6);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(QuestMapSyncTest, CaretInALocationHighlightsItsNode)
{
    showMap();
    const TQuestGraph& graph = panel.graph();
    editor.setCursorPosition(5, 2);
    EXPECT_TRUE(waitFor([&] { return panel.view()->highlightedNode() == nodeNamed(graph, "hall"); }));
    editor.setCursorPosition(10, 0);
    EXPECT_TRUE(waitFor([&] { return panel.view()->highlightedNode() == nodeNamed(graph, "cellar"); }));
    editor.setCursorPosition(0, 3);
    EXPECT_TRUE(waitFor([&] { return panel.view()->highlightedNode() == nodeNamed(graph, "start"); }));
}

TEST_F(QuestMapSyncTest, EditsReachTheMapAfterThePauseOnAWorker)
{
    showMap();
    controller->setSynchronous(false);
    QSignalSpy shown(controller.get(), &TQuestMapController::mapShown);
    editor.append(QStringLiteral(":attic\ngoto hall\n"));
    // Nothing while typing goes on.
    EXPECT_EQ(nodeNamed(panel.graph(), "attic"), -1);
    ASSERT_TRUE(shown.wait(10000));
    const int attic = nodeNamed(panel.graph(), "attic");
    ASSERT_GE(attic, 0);
    EXPECT_EQ(panel.view()->nodeCount(), static_cast<int>(panel.graph().Nodes.size()));
    EXPECT_TRUE(panel.graph().Nodes[static_cast<size_t>(attic)].Unreferenced);

    // Edits that leave the picture as it was only move the head lines.
    editor.insertAt(QStringLiteral("; a note\n"), 0, 0);
    ASSERT_TRUE(shown.wait(10000));
    clickNode(nodeNamed(panel.graph(), "cellar"));
    EXPECT_EQ(caretLine(editor), 9);
}

// Typed text: a new location, then a link to it typed into another one.
TEST_F(QuestMapSyncTest, TypedLocationsAndLinksReachTheMap)
{
    showMap();
    controller->setSynchronous(false);
    QSignalSpy shown(controller.get(), &TQuestMapController::mapShown);
    editor.setFocus();
    editor.setCursorPosition(11, 0);
    QTest::keyClicks(&editor, ":attic");
    QTest::keyClick(&editor, Qt::Key_Return);
    ASSERT_TRUE(shown.wait(10000));
    int attic = nodeNamed(panel.graph(), "attic");
    ASSERT_GE(attic, 0);
    EXPECT_TRUE(panel.graph().Nodes[static_cast<size_t>(attic)].Unreferenced);

    editor.setCursorPosition(2, 0); // in the start location
    QTest::keyClicks(&editor, "goto attic");
    QTest::keyClick(&editor, Qt::Key_Return);
    ASSERT_TRUE(shown.wait(10000));
    attic = nodeNamed(panel.graph(), "attic");
    ASSERT_GE(attic, 0);
    EXPECT_FALSE(panel.graph().Nodes[static_cast<size_t>(attic)].Unreferenced);
    const TMapEdge link{nodeNamed(panel.graph(), "start"), attic, TLinkKind::Goto};
    EXPECT_NE(std::find(panel.graph().Edges.begin(), panel.graph().Edges.end(), link), panel.graph().Edges.end());
}

// A click before the map has followed an edit still finds the head where it is now.
TEST_F(QuestMapSyncTest, AClickRightAfterAnEditGoesToTheCurrentLine)
{
    showMap();
    controller->setSynchronous(false);
    const int cellar = nodeNamed(panel.graph(), "cellar");
    editor.insertAt(QStringLiteral("; one\n; two\n; three\n"), 0, 0);
    clickNode(cellar);
    EXPECT_EQ(caretLine(editor), 8 + 3);
    // A location renamed meanwhile is not there to go to: the caret stays.
    editor.setCursorPosition(0, 0);
    editor.insertAt(QStringLiteral("x"), 3 + 3, 1); // ":hall" becomes ":xhall"
    clickNode(nodeNamed(panel.graph(), "hall"));
    EXPECT_EQ(caretLine(editor), 0);
}

// A rename in two open files of a project, and its undo in both, show on the
// map although only one of them is the active document.
TEST_F(QuestMapSyncTest, ARenameInTwoFilesAndItsUndoShowOnTheMap)
{
    QTemporaryDir dir;
    const QString mainPath = dir.filePath(QStringLiteral("main.qst"));
    otherPath = dir.filePath(QStringLiteral("shop.qst"));
    {
        std::ofstream(mainPath.toStdString()) << ":main\nbtn shop\n";
        std::ofstream(otherPath.toStdString()) << ":shop\nbtn main\n";
    }
    editor.loadText(":main\nbtn shop\n", TLineBreak::Lf);
    other.loadText(":shop\nbtn main\n", TLineBreak::Lf);
    projectFiles = {mainPath, otherPath};
    activeFile = mainPath;
    showMap();
    controller->setSynchronous(false);
    QSignalSpy shown(controller.get(), &TQuestMapController::mapShown);
    const auto missing = [this] {
        return std::count_if(panel.graph().Nodes.begin(), panel.graph().Nodes.end(),
                             [](const TMapNode& n) { return n.Missing; });
    };

    other.beginUndoAction();
    other.setSelection(0, 1, 0, 5);
    other.replaceSelectedText(QStringLiteral("store"));
    other.endUndoAction();
    ASSERT_TRUE(shown.wait(10000)) << "an edit in the other file";
    EXPECT_GE(nodeNamed(panel.graph(), "store"), 0);
    EXPECT_EQ(missing(), 1) << "shop is named but gone";
    editor.setSelection(1, 4, 1, 8);
    editor.replaceSelectedText(QStringLiteral("store"));
    ASSERT_TRUE(shown.wait(10000));
    EXPECT_EQ(missing(), 0);

    other.undo();
    editor.undo();
    ASSERT_TRUE(shown.wait(10000));
    while (shown.wait(TQuestMapController::kPauseMs * 3)) {
    }
    EXPECT_EQ(nodeNamed(panel.graph(), "store"), -1);
    EXPECT_GE(nodeNamed(panel.graph(), "shop"), 0);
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
        TQuestMapSource source;
        source.Paths = {activeFile.toStdString()};
        source.Texts = {editor.text().toStdString()};
        EXPECT_EQ(panel.graph(), BuildQuestMapGraph(source)) << step;
    };
    const auto removeText = [this](int line1, int col1, int line2, int col2) {
        editor.setSelection(line1, col1, line2, col2);
        editor.removeSelectedText();
    };
    editor.insertAt(QStringLiteral(":attic\ngoto cellar\n"), 4, 0);
    expectWholeTextMap("a location inserted inside another");
    removeText(2, 0, 6, 0);
    expectWholeTextMap("lines across two heads removed");
    editor.insertAt(QStringLiteral("x"), 0, 1);
    editor.insertAt(QStringLiteral("\r\n:lone\rbtn xstart\n"), 0, 7);
    expectWholeTextMap("two edits, lone CR and CR LF breaks");
    editor.undo();
    editor.undo();
    expectWholeTextMap("undone");
    editor.redo();
    expectWholeTextMap("redone");
    editor.setCursorPosition(editor.lines() - 1, 0);
    QTest::keyClicks(&editor, ":last");
    QTest::keyClick(&editor, Qt::Key_Return);
    QTest::keyClicks(&editor, "proc start");
    expectWholeTextMap("typed at the end");
    editor.loadText(":other\nbtn start\n", TLineBreak::Lf);
    expectWholeTextMap("the whole text replaced");
    editor.selectAll();
    editor.removeSelectedText();
    expectWholeTextMap("everything removed");
}

TEST_F(QuestMapSyncTest, HiddenMapDoesNotFollow)
{
    showMap();
    controller->setActive(false);
    controller->setSynchronous(false);
    QSignalSpy shown(controller.get(), &TQuestMapController::mapShown);
    editor.append(QStringLiteral(":attic\n"));
    EXPECT_FALSE(shown.wait(TQuestMapController::kPauseMs * 3));
    EXPECT_EQ(nodeNamed(panel.graph(), "attic"), -1);
}

TEST_F(QuestMapSyncTest, AProjectFormsOneMapAndAClickOpensTheOtherFile)
{
    QTemporaryDir dir;
    const QString mainPath = dir.filePath(QStringLiteral("main.qst"));
    otherPath = dir.filePath(QStringLiteral("shop.qst"));
    {
        std::ofstream(mainPath.toStdString()) << ":main\nbtn shop\ngoto hall\n";
        std::ofstream(otherPath.toStdString()) << "; the shop\n:shop\nbtn main\n";
    }
    other.setText(QStringLiteral("; the shop\n\n:shop\nbtn main\n")); // open, and edited: its text counts
    projectFiles = {mainPath, otherPath, dir.filePath(QStringLiteral("missing.qst"))};
    activeFile = mainPath;
    editor.setText(QStringLiteral(":main\nbtn shop\ngoto hall\n"));
    showMap();
    const TQuestGraph& graph = panel.graph();
    ASSERT_EQ(graph.Nodes.size(), 3u); // main, shop and the missing hall
    EXPECT_TRUE(graph.Nodes[0].Start);
    clickNode(nodeNamed(graph, "shop"));
    EXPECT_EQ(opened, QStringList{otherPath});
    EXPECT_EQ(caretLine(other), 2);
    clickNode(nodeNamed(graph, "main"));
    EXPECT_EQ(caretLine(editor), 0);
}

TEST_F(QuestMapSyncTest, ADocumentOutsideTheProjectIsMappedAlone)
{
    projectFiles = {QStringLiteral("/nonexistent/main.qst")};
    showMap();
    EXPECT_EQ(controller->files().size(), 1u);
    EXPECT_EQ(nodeNamed(panel.graph(), "hall"), 1);
}

} // namespace
