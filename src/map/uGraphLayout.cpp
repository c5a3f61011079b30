/*
 * Turns a quest graph into drawing positions with Graphviz and turns a finished layout back into
 * SVG. `build` makes a Graphviz graph from the quest's nodes and edges. `layoutAll` runs dot or
 * sfdp on it and reads back node boxes and link curves, flipped so that y grows downwards from the
 * top-left corner. `LayoutQuestGraph` lays out only the linked nodes and packs the unlinked ones
 * in a grid below. On a large dot graph, a first ranking pass finds links that span many ranks;
 * these are left out of the layout and drawn straight. Every Graphviz call runs under one mutex,
 * with C numbers on the calling thread and messages collected into that call's own text.
 */
#include "map/uGraphLayout.h"

#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>

#include <clocale>
#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

namespace {

// Stored in every layout result; it matches the fontsize "10" that `build` gives each node.
constexpr double kFontSize = 10;
// Graphviz gives node width and height in inches, and all coordinates here are points, so sizes
// are multiplied by this.
constexpr double kPointsPerInch = 72;

// One lock for all Graphviz work: the shared context and the global `g_messages` pointer allow
// only one call at a time.
std::mutex& graphvizLock()
{
    static std::mutex lock;
    return lock;
}

// Graphviz reports through one global handler; collect into the call's text.
std::string* g_messages = nullptr;

// Appends to the running call's text only while `g_messages` is set; outside a call, messages are
// dropped. Returns 0 for Graphviz's handler contract.
int collectMessage(char* text)
{
    if (g_messages && text)
        *g_messages += text;
    return 0;
}

// One context for the life of the program: plugins are loaded once.
GVC_t* context()
{
    // Runs once, on first use: the handler and the error level are set before the context exists,
    // so every later message goes to `collectMessage`.
    static GVC_t* gvc = [] {
        agseterrf(collectMessage);
        agseterr(AGERR);
        return gvContext();
    }();
    return gvc;
}

// Graphviz reads and writes numbers with the C library, which follows the
// process's numeric locale (Qt sets it from the environment: a decimal comma
// in many languages). Graphviz calls see the C numbers, on this thread only.
class TCNumbers {
public:
    // Copies the global locale with its numeric part replaced by "C" and installs it for this
    // thread only. When `newlocale` fails, it leaves `base` untouched, so `base` is freed here.
    // When either step fails, the thread keeps its own locale.
    TCNumbers()
    {
        if (locale_t base = duplocale(LC_GLOBAL_LOCALE)) {
            m_numbers = newlocale(LC_NUMERIC_MASK, "C", base);
            if (!m_numbers)
                freelocale(base);
        }
        if (m_numbers)
            m_previous = uselocale(m_numbers);
    }
    // The previous locale is put back before the copy is freed, because a locale must not be freed
    // while it is in use.
    ~TCNumbers()
    {
        if (m_numbers) {
            uselocale(m_previous);
            freelocale(m_numbers);
        }
    }
    // Not copyable, so the locale is restored and freed exactly once.
    TCNumbers(const TCNumbers&) = delete;
    TCNumbers& operator=(const TCNumbers&) = delete;

private:
    locale_t m_numbers = nullptr;
    locale_t m_previous = nullptr;
};

// Lets the graph handle close the Graphviz graph on every return path, the failure paths included.
struct TGraphCloser {
    void operator()(Agraph_t* g) const { agclose(g); }
};
using TGraphHandle = std::unique_ptr<Agraph_t, TGraphCloser>;

// A label in Graphviz's escaped-string form: a backslash stands for itself.
std::string labelText(const std::string& name)
{
    // Doubles each backslash: a name `a\nb` becomes `a\\nb`, so Graphviz shows the backslash and
    // the n instead of breaking the line.
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        if (c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// `agxset` takes a non-const `char*`; this wraps the cast for `std::string` values.
void set(void* object, Agsym_t* sym, const std::string& value)
{
    agxset(object, sym, const_cast<char*>(value.c_str()));
}

// `nodes[i]` belongs to `graph.Nodes[i]`, and `edges[i]` to `graph.Edges[i]`; a left-out edge
// stays as nullptr so these indices stay aligned.
struct TBuilt {
    TGraphHandle graph;
    std::vector<Agnode_t*> nodes;
    std::vector<Agedge_t*> edges;
};

// The Graphviz graph of the quest graph; `styled` adds the colours and line
// styles that a drawing by Graphviz itself needs.
TBuilt build(const TQuestGraph& graph, const std::string& engine, bool styled,
             const std::vector<char>* leftOut = nullptr)
{
    TBuilt b;
    // A writable array, because `agopen` takes a non-const name.
    char name[] = "quest";
    b.graph.reset(agopen(name, Agdirected, nullptr));
    Agraph_t* g = b.graph.get();
    auto graphAttr = [&](const char* key, const char* value) {
        agattr(g, AGRAPH, const_cast<char*>(key), const_cast<char*>(value));
    };
    // Spacing for dot, and no overlaps and straight lines for sfdp; any other engine, such as
    // "nop2", gets neither.
    if (engine == "dot") {
        graphAttr("rankdir", "TB");
        graphAttr("nodesep", "0.2");
        graphAttr("ranksep", "0.4");
    } else if (engine == "sfdp") {
        graphAttr("overlap", "false");
        graphAttr("splines", "false");
    }
    if (styled) {
        graphAttr("bgcolor", "white");
        graphAttr("fontname", "sans-serif");
    }
    // Defaults are declared once on the graph. The returned symbols are used below to change
    // single nodes; `shape` is never changed.
    Agsym_t* shape = agattr(g, AGNODE, const_cast<char*>("shape"), const_cast<char*>("box"));
    Agsym_t* style = agattr(g, AGNODE, const_cast<char*>("style"), const_cast<char*>("rounded"));
    agattr(g, AGNODE, const_cast<char*>("fontsize"), const_cast<char*>("10"));
    agattr(g, AGNODE, const_cast<char*>("height"), const_cast<char*>("0.3"));
    agattr(g, AGNODE, const_cast<char*>("margin"), const_cast<char*>("0.08,0.03"));
    Agsym_t* label = agattr(g, AGNODE, const_cast<char*>("label"), const_cast<char*>(""));
    Agsym_t* color = agattr(g, AGNODE, const_cast<char*>("color"), const_cast<char*>("black"));
    Agsym_t* fontcolor = agattr(g, AGNODE, const_cast<char*>("fontcolor"), const_cast<char*>("black"));
    Agsym_t* fillcolor = agattr(g, AGNODE, const_cast<char*>("fillcolor"), const_cast<char*>("white"));
    Agsym_t* peripheries = agattr(g, AGNODE, const_cast<char*>("peripheries"), const_cast<char*>("1"));
    Agsym_t* edgeStyle = agattr(g, AGEDGE, const_cast<char*>("style"), const_cast<char*>("solid"));
    agattr(g, AGEDGE, const_cast<char*>("arrowsize"), const_cast<char*>("0.7"));
    (void)shape;
    if (styled)
        agattr(g, AGNODE, const_cast<char*>("fontname"), const_cast<char*>("sans-serif"));

    b.nodes.reserve(graph.Nodes.size());
    for (size_t i = 0; i < graph.Nodes.size(); ++i) {
        const TMapNode& node = graph.Nodes[i];
        // The ids "n0", "n1", … are unique, so each index gets its own node even when two
        // locations share a name; the name travels only in the label.
        std::string id = "n" + std::to_string(i);
        Agnode_t* n = agnode(g, id.data(), 1);
        set(n, label, labelText(node.Name));
        // A start location gets a double outline in both the plain and the styled graph.
        if (node.Start)
            set(n, peripheries, "2");
        if (styled) {
            set(n, style, "rounded,filled");
            // A missing location is drawn red even when it is also unreferenced.
            if (node.Missing) {
                set(n, color, "red");
                set(n, fontcolor, "red");
                set(n, fillcolor, "#fff0f0");
            } else if (node.Unreferenced) {
                set(n, color, "gray60");
                set(n, fontcolor, "gray50");
                set(n, fillcolor, "#f0f0f0");
            }
        }
        b.nodes.push_back(n);
    }
    b.edges.reserve(graph.Edges.size());
    for (size_t i = 0; i < graph.Edges.size(); ++i) {
        // A link flagged in `leftOut` gets no Graphviz edge, only a nullptr placeholder.
        if (leftOut && (*leftOut)[i]) {
            b.edges.push_back(nullptr);
            continue;
        }
        const TMapEdge& edge = graph.Edges[i];
        // `From` and `To` index `b.nodes` directly, so they must be valid node numbers.
        Agedge_t* e = agedge(g, b.nodes[static_cast<size_t>(edge.From)], b.nodes[static_cast<size_t>(edge.To)],
                             nullptr, 1);
        set(e, edgeStyle, LinkStyleName(edge.Kind));
        b.edges.push_back(e);
    }
    return b;
}

// Graphviz's y grows upwards. With top = 500, a point at y = 120 becomes y = 380 measured from the
// top.
TLayoutPoint flip(pointf p, double top)
{
    return {p.x, top - p.y};
}

// Dot's first pass alone, which sizes and ranks the nodes: `read` is given
// each node in order. False when it fails.
template <typename Read>
bool firstPass(GVC_t* gvc, const TQuestGraph& graph, Read read)
{
    TBuilt b = build(graph, "dot", false);
    // Phase 1 makes dot stop after ranking, which also gives each node its size.
    agattr(b.graph.get(), AGRAPH, const_cast<char*>("phase"), const_cast<char*>("1"));
    if (gvLayout(gvc, b.graph.get(), "dot") != 0)
        return false;
    for (Agnode_t* n : b.nodes)
        read(n);
    // Only the layout data is freed here; the graph is closed by its handle when `b` goes out of
    // scope.
    gvFreeLayout(gvc, b.graph.get());
    return true;
}

// The rank of every node. Empty when it fails.
std::vector<int> rankNodes(GVC_t* gvc, const TQuestGraph& graph)
{
    std::vector<int> ranks;
    ranks.reserve(graph.Nodes.size());
    if (!firstPass(gvc, graph, [&ranks](Agnode_t* n) {
            const char* rank = agget(n, const_cast<char*>("rank"));
            // A missing or empty rank counts as 0.
            ranks.push_back(rank && *rank ? std::atoi(rank) : 0);
        }))
        return {};
    return ranks;
}

// Where the line from a box's centre in direction (dx, dy) leaves the box.
TLayoutPoint boxExit(const TLayoutNode& box, double dx, double dy)
{
    // Scales the unit direction until it meets a vertical or a horizontal side, and the nearer
    // side wins. For a 100×20 box and direction (0.6, 0.8), sx = 83.3 and sy = 12.5, so t = 12.5
    // and the exit is (X+7.5, Y+10). A near-zero component gives 1e300 so that it never wins.
    const double sx = std::abs(dx) > 1e-9 ? box.Width / 2 / std::abs(dx) : 1e300;
    const double sy = std::abs(dy) > 1e-9 ? box.Height / 2 / std::abs(dy) : 1e300;
    const double t = std::min(sx, sy);
    return {box.X + dx * t, box.Y + dy * t};
}

// A straight link from box to box, ending in an arrow head at the target's border.
TLayoutEdge straightEdge(const TLayoutNode& from, const TLayoutNode& to)
{
    constexpr double kArrowLength = 7;
    TLayoutEdge edge;
    edge.Straight = true;
    double dx = to.X - from.X, dy = to.Y - from.Y;
    const double length = std::hypot(dx, dy);
    // Boxes with the same centre give an edge with no curve and no arrow.
    if (length < 1e-6)
        return edge;
    dx /= length;
    dy /= length;
    const TLayoutPoint start = boxExit(from, dx, dy);
    const TLayoutPoint tip = boxExit(to, -dx, -dy);
    const double run = std::hypot(tip.X - start.X, tip.Y - start.Y);
    if (run <= kArrowLength)
        return edge; // the boxes touch: nothing to draw between them
    // The line stops 7 points short of the tip, leaving the gap that the arrow head fills.
    const TLayoutPoint end{tip.X - dx * kArrowLength, tip.Y - dy * kArrowLength};
    // Control points at one third and two thirds make the cubic Bézier a straight line, in the
    // same form as Graphviz's curves.
    edge.Curve = {start,
                  {start.X + (end.X - start.X) / 3, start.Y + (end.Y - start.Y) / 3},
                  {start.X + (end.X - start.X) * 2 / 3, start.Y + (end.Y - start.Y) * 2 / 3},
                  end};
    edge.Arrow = true;
    edge.Tip = tip;
    return edge;
}

std::string number(double value)
{
    char text[32];
    // Two decimals; under `TCNumbers` this always uses a decimal point, as Graphviz's "pos"
    // strings need.
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

} // namespace

std::string LayoutEngineFor(const TQuestGraph& graph, const TLayoutOptions& options, bool* fallback)
{
    // Both limits are strict. With FallbackNodes = 500, a graph of 500 nodes uses dot and one of
    // 501 uses sfdp.
    const bool large = static_cast<int>(graph.Nodes.size()) > options.FallbackNodes
                       || static_cast<int>(graph.Edges.size()) > options.FallbackEdges;
    if (fallback)
        *fallback = large;
    return large ? "sfdp" : "dot";
}

namespace {

// The layout of a graph by Graphviz, every node taking part.
TGraphLayout layoutAll(const TQuestGraph& graph, const TLayoutOptions& options)
{
    TGraphLayout result;
    result.Engine = LayoutEngineFor(graph, options, &result.Fallback);
    result.FontSize = kFontSize;
    // An empty graph succeeds without calling Graphviz; its size keeps the defaults of
    // `TGraphLayout`.
    if (graph.Nodes.empty()) {
        result.Ok = true;
        return result;
    }

    std::lock_guard guard(graphvizLock());
    const TCNumbers numbers;
    std::string messages;
    // Points the handler at this call's text. Both exit paths below reset it before `messages`
    // goes away.
    g_messages = &messages;
    GVC_t* gvc = context();
    std::vector<char> longLinks;
    // Ranking runs only for dot on more than LongLinkNodes nodes. With LongLinkRanks = 3, a link
    // from rank 2 to rank 7 (span 5) is left out. When ranking fails, no link is left out.
    if (result.Engine == "dot" && static_cast<int>(graph.Nodes.size()) > options.LongLinkNodes) {
        const std::vector<int> ranks = rankNodes(gvc, graph);
        if (ranks.size() == graph.Nodes.size()) {
            longLinks.resize(graph.Edges.size());
            for (size_t i = 0; i < graph.Edges.size(); ++i) {
                const TMapEdge& edge = graph.Edges[i];
                const int span = ranks[static_cast<size_t>(edge.To)] - ranks[static_cast<size_t>(edge.From)];
                longLinks[i] = std::abs(span) > options.LongLinkRanks ? 1 : 0;
            }
        }
    }
    TBuilt b = build(graph, result.Engine, false, longLinks.empty() ? nullptr : &longLinks);
    // The collected Graphviz messages become the error. Without them, a generic text is used.
    if (gvLayout(gvc, b.graph.get(), result.Engine.c_str()) != 0) {
        g_messages = nullptr;
        result.Error = messages.empty() ? "the layout failed" : messages;
        return result;
    }
    g_messages = nullptr;

    // `top` flips y, and `left` shifts x, so the drawing starts at (0, 0) in its top-left corner.
    const boxf bb = GD_bb(b.graph.get());
    const double top = bb.UR.y;
    result.Width = bb.UR.x - bb.LL.x;
    result.Height = bb.UR.y - bb.LL.y;
    const double left = bb.LL.x;
    auto at = [&](pointf p) {
        TLayoutPoint q = flip(p, top);
        q.X -= left;
        return q;
    };

    result.Nodes.reserve(b.nodes.size());
    for (Agnode_t* n : b.nodes) {
        const TLayoutPoint c = at(ND_coord(n));
        result.Nodes.push_back({c.X, c.Y, ND_width(n) * kPointsPerInch, ND_height(n) * kPointsPerInch});
    }
    result.Edges.reserve(b.edges.size());
    for (size_t i = 0; i < b.edges.size(); ++i) {
        Agedge_t* e = b.edges[i];
        // A left-out link is drawn straight between the boxes that were just laid out, and
        // counted.
        if (!e) {
            const TMapEdge& edge = graph.Edges[i];
            result.Edges.push_back(straightEdge(result.Nodes[static_cast<size_t>(edge.From)],
                                                result.Nodes[static_cast<size_t>(edge.To)]));
            ++result.StraightEdges;
            continue;
        }
        TLayoutEdge out;
        // Graphviz can split a link into several Bézier pieces, which are joined into one curve
        // here. Inserting `last` and `p` adds a straight cubic segment (last, last, p, p), so the
        // curve stays a chain of 3k+1 points.
        if (const splines* spl = ED_spl(e); spl && spl->size > 0) {
            for (int s = 0; s < spl->size; ++s) {
                const bezier& bz = spl->list[s];
                for (int i = 0; i < bz.size; ++i) {
                    // Further pieces continue with a straight join to their start.
                    if (s > 0 && i == 0) {
                        const TLayoutPoint p = at(bz.list[0]);
                        const TLayoutPoint last = out.Curve.back();
                        out.Curve.insert(out.Curve.end(), {last, p});
                    }
                    out.Curve.push_back(at(bz.list[i]));
                }
                // `eflag` marks an arrow head at the end; `ep` is its tip.
                if (bz.eflag) {
                    out.Arrow = true;
                    out.Tip = at(bz.ep);
                }
            }
        }
        result.Edges.push_back(std::move(out));
    }
    // A Graphviz edge without a spline leaves an empty curve and no arrow.
    gvFreeLayout(gvc, b.graph.get());
    result.Ok = true;
    return result;
}

// The boxes Graphviz gives the nodes (its first pass sizes them), at (0, 0);
// empty when it fails.
std::vector<TLayoutNode> nodeSizes(const TQuestGraph& graph)
{
    // Locks on its own, because it is called after `layoutAll` has released the lock.
    std::lock_guard guard(graphvizLock());
    const TCNumbers numbers;
    std::vector<TLayoutNode> sizes;
    sizes.reserve(graph.Nodes.size());
    if (!firstPass(context(), graph, [&sizes](Agnode_t* n) {
            sizes.push_back({0, 0, ND_width(n) * kPointsPerInch, ND_height(n) * kPointsPerInch});
        }))
        return {};
    return sizes;
}

} // namespace

TGraphLayout LayoutQuestGraph(const TQuestGraph& graph, const TLayoutOptions& options)
{
    // Locations without links are left out of the layout (which would put
    // them in one long row) and packed in a block below the drawing.
    std::vector<int> partOf(graph.Nodes.size(), -1);
    for (const TMapEdge& edge : graph.Edges)
        partOf[static_cast<size_t>(edge.From)] = partOf[static_cast<size_t>(edge.To)] = 0;
    TQuestGraph linked, lone;
    std::vector<int> loneNodes;
    for (size_t i = 0; i < graph.Nodes.size(); ++i) {
        if (partOf[i] < 0) {
            loneNodes.push_back(static_cast<int>(i));
            lone.Nodes.push_back(graph.Nodes[i]);
        } else {
            partOf[i] = static_cast<int>(linked.Nodes.size());
            linked.Nodes.push_back(graph.Nodes[i]);
        }
    }
    // With no lone nodes, the graph is laid out as it is, with no renumbering.
    if (loneNodes.empty())
        return layoutAll(graph, options);
    // Links are renumbered into `linked`'s node indices through `partOf`.
    for (const TMapEdge& edge : graph.Edges)
        linked.Edges.push_back({partOf[static_cast<size_t>(edge.From)], partOf[static_cast<size_t>(edge.To)], edge.Kind});
    TGraphLayout part = layoutAll(linked, options);
    if (!part.Ok)
        return part;
    // When every node is lone, `linked` is empty and `part` is an empty Ok layout, so only the
    // block below is placed.
    const std::vector<TLayoutNode> sizes = nodeSizes(lone);
    if (sizes.size() != loneNodes.size()) {
        part.Ok = false;
        part.Error = "the layout failed";
        return part;
    }

    // A block of equal cells about as wide as it is high, or as wide as the drawing above it.
    constexpr double kGapX = 12;
    constexpr double kGapY = 10;
    constexpr double kBelow = 36;
    double cellWidth = 0, cellHeight = 0;
    for (const TLayoutNode& box : sizes) {
        cellWidth = std::max(cellWidth, box.Width);
        cellHeight = std::max(cellHeight, box.Height);
    }
    cellWidth += kGapX;
    cellHeight += kGapY;
    const size_t count = sizes.size();
    // Aims for a square block. For 12 cells of 80×20, sqrt(12·20/80) = 1.73 rounds up to 2
    // columns: 160 wide by 120 high.
    size_t columns = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(count) * cellHeight / cellWidth)));
    if (!linked.Nodes.empty())
        columns = std::max(columns, static_cast<size_t>((part.Width + kGapX) / cellWidth));
    // Never more columns than cells, and at least one, so the row count below never divides by
    // zero.
    columns = std::clamp<size_t>(columns, 1, count);
    const size_t rows = (count + columns - 1) / columns;
    // The block starts 36 points below the drawing, or at the top when there is no drawing.
    const double top = linked.Nodes.empty() ? 0 : part.Height + kBelow;

    TGraphLayout result = std::move(part);
    std::vector<TLayoutNode> placed = std::move(result.Nodes);
    // Moves the result back to the full graph's numbering; linked boxes are copied through
    // `partOf`.
    result.Nodes.assign(graph.Nodes.size(), {});
    for (size_t i = 0; i < graph.Nodes.size(); ++i)
        if (partOf[i] >= 0)
            result.Nodes[i] = placed[static_cast<size_t>(partOf[i])];
    for (size_t k = 0; k < count; ++k) {
        TLayoutNode box = sizes[k];
        // Each box is centred in its cell. With 5 columns, k = 7 lands in column 2 of row 1.
        box.X = static_cast<double>(k % columns) * cellWidth + (cellWidth - kGapX) / 2;
        box.Y = top + static_cast<double>(k / columns) * cellHeight + (cellHeight - kGapY) / 2;
        result.Nodes[static_cast<size_t>(loneNodes[k])] = box;
    }
    // The width covers both the drawing and the block, without the block's trailing gap.
    result.Width = std::max(linked.Nodes.empty() ? 0.0 : result.Width, static_cast<double>(columns) * cellWidth - kGapX);
    result.Height = top + static_cast<double>(rows) * cellHeight - kGapY;
    return result;
}

bool RenderQuestGraphSvg(const TQuestGraph& graph, std::string& svg, std::string& error, const TLayoutOptions& options)
{
    // Lays the graph out first, then draws it with the overload below.
    const TGraphLayout layout = LayoutQuestGraph(graph, options);
    if (!layout.Ok) {
        error = layout.Error.empty() ? "Graphviz could not draw the graph" : layout.Error;
        return false;
    }
    return RenderQuestGraphSvg(graph, layout, svg, error);
}

bool RenderQuestGraphSvg(const TQuestGraph& graph, const TGraphLayout& layout, std::string& svg, std::string& error)
{
    // The layout's vectors are indexed like the graph's; a layout made from another graph is
    // refused.
    if (layout.Nodes.size() != graph.Nodes.size() || layout.Edges.size() != graph.Edges.size()) {
        error = "the layout is not the graph's";
        return false;
    }
    std::lock_guard guard(graphvizLock());
    const TCNumbers numbers;
    std::string messages;
    g_messages = &messages;
    GVC_t* gvc = context();
    // Graphviz draws the positions it is given (the "-n2" mode): nodes at their
    // centres, links along their curves, in points with y growing upwards.
    TBuilt b = build(graph, "nop2", true);
    Agraph_t* g = b.graph.get();
    Agsym_t* nodePos = agattr(g, AGNODE, const_cast<char*>("pos"), const_cast<char*>(""));
    Agsym_t* edgePos = agattr(g, AGEDGE, const_cast<char*>("pos"), const_cast<char*>(""));
    const double top = layout.Height;
    // Flips y back to Graphviz's upward axis, using the layout's height as the top.
    auto point = [&](const TLayoutPoint& p) { return number(p.X) + "," + number(top - p.Y); };
    for (size_t i = 0; i < b.nodes.size(); ++i)
        set(b.nodes[i], nodePos, point({layout.Nodes[i].X, layout.Nodes[i].Y}));
    for (size_t i = 0; i < b.edges.size(); ++i) {
        const TLayoutEdge& edge = layout.Edges[i];
        std::string pos;
        // Graphviz's edge position form: an optional "e,tip" for an arrow head, then the curve's
        // points separated by spaces. An edge without a curve gets no position.
        if (edge.Arrow && !edge.Curve.empty())
            pos = "e," + point(edge.Tip);
        for (const TLayoutPoint& p : edge.Curve)
            pos += (pos.empty() ? "" : " ") + point(p);
        if (!edge.Curve.empty())
            set(b.edges[i], edgePos, pos);
    }
    // "nop2" keeps the positions and curves given above instead of computing new ones.
    bool ok = gvLayout(gvc, g, "nop2") == 0;
    if (ok) {
        char* data = nullptr;
        unsigned int length = 0;
        // Success needs both a zero return and data; the buffer is copied into `svg` before it is
        // freed.
        ok = gvRenderData(gvc, g, "svg", &data, &length) == 0 && data;
        if (ok)
            svg.assign(data, length);
        if (data)
            gvFreeRenderData(data);
        gvFreeLayout(gvc, g);
    }
    // Cleared before return, so later messages are not written into this call's text.
    g_messages = nullptr;
    if (!ok)
        error = messages.empty() ? "Graphviz could not draw the graph" : messages;
    return ok;
}
