// The link graph of a quest: one node per location, one edge per distinct
// (from, to, kind) link, and a node for every target that names no location.
// Built from the quest index; shown by the map and written as DOT by zaktool.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class TQuestIndex;

enum class TLinkKind : std::uint8_t { Btn, Goto, Proc };

struct TMapNode {
    std::string Name;          // as written at its first head (or first reference, when missing)
    int File = -1;             // the file of the first head (of the first reference, when missing)
    int Line = -1;             // that line, from 0
    bool Start = false;        // the first location of the first file
    bool Missing = false;      // a target that names no location
    bool Unreferenced = false; // a location no reference can reach

    bool operator==(const TMapNode&) const = default;
};

struct TMapEdge {
    int From = 0; // node indexes
    int To = 0;
    TLinkKind Kind = TLinkKind::Btn;

    bool operator==(const TMapEdge&) const = default;
};

// A head line and the node of its location; duplicate heads name the node of
// the first head of that name.
struct TMapHead {
    int File = 0;
    int Line = 0;
    int Node = 0;

    bool operator==(const TMapHead&) const = default;
};

struct TQuestGraph {
    std::vector<TMapNode> Nodes; // locations in order of their first head, then missing targets
    std::vector<TMapEdge> Edges; // in order of the first reference of each
    std::vector<TMapHead> Heads; // every head, by file, then line

    // The node whose section holds the line (from 0) of the file; -1 before
    // the file's first head.
    int NodeAtLine(int file, int line) const;
    // Same nodes and edges (names, kinds, flags), ignoring head lines: the
    // picture would not change.
    bool SameShape(const TQuestGraph& other) const;

    bool operator==(const TQuestGraph&) const = default;
};

void PrintTo(const TMapNode& node, std::ostream* os);
void PrintTo(const TMapEdge& edge, std::ostream* os);

// The graph of an index: its locations in order, every distinct (from, to,
// kind) link whose reference lies in a location's section (links before a
// file's first head and dynamic targets are left out), a node for each target
// that names no location (one per name, letter case ignored), the start (the
// first location of the first file) and the unreferenced locations marked.
TQuestGraph BuildQuestGraph(const TQuestIndex& index);

// The node of the index's graph named as `node` is (a location, or a missing
// target when `node` is one), with its place as the index holds it now; false
// when the graph of the index has no such node. Reads no more than a lookup.
bool FindQuestGraphNode(const TQuestIndex& index, const TMapNode& node, TMapNode& now);

// The part of the graph within `links` links of node `centre`, followed
// either way: those nodes in their order with their marks, the links between
// them, and in `nodes` the node of the whole graph each one is. Empty when
// the centre is no node. With `maxNodes` above 0 at most that many, the
// nearest first (a location that half the quest links to stays drawable).
TQuestGraph QuestGraphNeighbourhood(const TQuestGraph& graph, int centre, int links, std::vector<int>& nodes,
                                    int maxNodes = 0);

// A list of names told as a change of a list made before, which it shares:
// the names kept at its start and at its end, and the ones between them
// copied. Taking one costs comparisons, not copies, when little changed.
struct TQuestNameDelta {
    std::shared_ptr<const std::vector<std::string>> Before; // none: empty
    size_t Kept = 0;                 // names kept from the start of Before
    size_t KeptAtEnd = 0;            // names kept from its end
    std::vector<std::string> Middle; // the names between them

    // The whole list.
    std::shared_ptr<const std::vector<std::string>> Apply() const;
};

// What the graph of an index is made of, read from the index without
// copying its texts: numbers, and the location names and missing targets as
// changes of the lists of the graph made before. Once made it needs the index
// no more: the graph can be made from it on another thread.
struct TQuestGraphInput {
    struct TLocation {
        int File = 0;
        int Line = 0;
        bool Unreferenced = false;
    };
    // A static link from a location's section: to a location, or (To -1) to
    // the next of the missing targets.
    struct TLink {
        int From = 0;
        int To = -1;
        TLinkKind Kind = TLinkKind::Btn;
        int File = 0;
        int Line = 0;
    };
    std::vector<TLocation> Locations;
    TQuestNameDelta Names;          // of the locations, in order
    std::vector<TLink> Links;       // in reference order
    TQuestNameDelta MissingTargets; // one per link with To -1, in order
    std::vector<TMapHead> Heads;
};

// The input of the index's graph; `names` and `missing` are the lists of the
// input made before (none: everything is copied).
TQuestGraphInput MakeQuestGraphInput(const TQuestIndex& index,
                                     std::shared_ptr<const std::vector<std::string>> names = {},
                                     std::shared_ptr<const std::vector<std::string>> missing = {});
// The graph of an input: the same as BuildQuestGraph of the index it was read from.
TQuestGraph BuildQuestGraph(const TQuestGraphInput& input);

// "solid", "dashed" or "dotted" for btn, goto and proc.
const char* LinkStyleName(TLinkKind kind);

// The graph in DOT: "digraph {", one node statement per location, one edge
// statement per link between locations (missing targets left out), "}", each
// on its own line. Ids are the names quoted, with '"' escaped as \".
std::string QuestGraphToDot(const TQuestGraph& graph);
