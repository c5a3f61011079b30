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
};

struct TGraphLayout {
    bool Ok = false;
    std::string Error;       // why the layout failed
    std::string Engine;      // the Graphviz engine that laid the graph out
    bool Fallback = false;   // the graph was too large for the layered layout
    double Width = 0;        // the drawing's size
    double Height = 0;
    double FontSize = 0;     // of the node labels, in points
    std::vector<TLayoutNode> Nodes; // by node index
    std::vector<TLayoutEdge> Edges; // by edge index
};

struct TLayoutOptions {
    // Up to this many nodes the layered layout (dot) is used at full quality.
    int FullQualityNodes = 150;
    // Above this many nodes, or FallbackEdges edges, a force-directed engine
    // (sfdp) lays the graph out instead: dot's cost grows steeply past a few
    // hundred locations (seconds at 500), sfdp lays out 750 in a fraction of one.
    int FallbackNodes = 250;
    int FallbackEdges = 500;
};

// The engine the options choose for a graph of this size, and whether it is the fallback.
std::string LayoutEngineFor(const TQuestGraph& graph, const TLayoutOptions& options, bool* fallback = nullptr);

TGraphLayout LayoutQuestGraph(const TQuestGraph& graph, const TLayoutOptions& options = {});

// The graph drawn as SVG by Graphviz, with the map's styles: start doubly
// outlined, missing targets red, unreferenced locations grey; btn solid, goto
// dashed, proc dotted. False with `error` set when Graphviz fails.
bool RenderQuestGraphSvg(const TQuestGraph& graph, std::string& svg, std::string& error,
                         const TLayoutOptions& options = {});
