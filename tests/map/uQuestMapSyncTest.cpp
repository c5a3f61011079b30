// The map beside an editor, offscreen: a click on a node goes to its head
// line, the caret's location is highlighted, edits reach the map after the
// pause, and a project's files form one map.
#include "map/frmQuestMap.h"
#include "map/uQuestMapSync.h"

#include <Qsci/qsciscintilla.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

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

    QsciScintilla editor;
    QsciScintilla other;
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
    EXPECT_LE(editor.firstVisibleLine(), 3);
    EXPECT_GE(editor.firstVisibleLine(), 2); // the head near the top, its body below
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
