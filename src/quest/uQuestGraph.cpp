#include "quest/uQuestGraph.h"

#include <algorithm>

int TQuestGraph::NodeAtLine(int file, int line) const
{
    // Heads are sorted by file, then line: the last head at or before the line.
    const auto after = std::upper_bound(Heads.begin(), Heads.end(), std::pair{file, line},
                                        [](const std::pair<int, int>& at, const TMapHead& h) {
                                            return at.first < h.File || (at.first == h.File && at.second < h.Line);
                                        });
    if (after == Heads.begin())
        return -1;
    const TMapHead& head = *(after - 1);
    return head.File == file ? head.Node : -1;
}

bool TQuestGraph::SameShape(const TQuestGraph& other) const
{
    if (Nodes.size() != other.Nodes.size() || Edges != other.Edges)
        return false;
    for (size_t i = 0; i < Nodes.size(); ++i) {
        const TMapNode& a = Nodes[i];
        const TMapNode& b = other.Nodes[i];
        if (a.Name != b.Name || a.Start != b.Start || a.Missing != b.Missing || a.Unreferenced != b.Unreferenced)
            return false;
    }
    return true;
}

void PrintTo(const TMapNode& node, std::ostream* os)
{
    *os << '{' << node.Name << " file " << node.File << " line " << node.Line << (node.Start ? " start" : "")
        << (node.Missing ? " missing" : "") << (node.Unreferenced ? " unreferenced" : "") << '}';
}

void PrintTo(const TMapEdge& edge, std::ostream* os)
{
    *os << '{' << edge.From << " -> " << edge.To << ' ' << LinkStyleName(edge.Kind) << '}';
}

const char* LinkStyleName(TLinkKind kind)
{
    switch (kind) {
    case TLinkKind::Btn:
        return "solid";
    case TLinkKind::Goto:
        return "dashed";
    case TLinkKind::Proc:
        return "dotted";
    }
    return "solid";
}

namespace {

// A quoted DOT id. Besides \" for a quote, a backslash that would otherwise
// swallow the quote after it (at the end of the name or before a quote) is
// doubled, so that every name gives a file a DOT reader accepts.
void appendQuoted(std::string& out, const std::string& name)
{
    out += '"';
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            size_t end = name.find_first_not_of('\\', i);
            if (end == std::string::npos)
                end = name.size();
            const bool beforeQuote = end == name.size() || name[end] == '"';
            out.append(beforeQuote ? 2 * (end - i) : end - i, '\\');
            i = end - 1;
        } else {
            out += c;
        }
    }
    out += '"';
}

} // namespace

std::string QuestGraphToDot(const TQuestGraph& graph)
{
    std::string out = "digraph {\n";
    for (const TMapNode& node : graph.Nodes) {
        if (node.Missing)
            continue;
        appendQuoted(out, node.Name);
        out += ";\n";
    }
    for (const TMapEdge& edge : graph.Edges) {
        const TMapNode& from = graph.Nodes[static_cast<size_t>(edge.From)];
        const TMapNode& to = graph.Nodes[static_cast<size_t>(edge.To)];
        if (from.Missing || to.Missing)
            continue;
        appendQuoted(out, from.Name);
        out += " -> ";
        appendQuoted(out, to.Name);
        out += " [style=";
        out += LinkStyleName(edge.Kind);
        out += "];\n";
    }
    out += "}\n";
    return out;
}
