/*
 * Builds, queries and prints the link graph of a quest index. MakeQuestGraphInput reads the index
 * into plain numbers, plus name lists told as deltas against the lists of an earlier input.
 * BuildQuestGraph turns that input into nodes, a node per missing target and deduplicated edges.
 * Unresolved links and MissingTargets stay in step by order alone: each link with To -1 takes the
 * next target. NodeAtLine, FindQuestGraphNode, QuestGraphNeighbourhood and QuestGraphToDot then
 * work on a built graph.
 */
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
    // No head at or before (file, line) in any file.
    if (after == Heads.begin())
        return -1;
    const TMapHead& head = *(after - 1);
    // The previous head may lie in an earlier file. With heads (0,0), (0,10) and (1,3), line (1,1)
    // lands on (0,10), so the result is -1.
    return head.File == file ? head.Node : -1;
}

bool TQuestGraph::SameShape(const TQuestGraph& other) const
{
    // File and Line of nodes are not compared, so a location moved within its file keeps the
    // shape. Edges are compared whole.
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
    // Reached only for a value outside the three enumerators.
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
            // A run of backslashes is handled in one step. It is doubled only when a quote or the
            // end of the name follows, so `a\` gives `"a\\"`, while `a\b` stays `"a\b"`.
            size_t end = name.find_first_not_of('\\', i);
            if (end == std::string::npos)
                end = name.size();
            const bool beforeQuote = end == name.size() || name[end] == '"';
            out.append(beforeQuote ? 2 * (end - i) : end - i, '\\');
            // Set i to the run's last backslash; the loop's ++i steps past it.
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
        // Missing targets get no node statement.
        if (node.Missing)
            continue;
        appendQuoted(out, node.Name);
        out += ";\n";
    }
    for (const TMapEdge& edge : graph.Edges) {
        const TMapNode& from = graph.Nodes[static_cast<size_t>(edge.From)];
        const TMapNode& to = graph.Nodes[static_cast<size_t>(edge.To)];
        // Edges touching a missing target are dropped along with it.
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

namespace {

// The delta of the list `count` names long whose name i is name(i), against `before`.
template <typename Name>
TQuestNameDelta nameDelta(size_t count, Name name, std::shared_ptr<const std::vector<std::string>> before)
{
    // Without an earlier list, Kept and KeptAtEnd stay 0 and every name is copied into Middle.
    TQuestNameDelta delta;
    if (before) {
        const std::vector<std::string>& old = *before;
        const size_t most = std::min(count, old.size());
        while (delta.Kept < most && name(delta.Kept) == old[delta.Kept])
            ++delta.Kept;
        // The end run is bounded by most - Kept, so the kept start and the kept end never overlap.
        // For old [a,b] and new [a,b,b], Kept is 2, KeptAtEnd is 0 and Middle is [b]. For old
        // [a,b,c] and new [a,x,c], Middle is [x].
        while (delta.KeptAtEnd < most - delta.Kept
               && name(count - 1 - delta.KeptAtEnd) == old[old.size() - 1 - delta.KeptAtEnd])
            ++delta.KeptAtEnd;
        delta.Before = std::move(before);
    }
    delta.Middle.reserve(count - delta.Kept - delta.KeptAtEnd);
    for (size_t i = delta.Kept; i < count - delta.KeptAtEnd; ++i)
        delta.Middle.emplace_back(name(i));
    return delta;
}

} // namespace

std::shared_ptr<const std::vector<std::string>> TQuestNameDelta::Apply() const
{
    // When nothing changed, the earlier list itself is returned and shared, not copied.
    if (Before && Middle.empty() && Kept + KeptAtEnd == Before->size())
        return Before;
    auto names = std::make_shared<std::vector<std::string>>();
    names->reserve(Kept + Middle.size() + KeptAtEnd);
    if (Before) {
        names->insert(names->end(), Before->begin(), Before->begin() + static_cast<std::ptrdiff_t>(Kept));
        names->insert(names->end(), Middle.begin(), Middle.end());
        names->insert(names->end(), Before->end() - static_cast<std::ptrdiff_t>(KeptAtEnd), Before->end());
    } else {
        names->insert(names->end(), Middle.begin(), Middle.end());
    }
    return names;
}

TQuestGraphInput MakeQuestGraphInput(const TQuestIndex& index, std::shared_ptr<const std::vector<std::string>> names,
                                     std::shared_ptr<const std::vector<std::string>> missing)
{
    TQuestGraphInput input;
    const std::vector<TQuestLocation>& locations = index.Locations();
    const std::vector<TQuestHead>& heads = index.Heads();
    const std::vector<TQuestReference>& refs = index.References();
    input.Locations.reserve(locations.size());
    for (const TQuestLocation& loc : locations)
        input.Locations.push_back({loc.File, loc.Line, false});
    input.Names = nameDelta(locations.size(), [&](size_t i) -> const std::string& { return locations[i].Name; },
                            std::move(names));
    // Unreferenced comes from the index's diagnostics. Each UnreferencedLocation diagnostic is
    // traced through its head to the location. Ones not on a head, or on a head without a
    // location, are ignored.
    for (const TQuestDiagnostic& d : index.Diagnostics()) {
        if (d.Code != TQuestDiagCode::UnreferencedLocation)
            continue;
        const int head = index.HeadAt(d.File, d.Line);
        if (head >= 0 && heads[static_cast<size_t>(head)].Location >= 0)
            input.Locations[static_cast<size_t>(heads[static_cast<size_t>(head)].Location)].Unreferenced = true;
    }

    // These are pointers into the index's references. They are used only to build the delta below,
    // before this call returns.
    std::vector<const std::string*> targets; // of the links to missing targets
    input.Links.reserve(refs.size());
    for (const TQuestReference& ref : refs) {
        if (ref.Location < 0 || ref.Dynamic)
            continue; // before the file's first head, or computed when the quest runs
        input.Links.push_back({ref.Location, ref.Resolved, linkKind(ref.Kind), ref.File, ref.Line});
        // Targets are pushed in link order, which is the order BuildQuestGraph consumes them with
        // its running counter.
        if (ref.Resolved < 0)
            targets.push_back(&ref.Target);
    }
    input.MissingTargets = nameDelta(targets.size(), [&](size_t i) -> const std::string& { return *targets[i]; },
                                     std::move(missing));
    input.Heads.reserve(heads.size());
    for (const TQuestHead& head : heads)
        input.Heads.push_back({head.File, head.Line, head.Location});
    return input;
}

TQuestGraph BuildQuestGraph(const TQuestGraphInput& input)
{
    TQuestGraph graph;
    // Apply shares the earlier lists when nothing changed, so an unchanged graph copies no names
    // here beyond the nodes.
    const std::shared_ptr<const std::vector<std::string>> names = input.Names.Apply();
    const std::shared_ptr<const std::vector<std::string>> targets = input.MissingTargets.Apply();
    graph.Nodes.reserve(input.Locations.size());
    for (size_t i = 0; i < input.Locations.size(); ++i) {
        const TQuestGraphInput::TLocation& loc = input.Locations[i];
        TMapNode node;
        node.Name = (*names)[i];
        node.File = loc.File;
        node.Line = loc.Line;
        // Only node 0 can be the start, and only when its location lies in file 0.
        node.Start = i == 0 && loc.File == 0;
        node.Unreferenced = loc.Unreferenced;
        graph.Nodes.push_back(std::move(node));
    }

    // Targets that name no location: one red node per name, letter case ignored.
    std::unordered_map<std::string, int> missing;
    std::unordered_set<std::uint64_t> seen;
    size_t nextTarget = 0;
    for (const TQuestGraphInput::TLink& link : input.Links) {
        int to = link.To;
        if (to < 0) {
            const std::string& target = (*targets)[nextTarget++];
            // The first spelling of a case-folded name creates the node, at the place of that
            // first link. Later links spelled in any case reuse its index.
            const auto [it, added] = missing.emplace(FoldLetterCase(target), static_cast<int>(graph.Nodes.size()));
            if (added) {
                TMapNode node;
                node.Name = target;
                node.File = link.File;
                node.Line = link.Line;
                node.Missing = true;
                graph.Nodes.push_back(std::move(node));
            }
            to = it->second;
        }
        const TMapEdge edge{link.From, to, link.Kind};
        // From takes bits 34 and up, To bits 2 to 33, and Kind the low two bits. From 1, To 3,
        // Proc gives 17179869198. A repeated key is skipped, so edges keep the order of their
        // first link.
        const std::uint64_t key = (static_cast<std::uint64_t>(edge.From) << 34) | (static_cast<std::uint64_t>(edge.To) << 2)
                                  | static_cast<std::uint64_t>(edge.Kind);
        if (seen.insert(key).second)
            graph.Edges.push_back(edge);
    }
    graph.Heads = input.Heads;
    return graph;
}

bool FindQuestGraphNode(const TQuestIndex& index, const TMapNode& node, TMapNode& now)
{
    const int location = index.FindLocation(node.Name);
    if (!node.Missing) {
        if (location < 0)
            return false;
        const TQuestLocation& loc = index.Locations()[static_cast<size_t>(location)];
        // Only a location whose name equals the node's name exactly is the same node.
        if (loc.Name != node.Name)
            return false;
        now = node;
        now.File = loc.File;
        now.Line = loc.Line;
        return true;
    }
    // A missing target that now names a location is no longer a missing node.
    if (location >= 0)
        return false;
    const std::string folded = FoldLetterCase(node.Name);
    // Uses the same filter as MakeQuestGraphInput: in a section, static, unresolved. The first
    // matching reference decides, just as the first spelling made the node in BuildQuestGraph.
    for (const TQuestReference& ref : index.References())
        if (ref.Location >= 0 && !ref.Dynamic && ref.Resolved < 0 && FoldLetterCase(ref.Target) == folded) {
            if (ref.Target != node.Name)
                return false; // first written otherwise: another node
            now = node;
            now.File = ref.File;
            now.Line = ref.Line;
            return true;
        }
    return false;
}

TQuestGraph QuestGraphNeighbourhood(const TQuestGraph& graph, int centre, int links, std::vector<int>& nodes,
                                    int maxNodes)
{
    nodes.clear();
    TQuestGraph part;
    const int count = static_cast<int>(graph.Nodes.size());
    if (centre < 0 || centre >= count)
        return part;
    // Links are followed both ways, so each edge is listed at both of its ends.
    std::vector<std::vector<int>> near(graph.Nodes.size());
    for (const TMapEdge& e : graph.Edges) {
        near[static_cast<size_t>(e.From)].push_back(e.To);
        near[static_cast<size_t>(e.To)].push_back(e.From);
    }
    std::vector<int> distance(graph.Nodes.size(), -1);
    std::vector<int> queue{centre};
    distance[static_cast<size_t>(centre)] = 0;
    // A maxNodes of 0 or below means no cap beyond the whole graph.
    const size_t most = maxNodes > 0 ? static_cast<size_t>(maxNodes) : graph.Nodes.size();
    for (size_t at = 0; at < queue.size() && queue.size() < most; ++at) {
        const int node = queue[at];
        // Nodes at exactly `links` links are kept but not expanded. With links 0, only the centre
        // is returned.
        if (distance[static_cast<size_t>(node)] >= links)
            continue;
        for (const int next : near[static_cast<size_t>(node)])
            if (distance[static_cast<size_t>(next)] < 0 && queue.size() < most) {
                distance[static_cast<size_t>(next)] = distance[static_cast<size_t>(node)] + 1;
                queue.push_back(next);
            }
    }
    // Part nodes follow the whole graph's order, not the search order. partOf maps a whole-graph
    // index to its part index, or -1.
    std::vector<int> partOf(graph.Nodes.size(), -1);
    for (int i = 0; i < count; ++i)
        if (distance[static_cast<size_t>(i)] >= 0) {
            partOf[static_cast<size_t>(i)] = static_cast<int>(nodes.size());
            nodes.push_back(i);
            part.Nodes.push_back(graph.Nodes[static_cast<size_t>(i)]);
        }
    // Only edges with both ends inside are kept, renumbered. Heads are not copied, so the part's
    // Heads is empty.
    for (const TMapEdge& e : graph.Edges) {
        const int from = partOf[static_cast<size_t>(e.From)];
        const int to = partOf[static_cast<size_t>(e.To)];
        if (from >= 0 && to >= 0)
            part.Edges.push_back({from, to, e.Kind});
    }
    return part;
}

// No earlier lists are passed, so every name is copied into the input.
TQuestGraph BuildQuestGraph(const TQuestIndex& index)
{
    return BuildQuestGraph(MakeQuestGraphInput(index));
}
