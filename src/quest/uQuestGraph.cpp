#include "quest/uQuestGraph.h"

#include "quest/uQuestIndex.h"
#include "quest/uTextCase.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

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

namespace {

TLinkKind linkKind(TQuestRefKind kind)
{
    switch (kind) {
    case TQuestRefKind::Btn:
        return TLinkKind::Btn;
    case TQuestRefKind::Goto:
        return TLinkKind::Goto;
    case TQuestRefKind::Proc:
        return TLinkKind::Proc;
    }
    return TLinkKind::Btn;
}

} // namespace

TQuestGraph BuildQuestGraph(const TQuestIndex& index)
{
    TQuestGraph graph;
    const std::vector<TQuestLocation>& locations = index.Locations();
    const std::vector<TQuestHead>& heads = index.Heads();
    graph.Nodes.reserve(locations.size());
    for (size_t i = 0; i < locations.size(); ++i) {
        TMapNode node;
        node.Name = locations[i].Name;
        node.File = locations[i].File;
        node.Line = locations[i].Line;
        node.Start = i == 0 && locations[i].File == 0;
        graph.Nodes.push_back(std::move(node));
    }
    for (const TQuestDiagnostic& d : index.Diagnostics()) {
        if (d.Code != TQuestDiagCode::UnreferencedLocation)
            continue;
        const int head = index.HeadAt(d.File, d.Line);
        if (head >= 0 && heads[static_cast<size_t>(head)].Location >= 0)
            graph.Nodes[static_cast<size_t>(heads[static_cast<size_t>(head)].Location)].Unreferenced = true;
    }

    // Targets that name no location: one red node per name, letter case ignored.
    std::unordered_map<std::string, int> missing;
    std::unordered_set<std::uint64_t> seen;
    for (const TQuestReference& ref : index.References()) {
        if (ref.Location < 0 || ref.Dynamic)
            continue; // before the file's first head, or computed when the quest runs
        int to = ref.Resolved;
        if (to < 0) {
            const auto [it, added] = missing.emplace(FoldLetterCase(ref.Target), static_cast<int>(graph.Nodes.size()));
            if (added) {
                TMapNode node;
                node.Name = ref.Target;
                node.File = ref.File;
                node.Line = ref.Line;
                node.Missing = true;
                graph.Nodes.push_back(std::move(node));
            }
            to = it->second;
        }
        const TMapEdge edge{ref.Location, to, linkKind(ref.Kind)};
        const std::uint64_t key = (static_cast<std::uint64_t>(edge.From) << 34) | (static_cast<std::uint64_t>(edge.To) << 2)
                                  | static_cast<std::uint64_t>(edge.Kind);
        if (seen.insert(key).second)
            graph.Edges.push_back(edge);
    }
    graph.Heads.reserve(heads.size());
    for (const TQuestHead& head : heads)
        graph.Heads.push_back({head.File, head.Line, head.Location});
    return graph;
}
