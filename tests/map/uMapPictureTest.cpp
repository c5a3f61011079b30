// The map's picture: what its grid and its pass over the links find must be
// what the boxes and paths hold, checked against a plain look at every one.
#include "map/uMapPicture.h"

#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// A map of `count` boxes of mixed sizes at scattered places (some
// overlapping), with curved links, and straight long ones with arrow heads.
struct TScattered {
    TQuestGraph graph;
    TGraphLayout layout;
};

TScattered scattered(int count)
{
    TScattered m;
    m.layout.Ok = true;
    m.layout.FontSize = 10;
    m.layout.Width = 3000;
    m.layout.Height = 2000;
    unsigned seed = 12345;
    // A linear congruential step that drops the low 8 bits before the modulus. Centres fall in
    // [0,3000)×[0,2000), widths in 20–139 and heights in 10–39.
    auto next = [&seed](unsigned range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    for (int i = 0; i < count; ++i) {
        TMapNode node;
        node.Name = "room" + std::to_string(i);
        m.graph.Nodes.push_back(node);
        // Because the seed is fixed, every run builds the same map.
        m.layout.Nodes.push_back({static_cast<double>(next(3000)), static_cast<double>(next(2000)),
                                  20.0 + next(120), 10.0 + next(30)});
    }
    for (int i = 0; i + 1 < count; ++i) {
        const TLayoutNode& a = m.layout.Nodes[static_cast<size_t>(i)];
        const TLayoutNode& b = m.layout.Nodes[static_cast<size_t>(i + 1)];
        m.graph.Edges.push_back({i, i + 1, TLinkKind::Goto});
        TLayoutEdge curve;
        // Each curve bulges 60 units up from a and down into b, so it leaves the line between
        // them.
        curve.Curve = {{a.X, a.Y}, {a.X + 40, a.Y - 60}, {b.X - 40, b.Y + 60}, {b.X, b.Y}};
        m.layout.Edges.push_back(curve);
        // The even-numbered edge is the curve to the next node and the odd one is the straight
        // line to this node; for 600 nodes, i=0 gives 11 and i=1 gives 48.
        const int far = (i * 37 + 11) % count;
        const TLayoutNode& c = m.layout.Nodes[static_cast<size_t>(far)];
        m.graph.Edges.push_back({i, far, TLinkKind::Proc});
        TLayoutEdge line;
        line.Straight = true;
        // The straight link repeats each end to keep the four-point shape, and its tip lies 5
        // units off the target's centre on each axis.
        line.Curve = {{a.X, a.Y}, {a.X, a.Y}, {c.X, c.Y}, {c.X, c.Y}};
        line.Arrow = true;
        line.Tip = {c.X + 5, c.Y + 5};
        m.layout.Edges.push_back(line);
    }
    return m;
}

QPointF cubicAt(const QPointF* p, double t)
{
    // A cubic in Bernstein form: t=0 gives p[0], t=1 gives p[3], and t=0.5 gives
    // (p0+3p1+3p2+p3)/8.
    const double u = 1 - t;
    return u * u * u * p[0] + 3 * u * u * t * p[1] + 3 * u * t * t * p[2] + t * t * t * p[3];
}

// Whether a link's drawing reaches into the area: its curve sampled finely, or its line.
bool edgeMeets(const TMapPicture& picture, int edge, const QRectF& area)
{
    const TMapPictureEdge& e = picture.Edges[static_cast<size_t>(edge)];
    const QPointF* p = picture.Points.data() + e.First;
    if (e.Straight) {
        double t0 = 0, t1 = 0;
        return ClipToRect(picture.EdgeLine(edge), area, t0, t1);
    }
    // Segment k uses points k to k+3, so a run of 4 points is one segment and a run of 7 is two.
    // With 65 samples per segment, a curve that only grazes the area between samples is not
    // counted.
    for (uint32_t k = 0; k + 3 < e.Count; k += 3)
        for (int s = 0; s <= 64; ++s)
            if (area.contains(cubicAt(p + k, s / 64.0)))
                return true;
    return false;
}

class MapPictureTest : public testing::Test {
protected:
    void SetUp() override
    {
        // 600 nodes give 1198 edges: one curve and one line for each of the first 599 nodes.
        map = scattered(600);
        picture = MakeMapPicture(map.graph, map.layout);
        ASSERT_EQ(picture->Nodes.size(), 600u);
        ASSERT_EQ(picture->Edges.size(), map.graph.Edges.size());
    }

    TScattered map;
    std::shared_ptr<const TMapPicture> picture;
};

TEST_F(MapPictureTest, NodeAtFindsTheTopmostBoxUnderEveryPoint)
{
    int hits = 0;
    // The scan covers the drawing every 7 units, plus 30 beyond each side.
    for (double y = -30; y < 2060; y += 7)
        for (double x = -30; x < 3060; x += 7) {
            const QPointF point(x, y);
            int expected = -1;
            // Searching from the last node down makes the highest index win, so later boxes lie on
            // top; each box is grown by 3 on every side, and -1 means no box.
            for (int i = static_cast<int>(picture->Nodes.size()) - 1; i >= 0 && expected < 0; --i)
                if (picture->Nodes[static_cast<size_t>(i)].Box.adjusted(-3, -3, 3, 3).contains(point))
                    expected = i;
            ASSERT_EQ(picture->NodeAt(point), expected) << x << ", " << y;
            hits += expected >= 0 ? 1 : 0;
        }
    EXPECT_GT(hits, 1000) << "the fixture covers a good part of the drawing";
}

TEST_F(MapPictureTest, TheGridGivesEveryNodeMeetingAnAreaOnceInOrder)
{
    // The same stamp and generation carry over from one area to the next.
    std::vector<uint32_t> stamp(picture->Nodes.size(), 0), found;
    uint32_t generation = 0;
    const QRectF areas[] = {
        {100, 100, 5, 5},       // inside one cell
        {400, 300, 900, 700},   // many cells
        {-500, -500, 600, 600}, // partly outside the drawing
        {5000, 5000, 100, 100}, // wholly outside
        {-100, -100, 3300, 2300}, // all of it
    };
    for (const QRectF& area : areas) {
        picture->NodeGrid.Collect(area, stamp, generation, found);
        EXPECT_TRUE(std::is_sorted(found.begin(), found.end()));
        EXPECT_EQ(std::adjacent_find(found.begin(), found.end()), found.end()) << "each once";
        const double cell = picture->NodeGrid.Cell;
        // A box meeting the area must be listed, and a listed box may lie at most one cell beyond
        // the area.
        for (size_t i = 0; i < picture->Nodes.size(); ++i) {
            const QRectF box = picture->Nodes[i].Box.adjusted(-3, -3, 3, 3);
            const bool listed = std::binary_search(found.begin(), found.end(), static_cast<uint32_t>(i));
            if (box.intersects(area))
                EXPECT_TRUE(listed) << i;
            // What is listed lies in a cell the area meets.
            if (listed)
                EXPECT_TRUE(box.intersects(area.adjusted(-cell, -cell, cell, cell))) << i;
        }
    }
    picture->NodeGrid.Collect(areas[4], stamp, generation, found);
    // This area covers the whole drawing with a margin, and the count equals the number of nodes,
    // so found is refilled rather than appended to.
    EXPECT_EQ(found.size(), picture->Nodes.size());
}

TEST_F(MapPictureTest, EdgesInMissesNoLinkInSightAndLeavesOutStraightOnesThatPassBy)
{
    std::vector<uint32_t> found;
    int leftOut = 0;
    for (const QRectF& area : {QRectF(100, 100, 300, 200), QRectF(1500, 900, 40, 40), QRectF(2800, 0, 400, 2000)}) {
        picture->EdgesIn(area, found);
        for (size_t i = 0; i < picture->Edges.size(); ++i) {
            const bool listed = std::binary_search(found.begin(), found.end(), static_cast<uint32_t>(i));
            // Any link the sampled check finds inside the area must be listed.
            if (edgeMeets(*picture, static_cast<int>(i), area))
                EXPECT_TRUE(listed) << i;
            if (picture->Edges[i].Straight && !listed)
                ++leftOut;
            // A straight link listed passes near the area.
            if (listed && picture->Edges[i].Straight)
                EXPECT_TRUE(edgeMeets(*picture, static_cast<int>(i), area.adjusted(-20, -20, 20, 20))) << i;
        }
    }
    // More than a hundred straight links left out over the three areas shows that those passing
    // elsewhere are dropped.
    EXPECT_GT(leftOut, 100);
}

TEST_F(MapPictureTest, PathsArrowsAndLabelsAreTheLayouts)
{
    // The curved link 0 and the straight link 1 from node 0.
    const QPainterPath path = picture->EdgePath(0);
    // A four-point link is one cubic: a moveTo followed by the three elements of a curveTo.
    ASSERT_EQ(path.elementCount(), 4);
    EXPECT_EQ(QPointF(path.elementAt(3)), QPointF(map.layout.Nodes[1].X, map.layout.Nodes[1].Y));
    // Link 0 is a curve with no Arrow, so it has no head.
    EXPECT_TRUE(picture->EdgeArrow(0).isEmpty());
    const QPolygonF arrow = picture->EdgeArrow(1);
    ASSERT_EQ(arrow.size(), 3);
    // The head is a triangle whose first corner is the layout's Tip.
    EXPECT_EQ(arrow[0], QPointF(map.layout.Edges[1].Tip.X, map.layout.Edges[1].Tip.Y));
    EXPECT_EQ(picture->Label(0), QStringLiteral("room0"));
    EXPECT_EQ(picture->Label(599), QStringLiteral("room599"));
}

TEST(MapPicture, AFailedOrMismatchedLayoutGivesAnEmptyPicture)
{
    TScattered m = scattered(5);
    TGraphLayout failed = m.layout;
    failed.Ok = false;
    TGraphLayout shortOfNodes = m.layout;
    shortOfNodes.Nodes.pop_back();
    TGraphLayout shortOfEdges = m.layout;
    shortOfEdges.Edges.pop_back();
    // The three broken layouts are a failed one, one a node short and one an edge short.
    for (const TGraphLayout* layout : {&failed, &shortOfNodes, &shortOfEdges}) {
        const auto picture = MakeMapPicture(m.graph, *layout);
        EXPECT_TRUE(picture->Empty());
        EXPECT_EQ(picture->NodeAt({m.layout.Nodes[0].X, m.layout.Nodes[0].Y}), -1);
        // found starts out non-empty to show that EdgesIn clears it.
        std::vector<uint32_t> found{1, 2};
        picture->EdgesIn(QRectF(-1e6, -1e6, 2e6, 2e6), found);
        EXPECT_TRUE(found.empty());
    }
    EXPECT_FALSE(MakeMapPicture(m.graph, m.layout)->Empty());
}

TEST(MapPicture, ClipToRectGivesThePartInside)
{
    const QRectF box(0, 0, 100, 100);
    struct Case {
        QLineF line;
        bool meets;
        double t0, t1;
    };
    // Running across from x=-100 to 200, the line meets x=0 at t=100/300 and x=100 at t=200/300.
    // The upright line into the box enters at y=0, t=0.5, and ends inside.
    const Case cases[] = {
        {{10, 10, 90, 90}, true, 0, 1},        // inside
        {{-100, 50, 200, 50}, true, 1 / 3.0, 2 / 3.0}, // across
        {{50, -50, 50, 50}, true, 0.5, 1},     // into it
        {{-10, -10, -10, 200}, false, 0, 0},   // beside it, upright
        {{150, 0, 300, 200}, false, 0, 0},     // beside it, aslant
        {{-50, 60, 60, -50}, true, 0, 0},      // across a corner (its ends checked only)
    };
    for (const Case& c : cases) {
        double t0 = -1, t1 = -1;
        EXPECT_EQ(ClipToRect(c.line, box, t0, t1), c.meets) << c.line.x1() << "," << c.line.y1();
        if (!c.meets)
            continue;
        // Both ends of the part lie on the rectangle or inside it.
        EXPECT_TRUE(box.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(c.line.pointAt(t0)));
        EXPECT_TRUE(box.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(c.line.pointAt(t1)));
        // Cases whose expected t1 is 0 skip the exact comparison.
        if (c.t1 > 0) {
            EXPECT_NEAR(t0, c.t0, 1e-9);
            EXPECT_NEAR(t1, c.t1, 1e-9);
        }
    }
}

TEST(MapPicture, ReleaseOnWorkerFreesOffTheCallingThread)
{
    std::atomic<QThread*> freedOn{nullptr};
    {
        // The deleter records which thread frees the int.
        std::shared_ptr<const int> object(new int(7), [&freedOn](const int* p) {
            freedOn = QThread::currentThread();
            delete p;
        });
        ReleaseOnWorker(std::move(object));
        // After the move the test holds no owner, so the last release happens wherever
        // ReleaseOnWorker drops it.
        EXPECT_FALSE(object);
    }
    // The global pool is drained before freedOn is read.
    QThreadPool::globalInstance()->waitForDone();
    ASSERT_NE(freedOn.load(), nullptr);
    EXPECT_NE(freedOn.load(), QThread::currentThread());
}

} // namespace
