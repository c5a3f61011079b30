// The link graph of a quest: one node per location, one edge per distinct
// (from, to, kind) link, and a node for every target that names no location.
// Built from the quest index; shown by the map and written as DOT by zaktool.
#pragma once

#include <cstdint>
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

// "solid", "dashed" or "dotted" for btn, goto and proc.
const char* LinkStyleName(TLinkKind kind);

// The graph in DOT: "digraph {", one node statement per location, one edge
// statement per link between locations (missing targets left out), "}", each
// on its own line. Ids are the names quoted, with '"' escaped as \".
std::string QuestGraphToDot(const TQuestGraph& graph);
