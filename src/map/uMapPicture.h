// What the map view paints for a graph and its layout, made in one go off the
// GUI thread: the node boxes and labels, the link paths with their arrow
// heads, and a grid over the drawing that tells which nodes and links meet an
// area. The view then paints only what is in sight, and a new picture of a
// large quest costs the GUI thread no more than swapping one pointer.
#pragma once

#include "map/uGraphLayout.h"
#include "quest/uQuestGraph.h"

#include <QLineF>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// The picture keeps its parts in a few flat arrays (no object per node or
// link): it is made, and let go of, in a few allocations.
struct TMapPictureNode {
    QRectF Box;           // in drawing coordinates (points, y downwards)
    uint32_t LabelStart = 0; // the name as written, in TMapPicture::Labels
    uint32_t LabelLength = 0;
    bool Start = false;
    bool Missing = false;
    bool Unreferenced = false;
};

struct TMapPictureEdge {
    // The path in TMapPicture::Points: its start, then three points per
    // cubic segment; then the arrow head's three corners when it has one.
    uint32_t First = 0;
    uint32_t Count = 0;
    bool Arrow = false;
    bool Straight = false; // a long link drawn straight over the layers
    TLinkKind Kind = TLinkKind::Btn;
};

// Item numbers per cell of a square grid over the drawing (compressed rows:
// the items of cell c are Items[Start[c] .. Start[c + 1])).
struct TMapGrid {
    double Cell = 1;
    double Left = 0;
    double Top = 0;
    int Columns = 0;
    int Rows = 0;
    std::vector<uint32_t> Start;
    std::vector<uint32_t> Items;

    // The items whose cells meet `area`, each once, in ascending order.
    // `stamp` is scratch space of one entry per item (kept between calls).
    void Collect(const QRectF& area, std::vector<uint32_t>& stamp, uint32_t& generation,
                 std::vector<uint32_t>& out) const;
};

struct TMapPicture {
    QRectF SceneRect;     // the drawing with its margin
    double FontSize = 0;  // of the labels, in points
    double BoxHeight = 0; // of the nodes' boxes on average
    int StartNode = -1;
    std::vector<TMapPictureNode> Nodes; // by node index
    std::vector<TMapPictureEdge> Edges; // by edge index
    std::vector<QPointF> Points;        // of the links' paths and arrow heads
    QString Labels;                     // the nodes' names, one after another
    TMapGrid NodeGrid;

    // Each link's bounds, and its ends when it is straight, packed for a quick pass over all.
    struct TEdgeBox {
        float Left, Top, Right, Bottom;
        float X1, Y1, X2, Y2;
        bool Straight;
    };
    std::vector<TEdgeBox> EdgeBoxes;

    bool Empty() const { return Nodes.empty(); }
    QString Label(int node) const
    {
        const TMapPictureNode& n = Nodes[static_cast<size_t>(node)];
        return Labels.mid(n.LabelStart, n.LabelLength);
    }
    // A link's path, and its arrow head (empty: none).
    QPainterPath EdgePath(int edge) const;
    QPolygonF EdgeArrow(int edge) const;
    // The ends of a straight link's line (without its arrow head).
    QLineF EdgeLine(int edge) const;
    // The links that may show in `area`, in ascending order: those whose
    // bounds meet it, less the straight ones that pass it by.
    void EdgesIn(const QRectF& area, std::vector<uint32_t>& out) const;
    // The node whose box (with a small margin) holds the point; the last one
    // drawn (the one on top) when boxes overlap; -1 when none.
    int NodeAt(const QPointF& point) const;
};

// The picture of a graph laid out; an empty one when the layout failed or does
// not match the graph. Uses no GUI-thread-only objects: safe on a worker.
std::shared_ptr<const TMapPicture> MakeMapPicture(const TQuestGraph& graph, const TGraphLayout& layout);

// The part of a line inside a rectangle, as the range [t0, t1] of its
// parameter (0 at its start, 1 at its end); false when it misses it.
bool ClipToRect(const QLineF& line, const QRectF& rect, double& t0, double& t1);

// Lets go of a large object on a worker thread, so that freeing its many
// parts does not hold up the GUI thread.
void ReleaseOnWorker(std::shared_ptr<const void> object);
