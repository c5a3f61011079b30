// The layout by Graphviz: positions and curves that fit the graph, the faster
// engine for large graphs, and the SVG drawing.
#include "map/uGraphLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Builds a straight story of `count` locations where edge i runs from node i to node i+1 with the
// given kind, lines stepping by three. For example, chain(4) gives loc0..loc3 and the edges 0→1,
// 1→2 and 2→3.
TQuestGraph chain(int count, TLinkKind kind = TLinkKind::Btn)
{
    TQuestGraph graph;
    for (int i = 0; i < count; ++i) {
        TMapNode node;
        node.Name = "loc" + std::to_string(i);
        node.File = 0;
        node.Line = i * 3;
        graph.Nodes.push_back(node);
        // The first node has nothing before it, so count nodes give count-1 edges, and chain(0)
        // gives an empty graph.
        if (i > 0)
            graph.Edges.push_back({i - 1, i, kind});
    }
    // The guard keeps chain(0) from marking a start in an empty node list.
    if (count > 0)
        graph.Nodes[0].Start = true;
    return graph;
}

bool overlap(const TLayoutNode& a, const TLayoutNode& b)
{
    return std::abs(a.X - b.X) * 2 < a.Width + b.Width - 0.5 && std::abs(a.Y - b.Y) * 2 < a.Height + b.Height - 0.5;
}

// Measures the gap on each axis beyond the half-size and combines the two by Pythagoras, giving 0
// inside the box. For example, a 10×10 box centred at (0,0) and the point (8,9) give dx 3 and dy
// 4, so the distance is 5.
double distanceToBox(const TLayoutPoint& p, const TLayoutNode& n)
{
    const double dx = std::max(0.0, std::abs(p.X - n.X) - n.Width / 2);
    const double dy = std::max(0.0, std::abs(p.Y - n.Y) - n.Height / 2);
    return std::hypot(dx, dy);
}

// Holds every layout to the same rules: one layout node per graph node and one layout edge per
// graph edge in the same order, every box inside the drawing within one unit, no two boxes
// overlapping, and every link ending within 3 units of its own boxes.
void expectSound(const TQuestGraph& graph, const TGraphLayout& layout)
{
    // An ASSERT here returns only from this helper, so the calling test goes on with its own
    // checks.
    ASSERT_TRUE(layout.Ok) << layout.Error;
    ASSERT_EQ(layout.Nodes.size(), graph.Nodes.size());
    ASSERT_EQ(layout.Edges.size(), graph.Edges.size());
    for (size_t i = 0; i < layout.Nodes.size(); ++i) {
        const TLayoutNode& n = layout.Nodes[i];
        EXPECT_GT(n.Width, 0);
        EXPECT_GT(n.Height, 0);
        EXPECT_GE(n.X - n.Width / 2, -1) << i;
        EXPECT_LE(n.X + n.Width / 2, layout.Width + 1) << i;
        EXPECT_GE(n.Y - n.Height / 2, -1) << i;
        EXPECT_LE(n.Y + n.Height / 2, layout.Height + 1) << i;
        // Only j < i is compared, so each pair is checked once.
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(overlap(n, layout.Nodes[j])) << i << " overlaps " << j;
    }
    for (size_t i = 0; i < graph.Edges.size(); ++i) {
        const TLayoutEdge& e = layout.Edges[i];
        ASSERT_GE(e.Curve.size(), 2u) << i;
        const TLayoutNode& from = layout.Nodes[static_cast<size_t>(graph.Edges[i].From)];
        const TLayoutNode& to = layout.Nodes[static_cast<size_t>(graph.Edges[i].To)];
        EXPECT_LT(distanceToBox(e.Curve.front(), from), 3) << i;
        // When a link has an arrow head, its tip rather than the curve's last point must reach the
        // target box.
        EXPECT_LT(distanceToBox(e.Arrow ? e.Tip : e.Curve.back(), to), 3) << i;
    }
}

// dot ranks a chain from top to bottom, so each location must lie below the one before it, and
// every link must carry an arrow.
TEST(GraphLayout, ChainIsLaidOutTopDownByDot)
{
    const TQuestGraph graph = chain(4);
    const TGraphLayout layout = LayoutQuestGraph(graph);
    expectSound(graph, layout);
    EXPECT_EQ(layout.Engine, "dot");
    EXPECT_FALSE(layout.Fallback);
    for (size_t i = 1; i < layout.Nodes.size(); ++i)
        EXPECT_LT(layout.Nodes[i - 1].Y, layout.Nodes[i].Y);
    for (const TLayoutEdge& e : layout.Edges)
        EXPECT_TRUE(e.Arrow);
}

TEST(GraphLayout, BranchesLoopsAndParallelLinksOfEachKind)
{
    // Two parallel links of different kinds are added, along with a self-loop, a link over the
    // whole chain and flagged nodes; only the general rules of expectSound are checked.
    TQuestGraph graph = chain(12);
    graph.Edges.push_back({3, 1, TLinkKind::Goto});
    graph.Edges.push_back({3, 1, TLinkKind::Proc});
    graph.Edges.push_back({5, 5, TLinkKind::Goto}); // a location that goes to itself
    graph.Edges.push_back({0, 11, TLinkKind::Btn});
    graph.Nodes[7].Missing = true;
    graph.Nodes[8].Unreferenced = true;
    const TGraphLayout layout = LayoutQuestGraph(graph);
    expectSound(graph, layout);
}

TEST(GraphLayout, LongNameGivesAWideBox)
{
    TQuestGraph graph = chain(2);
    // The name is sixty letters followed by backslashes, a "\n" sequence and quotes, and the
    // layout must still succeed and stay sound.
    graph.Nodes[1].Name = std::string(60, 'w') + "\\n \"quoted\" \\";
    const TGraphLayout layout = LayoutQuestGraph(graph);
    expectSound(graph, layout);
    // Compared with the four letters of "loc0", the long label must make a box more than three
    // times as wide.
    EXPECT_GT(layout.Nodes[1].Width, 3 * layout.Nodes[0].Width);
}

TEST(GraphLayout, LargeGraphFallsBackToTheFasterEngineAndSaysSo)
{
    TLayoutOptions options;
    // Setting FallbackNodes to 20 makes the 40-node chain too large for dot.
    options.FallbackNodes = 20;
    TQuestGraph graph = chain(40);
    // Adds back jumps 5→0, 8→3 and so on up to 38→33: twelve more edges on top of the chain's 39.
    for (int i = 0; i + 5 < 40; i += 3)
        graph.Edges.push_back({i + 5, i, TLinkKind::Goto});
    const TGraphLayout layout = LayoutQuestGraph(graph, options);
    expectSound(graph, layout);
    EXPECT_TRUE(layout.Fallback);
    EXPECT_EQ(layout.Engine, "sfdp");

    bool fallback = true;
    // chain(20) has exactly 20 nodes, which still gives dot, so only a count above the limit
    // switches engines; the flag is also cleared even though it was passed in as true.
    EXPECT_EQ(LayoutEngineFor(chain(20), options, &fallback), "dot");
    EXPECT_FALSE(fallback);
    options.FallbackEdges = 10;
    // Once FallbackEdges is 10, the chain's 19 edges alone are enough to switch to sfdp.
    EXPECT_EQ(LayoutEngineFor(chain(20), options, &fallback), "sfdp");
    EXPECT_TRUE(fallback);
}

TEST(GraphLayout, LongLinksOfALargeGraphAreDrawnStraightOverTheLayers)
{
    // A story of 20 locations with a procedure called from its first and
    // last location and a jump from the end back to the start.
    TQuestGraph graph = chain(20);
    // The procedure becomes node 20. Edges 0–18 are the chain, 19 and 20 are the calls, 21 is the
    // jump back and 22 is the short jump.
    TMapNode proc;
    proc.Name = "proc_a";
    graph.Nodes.push_back(proc);
    graph.Edges.push_back({0, 20, TLinkKind::Proc});
    graph.Edges.push_back({19, 20, TLinkKind::Proc});
    graph.Edges.push_back({19, 0, TLinkKind::Goto});
    graph.Edges.push_back({6, 4, TLinkKind::Goto}); // a short jump back stays in the layout

    TLayoutOptions options;
    const TGraphLayout whole = LayoutQuestGraph(graph, options);
    expectSound(graph, whole);
    EXPECT_EQ(whole.StraightEdges, 0); // small graphs keep every link in the layout

    // A limit of 10 below the graph's 21 nodes turns on straight long links while dot still does
    // the layout.
    options.LongLinkNodes = 10;
    const TGraphLayout layout = LayoutQuestGraph(graph, options);
    expectSound(graph, layout);
    EXPECT_EQ(layout.Engine, "dot");
    EXPECT_FALSE(layout.Fallback);
    std::vector<size_t> straight;
    for (size_t i = 0; i < layout.Edges.size(); ++i)
        if (layout.Edges[i].Straight)
            straight.push_back(i);
    EXPECT_EQ(static_cast<int>(straight.size()), layout.StraightEdges);
    // The jump back over the whole story is long, and so is one of the calls;
    // the chain's buttons and the short jump are laid out by dot.
    EXPECT_NE(std::find(straight.begin(), straight.end(), size_t{21}), straight.end());
    EXPECT_GE(straight.size(), 2u);
    // None of the chain's nineteen buttons may be taken out of the layout.
    for (size_t i = 0; i < 19; ++i)
        EXPECT_FALSE(layout.Edges[i].Straight) << i;
    EXPECT_FALSE(layout.Edges[22].Straight);
    // The story stays layered from top to bottom.
    for (size_t i = 1; i < 20; ++i)
        EXPECT_LT(layout.Nodes[i - 1].Y, layout.Nodes[i].Y);
    // A straight link is a line with its arrow head at the target's border.
    for (const size_t i : straight) {
        const TLayoutEdge& e = layout.Edges[i];
        // A straight link keeps the four-point form of a cubic. The cross product divided by the
        // segment's length is the tip's distance from the line through its ends; for example, ends
        // (0,0) and (10,0) with the tip at (5,0) give 0.
        ASSERT_EQ(e.Curve.size(), 4u);
        EXPECT_TRUE(e.Arrow);
        const TLayoutPoint a = e.Curve.front(), b = e.Curve.back();
        const double cross = (e.Tip.X - a.X) * (b.Y - a.Y) - (e.Tip.Y - a.Y) * (b.X - a.X);
        EXPECT_NEAR(cross / std::hypot(b.X - a.X, b.Y - a.Y), 0, 0.01) << i;
    }

    // The SVG drawn from this layout shows the same picture: each link once.
    std::string svg, error;
    // The layout passed in is drawn as it stands, and counting the edge class must find each graph
    // link exactly once, straight ones included.
    ASSERT_TRUE(RenderQuestGraphSvg(graph, layout, svg, error)) << error;
    size_t edges = 0;
    for (size_t at = svg.find("class=\"edge\""); at != std::string::npos; at = svg.find("class=\"edge\"", at + 1))
        ++edges;
    EXPECT_EQ(edges, graph.Edges.size());
    EXPECT_NE(svg.find(">proc_a<"), std::string::npos);
    // A layout made for 21 nodes is refused for a 3-node graph.
    EXPECT_FALSE(RenderQuestGraphSvg(chain(3), layout, svg, error));
}

// Locations without links: a compact block below the linked ones, not a long row.
TEST(GraphLayout, LocationsWithoutLinksFormABlockBelowTheOthers)
{
    TQuestGraph graph = chain(3);
    for (int i = 0; i < 40; ++i) {
        TMapNode node;
        node.Name = "lone" + std::to_string(i);
        // Each insert goes in front of the one before, so lone39 ends up at index 1, lone0 at 40,
        // and loc1 and loc2 move to 41 and 42.
        graph.Nodes.insert(graph.Nodes.begin() + 1, node); // among the linked ones
    }
    for (TMapEdge& edge : graph.Edges) {
        // Every index except node 0 shifts by forty, so the edges become 0→41 and 41→42.
        edge.From = edge.From == 0 ? 0 : edge.From + 40;
        edge.To = edge.To == 0 ? 0 : edge.To + 40;
    }
    const TGraphLayout layout = LayoutQuestGraph(graph);
    expectSound(graph, layout);
    double linkedBottom = 0, loneTop = 1e9, loneLeft = 1e9, loneRight = 0, loneBottom = 0, widths = 0;
    for (size_t i = 0; i < graph.Nodes.size(); ++i) {
        const TLayoutNode& n = layout.Nodes[i];
        // Indices 0, 41 and 42 are the linked locations.
        if (i == 0 || i > 40) {
            linkedBottom = std::max(linkedBottom, n.Y + n.Height / 2);
            continue;
        }
        loneTop = std::min(loneTop, n.Y - n.Height / 2);
        loneBottom = std::max(loneBottom, n.Y + n.Height / 2);
        loneLeft = std::min(loneLeft, n.X - n.Width / 2);
        loneRight = std::max(loneRight, n.X + n.Width / 2);
        widths += n.Width;
    }
    EXPECT_GT(loneTop, linkedBottom);
    // Forty boxes in one row would span their summed widths, so a block under a quarter of that
    // has to use several rows.
    EXPECT_LT(loneRight - loneLeft, widths / 4) << "rows, not one row";
    const double ratio = (loneRight - loneLeft) / (loneBottom - loneTop);
    // A width-to-height ratio between 0.4 and 2.5 keeps the block roughly square.
    EXPECT_GT(ratio, 0.4);
    EXPECT_LT(ratio, 2.5);
    // In their order: the first one at the top left.
    EXPECT_LT(layout.Nodes[1].X, layout.Nodes[2].X);
    EXPECT_LT(layout.Nodes[1].Y, layout.Nodes[40].Y);

    // Without any link the block is the whole drawing.
    TQuestGraph alone;
    // Only the forty lone nodes are copied, and no edges.
    alone.Nodes.assign(graph.Nodes.begin() + 1, graph.Nodes.begin() + 41);
    const TGraphLayout block = LayoutQuestGraph(alone);
    expectSound(alone, block);
    EXPECT_LT(block.Width, widths / 4);
    EXPECT_GT(block.Width / block.Height, 0.4);
    std::string svg, error;
    EXPECT_TRUE(RenderQuestGraphSvg(alone, block, svg, error)) << error;
}

TEST(GraphLayout, EmptyGraph)
{
    // An empty graph is a success with no nodes, not an error.
    const TGraphLayout layout = LayoutQuestGraph({});
    EXPECT_TRUE(layout.Ok);
    EXPECT_TRUE(layout.Nodes.empty());
}

TEST(GraphLayout, SvgDrawsNamesAndStyles)
{
    TQuestGraph graph = chain(3, TLinkKind::Goto);
    graph.Nodes[1].Name = "Зал & <hall>";
    // A Proc link and a Btn link to a missing location are added, so every link style and the
    // missing-location colour appear in the drawing.
    graph.Edges.push_back({2, 0, TLinkKind::Proc});
    TMapNode missing;
    missing.Name = "nowhere";
    missing.Missing = true;
    graph.Nodes.push_back(missing);
    graph.Edges.push_back({0, 3, TLinkKind::Btn});
    std::string svg, error;
    // This overload is given no layout.
    ASSERT_TRUE(RenderQuestGraphSvg(graph, svg, error)) << error;
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find(">loc0<"), std::string::npos);
    // & < > must come out escaped, while the Cyrillic letters pass unchanged.
    EXPECT_NE(svg.find("Зал &amp; &lt;hall&gt;"), std::string::npos);
    EXPECT_NE(svg.find(">nowhere<"), std::string::npos);
    EXPECT_NE(svg.find("stroke=\"red\""), std::string::npos);
    EXPECT_NE(svg.find("stroke-dasharray=\"5,2\""), std::string::npos); // dashed
    EXPECT_NE(svg.find("stroke-dasharray=\"1,5\""), std::string::npos); // dotted
}

} // namespace
