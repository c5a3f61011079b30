#include "map/uGraphLayout.h"

#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>

#include <memory>
#include <mutex>
#include <string>

namespace {

constexpr double kFontSize = 10;
constexpr double kPointsPerInch = 72;

std::mutex& graphvizLock()
{
    static std::mutex lock;
    return lock;
}

// Graphviz reports through one global handler; collect into the call's text.
std::string* g_messages = nullptr;

int collectMessage(char* text)
{
    if (g_messages && text)
        *g_messages += text;
    return 0;
}

// One context for the life of the program: plugins are loaded once.
GVC_t* context()
{
    static GVC_t* gvc = [] {
        agseterrf(collectMessage);
        agseterr(AGERR);
        return gvContext();
    }();
    return gvc;
}

struct TGraphCloser {
    void operator()(Agraph_t* g) const { agclose(g); }
};
using TGraphHandle = std::unique_ptr<Agraph_t, TGraphCloser>;

// A label in Graphviz's escaped-string form: a backslash stands for itself.
std::string labelText(const std::string& name)
{
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        if (c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

void set(void* object, Agsym_t* sym, const std::string& value)
{
    agxset(object, sym, const_cast<char*>(value.c_str()));
}

struct TBuilt {
    TGraphHandle graph;
    std::vector<Agnode_t*> nodes;
    std::vector<Agedge_t*> edges;
};

// The Graphviz graph of the quest graph; `styled` adds the colours and line
// styles that a drawing by Graphviz itself needs.
TBuilt build(const TQuestGraph& graph, const std::string& engine, bool styled, const TLayoutOptions& options)
{
    TBuilt b;
    char name[] = "quest";
    b.graph.reset(agopen(name, Agdirected, nullptr));
    Agraph_t* g = b.graph.get();
    auto graphAttr = [&](const char* key, const char* value) {
        agattr(g, AGRAPH, const_cast<char*>(key), const_cast<char*>(value));
    };
    const int nodeCount = static_cast<int>(graph.Nodes.size());
    if (engine == "dot") {
        graphAttr("rankdir", "TB");
        graphAttr("nodesep", "0.2");
        graphAttr("ranksep", "0.4");
        if (nodeCount > options.FullQualityNodes) {
            // Fewer passes of the network simplex and of crossing reduction:
            // most of dot's time on a large quest, little of its quality.
            graphAttr("nslimit", "1");
            graphAttr("nslimit1", "1");
            graphAttr("mclimit", "0.3");
        }
    } else {
        graphAttr("overlap", "false");
        graphAttr("splines", "false");
    }
    if (styled) {
        graphAttr("bgcolor", "white");
        graphAttr("fontname", "sans-serif");
    }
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
        std::string id = "n" + std::to_string(i);
        Agnode_t* n = agnode(g, id.data(), 1);
        set(n, label, labelText(node.Name));
        if (node.Start)
            set(n, peripheries, "2");
        if (styled) {
            set(n, style, "rounded,filled");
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
    for (const TMapEdge& edge : graph.Edges) {
        Agedge_t* e = agedge(g, b.nodes[static_cast<size_t>(edge.From)], b.nodes[static_cast<size_t>(edge.To)],
                             nullptr, 1);
        set(e, edgeStyle, LinkStyleName(edge.Kind));
        b.edges.push_back(e);
    }
    return b;
}

TLayoutPoint flip(pointf p, double top)
{
    return {p.x, top - p.y};
}

} // namespace

std::string LayoutEngineFor(const TQuestGraph& graph, const TLayoutOptions& options, bool* fallback)
{
    const bool large = static_cast<int>(graph.Nodes.size()) > options.FallbackNodes
                       || static_cast<int>(graph.Edges.size()) > options.FallbackEdges;
    if (fallback)
        *fallback = large;
    return large ? "sfdp" : "dot";
}

TGraphLayout LayoutQuestGraph(const TQuestGraph& graph, const TLayoutOptions& options)
{
    TGraphLayout result;
    result.Engine = LayoutEngineFor(graph, options, &result.Fallback);
    result.FontSize = kFontSize;
    if (graph.Nodes.empty()) {
        result.Ok = true;
        return result;
    }

    std::lock_guard guard(graphvizLock());
    std::string messages;
    g_messages = &messages;
    GVC_t* gvc = context();
    TBuilt b = build(graph, result.Engine, false, options);
    if (gvLayout(gvc, b.graph.get(), result.Engine.c_str()) != 0) {
        g_messages = nullptr;
        result.Error = messages.empty() ? "the layout failed" : messages;
        return result;
    }
    g_messages = nullptr;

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
    for (Agedge_t* e : b.edges) {
        TLayoutEdge out;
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
                if (bz.eflag) {
                    out.Arrow = true;
                    out.Tip = at(bz.ep);
                }
            }
        }
        result.Edges.push_back(std::move(out));
    }
    gvFreeLayout(gvc, b.graph.get());
    result.Ok = true;
    return result;
}

bool RenderQuestGraphSvg(const TQuestGraph& graph, std::string& svg, std::string& error, const TLayoutOptions& options)
{
    std::lock_guard guard(graphvizLock());
    std::string messages;
    g_messages = &messages;
    GVC_t* gvc = context();
    const std::string engine = LayoutEngineFor(graph, options);
    TBuilt b = build(graph, engine, true, options);
    bool ok = gvLayout(gvc, b.graph.get(), engine.c_str()) == 0;
    if (ok) {
        char* data = nullptr;
        unsigned int length = 0;
        ok = gvRenderData(gvc, b.graph.get(), "svg", &data, &length) == 0 && data;
        if (ok)
            svg.assign(data, length);
        if (data)
            gvFreeRenderData(data);
        gvFreeLayout(gvc, b.graph.get());
    }
    g_messages = nullptr;
    if (!ok)
        error = messages.empty() ? "Graphviz could not draw the graph" : messages;
    return ok;
}
