// The map view on the offscreen platform: nodes where Graphviz put them, a
// click that names the node, zoom, search, export.
#include "core/uAsk.h"
#include "map/frmQuestMap.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

TQuestGraph smallQuest()
{
    TQuestGraph graph;
    for (const char* name : {"start", "hall", "cellar", "garden", "Tower"}) {
        TMapNode node;
        node.Name = name;
        node.File = 0;
        node.Line = static_cast<int>(graph.Nodes.size()) * 4;
        graph.Nodes.push_back(node);
    }
    graph.Nodes[0].Start = true;
    graph.Nodes[4].Unreferenced = true;
    TMapNode missing;
    missing.Name = "nowhere";
    missing.Missing = true;
    graph.Nodes.push_back(missing);
    graph.Edges = {{0, 1, TLinkKind::Btn}, {1, 2, TLinkKind::Goto}, {1, 3, TLinkKind::Btn},
                   {3, 0, TLinkKind::Proc}, {2, 5, TLinkKind::Goto}};
    return graph;
}

// Answers the file dialog with a fixed path and records errors.
class ExportPrompts : public IUserPrompts {
public:
    // The path returned as the user's choice; when it is empty, saveFileName reports the dialog as
    // cancelled.
    QString path;
    // The text of the last error shown, so a failed export can be checked.
    QString lastError;
    TAskAnswer question(const QString&, const QString&, unsigned) override { return TAskAnswer::Cancel; }
    void information(const QString&, const QString&) override {}
    void error(const QString&, const QString& text) override { lastError = text; }
    bool openFileName(const QString&, const QString&, QString&) override { return false; }
    bool saveFileName(const QString&, const QString&, const QString&, QString& chosen) override
    {
        chosen = path;
        return !path.isEmpty();
    }
};

// A panel on screen showing `graph` laid out as `layout`, fitted.
class MapPanelFixture : public testing::Test {
protected:
    // The panel is sized, shown and exposed before the graph goes in; the true argument asks for
    // the fitted zoom that the tests measure from.
    void showFitted()
    {
        panel.resize(600, 500);
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        ASSERT_TRUE(layout.Ok) << layout.Error;
        panel.showGraph(graph, layout, true);
    }

    TQuestMapPanel panel;
    TQuestGraph graph;
    TGraphLayout layout;
};

class QuestMapPanelTest : public MapPanelFixture {
protected:
    void SetUp() override
    {
        // The layout comes from LayoutQuestGraph; showFitted asserts its Ok flag.
        graph = smallQuest();
        layout = LayoutQuestGraph(graph);
        showFitted();
    }
};

TEST_F(QuestMapPanelTest, EveryNodeIsShownAndAClickNamesIt)
{
    TQuestMapView* view = panel.view();
    // There is one view node per graph node, the missing one included: 6 here.
    ASSERT_EQ(view->nodeCount(), static_cast<int>(graph.Nodes.size()));
    QSignalSpy activated(&panel, &TQuestMapPanel::nodeActivated);
    for (int node = 0; node < view->nodeCount(); ++node) {
        const QPoint at = view->nodeViewPos(node);
        // After fitting, every node must be in the viewport, and a hit test at its point must
        // return it before it is clicked.
        ASSERT_TRUE(view->viewport()->rect().contains(at)) << node;
        EXPECT_EQ(view->nodeAt(at), node);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        // Each click adds exactly one nodeActivated signal, and that signal carries the node's
        // index.
        ASSERT_EQ(activated.count(), node + 1);
        EXPECT_EQ(activated.last().at(0).toInt(), node);
    }
}

TEST_F(QuestMapPanelTest, ThePlayedLocationAndThoseNeverReachedAreMarkedAndKeptAcrossMaps)
{
    TQuestMapView* view = panel.view();
    auto marks = [view] {
        std::vector<int> out;
        for (int node = 0; node < view->nodeCount(); ++node)
            out.push_back(view->playMark(node));
        return out;
    };
    // A mark of 1 means the played location and 2 means never reached. "tower" in lower case still
    // marks "Tower", so the names match with letter case ignored.
    EXPECT_EQ(marks(), (std::vector<int>{0, 0, 0, 0, 0, 0}));
    panel.setNeverReached({"garden", "tower"});
    panel.setPlayedLocation("hall");
    EXPECT_EQ(marks(), (std::vector<int>{0, 1, 0, 2, 2, 0}));
    const QImage before = view->grab().toImage();
    // With false as the third argument the graph is shown again without fitting, and the marks
    // survive the new map.
    panel.showGraph(graph, layout, false); // a new map of the same quest
    EXPECT_EQ(marks(), (std::vector<int>{0, 1, 0, 2, 2, 0}));
    panel.setPlayedLocation(QString());
    panel.setNeverReached({});
    EXPECT_EQ(marks(), (std::vector<int>{0, 0, 0, 0, 0, 0}));
    // `before` was grabbed while the marks were on, so a different picture now shows that the
    // marks really are drawn.
    EXPECT_NE(view->grab().toImage(), before) << "the marks are drawn";
}

TEST_F(QuestMapPanelTest, ADragPansWithoutActivating)
{
    TQuestMapView* view = panel.view();
    // The view is zoomed in first; the drag then moves node 1's point on screen.
    view->zoomBy(4);
    QSignalSpy activated(&panel, &TQuestMapPanel::nodeActivated);
    const QPoint from = view->nodeViewPos(1);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
    // A hand-built move carries the held left button, so the view sees a drag and not just a
    // hover.
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(60, 40)), view->viewport()->mapToGlobal(QPointF(from + QPoint(60, 40))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, from + QPoint(60, 40));
    // A press and a release at different points, with a drag between them, activates no node.
    EXPECT_EQ(activated.count(), 0);
    EXPECT_NE(view->nodeViewPos(1), from);
}

TEST_F(QuestMapPanelTest, ZoomByKeysWheelAndFit)
{
    TQuestMapView* view = panel.view();
    // The zoom after fitting is the baseline for every step below.
    const double fitted = view->zoom();
    panel.zoomInAction()->trigger();
    EXPECT_GT(view->zoom(), fitted);
    panel.zoomOutAction()->trigger();
    // Two zoom-out steps after one zoom-in step leave the zoom below the fitted value.
    panel.zoomOutAction()->trigger();
    EXPECT_LT(view->zoom(), fitted);

    const double before = view->zoom();
    const QPoint centre = view->viewport()->rect().center();
    // A wheel delta of +120 (one notch up) at the viewport's centre.
    QWheelEvent up(centre, view->viewport()->mapToGlobal(centre), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &up);
    EXPECT_GT(view->zoom(), before);

    panel.fitAction()->trigger();
    // Fit brings back exactly the first fitted zoom, not just one close to it.
    EXPECT_DOUBLE_EQ(view->zoom(), fitted);

    // The shortcuts reach the panel while it has the focus.
    view->setFocus();
    // Ctrl+Plus must act as zoom in and Ctrl+0 as fit.
    QTest::keyClick(view, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_GT(view->zoom(), fitted);
    QTest::keyClick(view, Qt::Key_0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view->zoom(), fitted);
}

TEST_F(QuestMapPanelTest, SearchCentresTheLocationLetterCaseIgnored)
{
    TQuestMapView* view = panel.view();
    // The view is zoomed in so that centring on the found node really has to scroll.
    view->zoomBy(6);
    QLineEdit* search = panel.searchBox();
    search->setText(QStringLiteral("tOWER"));
    QTest::keyClick(search, Qt::Key_Return);
    // "tOWER" finds "Tower" at index 4. The search mark is foundNode, kept apart from the caret's
    // highlightedNode.
    EXPECT_EQ(view->foundNode(), 4);
    EXPECT_EQ(view->highlightedNode(), -1) << "the caret's mark is another one";
    // The found node must be centred to within 4 pixels of Manhattan distance.
    EXPECT_LT((view->nodeViewPos(4) - view->viewport()->rect().center()).manhattanLength(), 4);

    EXPECT_TRUE(panel.findLocation(QStringLiteral("ella"))); // part of a name
    EXPECT_EQ(view->foundNode(), 2);

    // A miss keeps the last found node (cellar, index 2) and names the search text in the status.
    EXPECT_FALSE(panel.findLocation(QStringLiteral("attic")));
    EXPECT_EQ(view->foundNode(), 2);
    EXPECT_TRUE(panel.statusLabel()->text().contains(QStringLiteral("attic")));
    search->clear();
    // Clearing the search box also clears the found mark.
    EXPECT_EQ(view->foundNode(), -1);
}

// The fill of a node's box, left of its label, at zoom 1.
QColor fillOf(TQuestMapView* view, int node)
{
    // Resetting to zoom 1 makes the 22-pixel offset land at the same place inside the box on every
    // call.
    view->setTransform(QTransform());
    view->centreOnNode(node);
    // 22 pixels left of the label's centre is still inside the box, clear of the label text.
    return view->grab().toImage().pixelColor(view->nodeViewPos(node) + QPoint(-22, 0));
}

TEST_F(QuestMapPanelTest, CaretAndSearchMarksDifferAndExportsLeaveEveryMarkOut)
{
    TQuestMapView* view = panel.view();
    const QColor plain = fillOf(view, 1);
    // Hall gets the caret's mark and cellar the search mark; all three fills must differ from each
    // other.
    panel.highlightNode(1);
    const QColor caret = fillOf(view, 1);
    ASSERT_TRUE(panel.findLocation(QStringLiteral("cellar")));
    const QColor found = fillOf(view, 2);
    EXPECT_NE(caret, plain);
    EXPECT_NE(found, plain);
    EXPECT_NE(found, caret);

    QTemporaryDir dir;
    QString error;
    const QString marked = dir.filePath(QStringLiteral("marked.png"));
    const QString unmarked = dir.filePath(QStringLiteral("unmarked.png"));
    panel.setPlayedLocation(QStringLiteral("garden"));
    panel.setNeverReached({QStringLiteral("tower")});
    // This export is made with the caret, search, played and never-reached marks all set.
    ASSERT_TRUE(panel.savePng(marked, error)) << error.toStdString();
    // Saving the image leaves the on-screen marks as they were.
    EXPECT_EQ(fillOf(view, 1), caret) << "the screen keeps its marks";
    panel.highlightNode(-1);
    panel.searchBox()->clear();
    panel.setPlayedLocation(QString());
    panel.setNeverReached({});
    ASSERT_TRUE(panel.savePng(unmarked, error)) << error.toStdString();
    // The export with every mark set must match the one with none, so no mark reaches an exported
    // image.
    EXPECT_EQ(QImage(marked), QImage(unmarked));
}

TEST_F(QuestMapPanelTest, StatusCountsLocationsAndLinks)
{
    // There are 6 nodes but only 5 locations, so the missing node is not counted; there are 5
    // links.
    EXPECT_EQ(panel.statusLabel()->text(), QStringLiteral("5 locations, 5 links"));
    TGraphLayout fallback = layout;
    // A fallback layout names its engine in the status.
    fallback.Fallback = true;
    fallback.Engine = "sfdp";
    panel.showGraph(graph, fallback, false);
    EXPECT_TRUE(panel.statusLabel()->text().contains(QStringLiteral("sfdp")));

    // Sentences joined with one full stop each, whichever ends with its own.
    fallback.StraightEdges = 2;
    // With StraightEdges at 2, the status gains the long-links sentence with that count.
    panel.showGraph(graph, fallback, false);
    // A count of 25000 adds the too-large sentence; setting 0 below removes it again.
    panel.setTooLarge(25000);
    EXPECT_EQ(panel.statusLabel()->text(),
              QStringLiteral("5 locations, 5 links. Long links (procedure calls, far jumps) drawn straight over the "
                             "layers: 2. The quest is too large for the layered layout: laid out by sfdp, a faster "
                             "one. The quest has 25000 locations, too many to lay out at once: the map shows the "
                             "locations near the caret."));
    panel.setTooLarge(0);
    EXPECT_FALSE(panel.statusLabel()->text().contains(QStringLiteral("too many")));

    // One of each: the singular.
    TQuestGraph one;
    // Two nodes, one of them missing, give 1 location, and one edge gives 1 link, so both words
    // are singular.
    one.Nodes.resize(2);
    one.Nodes[0].Name = "start";
    one.Nodes[1].Name = "hall";
    one.Nodes[1].Missing = true;
    one.Edges = {{0, 1, TLinkKind::Goto}};
    const TGraphLayout oneLayout = LayoutQuestGraph(one);
    ASSERT_TRUE(oneLayout.Ok) << oneLayout.Error;
    panel.showGraph(one, oneLayout, true);
    EXPECT_EQ(panel.statusLabel()->text(), QStringLiteral("1 location, 1 link"));
}

TEST_F(QuestMapPanelTest, AMapTooLargeToReadWholeOpensReadableAtTheStart)
{
    // A story of 200 locations, one after another: whole, its labels would be
    // a few pixels high.
    TQuestGraph story;
    for (int i = 0; i < 200; ++i) {
        TMapNode node;
        node.Name = "room" + std::to_string(i);
        node.Line = i * 3;
        story.Nodes.push_back(node);
        if (i > 0)
            story.Edges.push_back({i - 1, i, TLinkKind::Btn});
    }
    story.Nodes[0].Start = true;
    story.Edges.push_back({199, 0, TLinkKind::Goto});
    const TGraphLayout storyLayout = LayoutQuestGraph(story);
    ASSERT_TRUE(storyLayout.Ok) << storyLayout.Error;
    // Only the closing Goto from room199 back to room0 is drawn straight; the 199 Btn links stay
    // in the layers.
    EXPECT_EQ(storyLayout.StraightEdges, 1);
    // Until showGraph below, the status still describes the five-location quest from SetUp.
    EXPECT_TRUE(panel.statusLabel()->text().startsWith(QStringLiteral("5 locations")));

    panel.showGraph(story, storyLayout, true);
    TQuestMapView* view = panel.view();
    // Opened without fitting, the map stays readable at a zoom of 0.79 or more, with room0 in
    // sight and room199 out of it.
    EXPECT_GE(view->zoom(), 0.79);
    EXPECT_TRUE(view->viewport()->rect().contains(view->nodeViewPos(0)));
    EXPECT_FALSE(view->viewport()->rect().contains(view->nodeViewPos(199)));
    EXPECT_TRUE(panel.statusLabel()->text().contains(QStringLiteral("drawn straight over the layers: 1.")));

    // Fit still shows the whole story.
    panel.fitAction()->trigger();
    // Fit zooms out below 0.5 so that room199 comes into the viewport.
    EXPECT_LT(view->zoom(), 0.5);
    EXPECT_TRUE(view->viewport()->rect().contains(view->nodeViewPos(199)));
}

TEST_F(QuestMapPanelTest, ExportPngAndSvg)
{
    QTemporaryDir dir;
    ExportPrompts prompts;
    // The scripted prompts answer the save dialogs, and the old prompts are put back at the end.
    IUserPrompts* previous = SetUserPrompts(&prompts);

    prompts.path = dir.filePath(QStringLiteral("map.png"));
    panel.exportPngAction()->trigger();
    QImage image(prompts.path);
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 100);
    // The top-left pixel is white, which shows the PNG has a white background.
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));

    prompts.path = dir.filePath(QStringLiteral("map.svg"));
    panel.exportSvgAction()->trigger();
    QFile svg(prompts.path);
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QByteArray bytes = svg.readAll();
    EXPECT_TRUE(bytes.contains("<svg"));
    // The SVG holds the labels as text, so ">Tower<" appears in its bytes.
    EXPECT_TRUE(bytes.contains(">Tower<"));
    EXPECT_TRUE(prompts.lastError.isEmpty());

    // Saving into a folder that does not exist fails, and the error text names the path.
    prompts.path = dir.filePath(QStringLiteral("no/such/folder/map.svg"));
    panel.exportSvgAction()->trigger();
    EXPECT_TRUE(prompts.lastError.contains(prompts.path));
    SetUserPrompts(previous);
}

// A map of 3,000 locations in rows (laid out here, not by Graphviz), with a
// link to the next one and a long straight link from each: only a small part
// of it is ever in sight.
class LargeMapTest : public MapPanelFixture {
protected:
    // 3000 nodes in 60 columns make 50 rows of 60x22 boxes on an 80x40 grid.
    static constexpr int kCount = 3000;
    static constexpr int kColumns = 60;

    void SetUp() override
    {
        layout.Ok = true;
        layout.FontSize = 10;
        for (int i = 0; i < kCount; ++i) {
            TMapNode node;
            node.Name = "room" + std::to_string(i);
            node.Line = i;
            graph.Nodes.push_back(node);
            // Node i is centred at ((i % 60) * 80 + 30, (i / 60) * 40 + 12); for example, node 61
            // is at (110, 52).
            layout.Nodes.push_back({(i % kColumns) * 80.0 + 30, (i / kColumns) * 40.0 + 12, 60, 22});
        }
        graph.Nodes[0].Start = true;
        for (int i = 0; i + 1 < kCount; ++i)
            for (const int to : {i + 1, (i * 7 + 3) % kCount}) {
                graph.Edges.push_back({i, to, to == i + 1 ? TLinkKind::Btn : TLinkKind::Goto});
                const TLayoutNode& a = layout.Nodes[static_cast<size_t>(i)];
                const TLayoutNode& b = layout.Nodes[static_cast<size_t>(to)];
                // Each edge is a four-point path from centre to centre; its last flag is true only
                // for the Goto links.
                layout.Edges.push_back({{{a.X, a.Y}, {a.X, a.Y}, {b.X, b.Y}, {b.X, b.Y}}, false, {}, to != i + 1});
            }
        layout.Width = kColumns * 80.0;
        // 3000 / 60 + 1 = 51 rows of 40 pixels give a height of 2040.
        layout.Height = (kCount / kColumns + 1) * 40.0;
        showFitted();
    }
};

TEST_F(LargeMapTest, AFarNodeIsFoundDrawnMarkedAndClickedWhereItIs)
{
    TQuestMapView* view = panel.view();
    ASSERT_EQ(view->nodeCount(), kCount);
    for (const int node : {kCount - 1, 1234, 61}) {
        view->setTransform(QTransform());
        view->centreOnNode(node);
        const QPoint at = view->nodeViewPos(node);
        ASSERT_TRUE(view->viewport()->rect().contains(at)) << node;
        EXPECT_EQ(view->nodeAt(at), node);
        // At zoom 1 the box's right edge is 30 pixels right of its centre and the next box starts
        // at 50, so 40 pixels right lands in the gap.
        EXPECT_EQ(view->nodeAt(at + QPoint(40, 0)), -1) << "between two boxes";
        // Inside the box, above its label.
        const QPoint inside = at + QPoint(-26, -8);
        const QColor plain = view->grab().toImage().pixelColor(inside);
        EXPECT_EQ(plain, QColor(Qt::white)) << node;
        panel.highlightNode(node);
        const QColor caret = view->grab().toImage().pixelColor(inside);
        EXPECT_NE(caret, plain) << node;
        QSignalSpy activated(&panel, &TQuestMapPanel::nodeActivated);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        ASSERT_EQ(activated.count(), 1);
        EXPECT_EQ(activated.last().at(0).toInt(), node);
    }
}

TEST_F(LargeMapTest, ToolTipAndPointerFollowTheNodeUnderTheMouse)
{
    TQuestMapView* view = panel.view();
    view->setTransform(QTransform());
    // Node 2500 is in column 40 of row 41.
    view->centreOnNode(2500);
    const QPoint at = view->nodeViewPos(2500);
    const QPoint away = at + QPoint(40, 0);
    auto hover = [view](const QPoint& pos) {
        QMouseEvent move(QEvent::MouseMove, QPointF(pos), view->viewport()->mapToGlobal(QPointF(pos)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        return view->viewport()->cursor().shape();
    };
    // The pointer is a pointing hand over a node and an open hand off one, and it switches back
    // again.
    EXPECT_EQ(hover(at), Qt::PointingHandCursor);
    EXPECT_EQ(hover(away), Qt::OpenHandCursor);
    EXPECT_EQ(hover(at), Qt::PointingHandCursor);

    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("room2500"));
    QHelpEvent none(QEvent::ToolTip, away, view->viewport()->mapToGlobal(away));
    QApplication::sendEvent(view->viewport(), &none);
    // The tip may hide after a delay, so the test polls for up to 3 s.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000)) << "off a node the tip goes";
}

TEST_F(LargeMapTest, ANewPictureKeepsZoomCentreAndMarks)
{
    TQuestMapView* view = panel.view();
    // A zoom of 1.5 is set so the test can check that showGraph with false keeps it.
    view->setTransform(QTransform::fromScale(1.5, 1.5));
    view->centreOnNode(1500);
    panel.highlightNode(1500);
    const QPoint before = view->nodeViewPos(1500);
    // A location renamed: the same places, another name.
    graph.Nodes[1500].Name = "hall";
    panel.showGraph(graph, layout, false);
    EXPECT_DOUBLE_EQ(view->zoom(), 1.5);
    // The node's point may move by at most 1 pixel.
    EXPECT_LE((view->nodeViewPos(1500) - before).manhattanLength(), 1);
    EXPECT_EQ(view->highlightedNode(), 1500);
    // The renamed node is found by its new name, with letter case ignored.
    EXPECT_TRUE(panel.findLocation(QStringLiteral("HALL")));
    EXPECT_EQ(view->foundNode(), 1500);
}

TEST_F(LargeMapTest, FarOutTheBoxesAndTheCaretsMarkStillShow)
{
    TQuestMapView* view = panel.view();
    panel.fitAction()->trigger();
    // Fitted, the 22-pixel box height shrinks below 5 pixels.
    ASSERT_LT(view->zoom() * 22, 5) << "boxes of a few pixels";
    // Node 1830 is in column 30 of row 30.
    const int node = 1830; // a box with no link across its middle
    const QImage plain = view->grab().toImage();
    const QPoint at = view->nodeViewPos(node);
    EXPECT_NE(plain.pixelColor(at), QColor(Qt::white)) << "the box is drawn";
    panel.highlightNode(node);
    const QImage marked = view->grab().toImage();
    EXPECT_NE(marked.pixelColor(at), plain.pixelColor(at)) << "in the caret's colour";
}

} // namespace
