// Layout of a quest graph by Graphviz: the graph in, node boxes and edge curves
// out, in points with y growing downwards. Also the graph as SVG, drawn by
// Graphviz. Graphviz keeps global state, so every call here is serialised.
#pragma once

#include "quest/uQuestGraph.h"

#include <string>
#include <vector>

struct TLayoutPoint {
    double X = 0;
    double Y = 0;
};

struct TLayoutNode {
    double X = 0; // centre
    double Y = 0;
    double Width = 0;
    double Height = 0;
};

struct TLayoutEdge {
    // A cubic Bezier path: the start point, then three points per segment.
    std::vector<TLayoutPoint> Curve;
    bool Arrow = false;  // an arrow head from the curve's end to Tip
    TLayoutPoint Tip;
    bool Straight = false; // a long link left out of the layered layout, drawn straight
};

struct TGraphLayout {
    bool Ok = false;
    std::string Error;       // why the layout failed
    std::string Engine;      // the Graphviz engine that laid the graph out
    bool Fallback = false;   // the graph was too large for the layered layout
    double Width = 0;        // the drawing's size
    double Height = 0;
    double FontSize = 0;     // of the node labels, in points
    int StraightEdges = 0;   // long links drawn straight (see TLayoutOptions)
    std::vector<TLayoutNode> Nodes; // by node index
    std::vector<TLayoutEdge> Edges; // by edge index
};

struct TLayoutOptions {
    // Up to this many nodes every link takes part in the layered layout (dot).
    // Above it, a first pass ranks the locations, and links that span more than
    // LongLinkRanks ranks (procedure calls from everywhere, jumps far back) are
    // left out of the layout and drawn straight over it: dot's cost grows with
    // the total length of the links (a 750-location quest took seconds with
    // them, a fifth of a second without), and the picture keeps its layers.
    int LongLinkNodes = 150;
    int LongLinkRanks = 4;
    // Above this many nodes, or FallbackEdges edges, a force-directed engine
    // (sfdp) lays the graph out instead.
    int FallbackNodes = 2000;
    int FallbackEdges = 4000;
};

// The engine the options choose for a graph of this size, and whether it is the fallback.
std::string LayoutEngineFor(const TQuestGraph& graph, const TLayoutOptions& options, bool* fallback = nullptr);

// Locations without links are packed in a block of rows below the drawing of
// the others (about square, or as wide as that drawing), in their order.
TGraphLayout LayoutQuestGraph(const TQuestGraph& graph, const TLayoutOptions& options = {});

// The graph drawn as SVG by Graphviz, with the map's styles: start doubly
// outlined, missing targets red, unreferenced locations grey; btn solid, goto
// dashed, proc dotted. False with `error` set when Graphviz fails.
bool RenderQuestGraphSvg(const TQuestGraph& graph, std::string& svg, std::string& error,
                         const TLayoutOptions& options = {});
// The same for a layout made before: the picture is the one the map shows.
bool RenderQuestGraphSvg(const TQuestGraph& graph, const TGraphLayout& layout, std::string& svg,
                         std::string& error);
