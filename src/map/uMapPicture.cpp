/*
 * Turns a finished graph layout into a flat picture for the map: node boxes, every label packed
 * into one string, and each link's curve and arrow head stored as a slice of one shared point
 * array. MakeMapPicture builds it once; the const query methods then read it: EdgePath, EdgeArrow
 * and EdgeLine rebuild shapes from an edge's slice of Points, EdgesIn tests links against a view
 * area by their stored bounds, and NodeAt and TMapGrid::Collect find nodes through a uniform grid
 * whose cells list node indices in compressed form (Start holds offsets into Items).
 * ReleaseOnWorker lets a reference be dropped on a pool thread.
 */
#include "map/uMapPicture.h"

#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace {

// Room around a node's box that its outline (the marks' thicker pen) may take.
constexpr double kNodeMargin = 3;

// The arrow head of a link whose path ends at `base`; none when it has none.
bool arrowHead(const TLayoutEdge& edge, const QPointF& base, std::vector<QPointF>& points)
{
    if (!edge.Arrow || edge.Curve.empty())
        return false;
    const QPointF tip(edge.Tip.X, edge.Tip.Y);
    QPointF dir = tip - base;
    const double len = std::hypot(dir.x(), dir.y());
    // Tip and base coincide, so there is no direction for the head.
    if (len <= 0.01)
        return false;
    dir /= len;
    const QPointF normal(-dir.y(), dir.x());
    // Half the base width is 35% of the head's length, at least 2: a tip 10 from the base gives a
    // triangle 10 long and 7 wide.
    const double half = std::max(2.0, len * 0.35);
    // Appended as tip, then the two base corners; EdgeArrow reads them back in this order right
    // after the curve.
    points.push_back(tip);
    points.push_back(base + normal * half);
    points.push_back(base - normal * half);
    return true;
}

// The cells of a grid, about `perCell` boxes of the average size to a cell.
TMapGrid gridOver(const QRectF& area, size_t count)
{
    TMapGrid grid;
    grid.Left = area.left();
    grid.Top = area.top();
    // Average area per node; a count of 0 is taken as 1.
    const double per = area.width() * area.height() / static_cast<double>(std::max<size_t>(1, count));
    // The cell side is four times the side of that share, at least 64: a 1000 by 1000 area with
    // 100 nodes gives 10000 per node, a cell of 400 and a 3 by 3 grid.
    grid.Cell = std::max(64.0, 4 * std::sqrt(std::max(1.0, per)));
    // At most about a million cells, however the drawing is shaped.
    while ((area.width() / grid.Cell + 1) * (area.height() / grid.Cell + 1) > 1e6)
        grid.Cell *= 2;
    // At least one column and one row, even for an area of zero width.
    grid.Columns = std::max(1, static_cast<int>(std::ceil(area.width() / grid.Cell)));
    grid.Rows = std::max(1, static_cast<int>(std::ceil(area.height() / grid.Cell)));
    return grid;
}

struct TCellSpan {
    int C0, C1, R0, R1;
};

TCellSpan cellsOf(const TMapGrid& grid, const QRectF& r)
{
    // Clamping puts boxes that reach past the grid into its border cells; the span is inclusive at
    // both ends.
    auto clampTo = [](double v, int hi) { return std::clamp(static_cast<int>(std::floor(v)), 0, hi - 1); };
    return {clampTo((r.left() - grid.Left) / grid.Cell, grid.Columns),
            clampTo((r.right() - grid.Left) / grid.Cell, grid.Columns),
            clampTo((r.top() - grid.Top) / grid.Cell, grid.Rows), clampTo((r.bottom() - grid.Top) / grid.Cell, grid.Rows)};
}

} // namespace

void TMapGrid::Collect(const QRectF& area, std::vector<uint32_t>& stamp, uint32_t& generation,
                       std::vector<uint32_t>& out) const
{
    out.clear();
    if (Columns <= 0 || Rows <= 0 || Start.empty())
        return;
    const QRectF all(Left, Top, Columns * Cell, Rows * Cell);
    if (!area.intersects(all))
        return;
    // A generation mark per item keeps a node that spans several cells from being output twice;
    // when the counter wraps to 0 all marks are cleared, as old marks could equal the new value.
    // Items with no slot in `stamp` are skipped.
    if (++generation == 0) {
        std::fill(stamp.begin(), stamp.end(), 0);
        generation = 1;
    }
    const TCellSpan span = cellsOf(*this, area);
    for (int r = span.R0; r <= span.R1; ++r)
        for (int c = span.C0; c <= span.C1; ++c) {
            const size_t cell = static_cast<size_t>(r) * static_cast<size_t>(Columns) + static_cast<size_t>(c);
            for (uint32_t k = Start[cell]; k < Start[cell + 1]; ++k) {
                const uint32_t item = Items[k];
                if (item < stamp.size() && stamp[item] != generation) {
                    stamp[item] = generation;
                    out.push_back(item);
                }
            }
        }
    // Ascending node index, whatever the order of the cells.
    std::sort(out.begin(), out.end());
}

// Gives the part of the segment inside `rect` as parameters t0 to t1 along it (0 at its start, 1
// at its end), false when none of it lies inside: (0,0) to (10,0) against x from 2 to 5 gives t0
// 0.2, t1 0.5.
bool ClipToRect(const QLineF& line, const QRectF& rect, double& t0, double& t1)
{
    // The line's parameter range inside each of the four sides in turn.
    t0 = 0;
    t1 = 1;
    const double dx = line.dx(), dy = line.dy();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {line.x1() - rect.left(), rect.right() - line.x1(), line.y1() - rect.top(),
                         rect.bottom() - line.y1()};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this side: wholly outside when the start is beyond it, otherwise this side
        // sets no limit.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p is a side the line enters through, raising t0; a positive one it leaves
        // through, lowering t1.
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    return true;
}

void TMapPicture::EdgesIn(const QRectF& area, std::vector<uint32_t>& out) const
{
    out.clear();
    const float left = static_cast<float>(area.left()), right = static_cast<float>(area.right());
    const float top = static_cast<float>(area.top()), bottom = static_cast<float>(area.bottom());
    // The arrow head and the pen reach a little beside the line.
    constexpr double kReach = 6;
    const QRectF reach = area.adjusted(-kReach, -kReach, kReach, kReach);
    double t0 = 0, t1 = 0;
    for (size_t i = 0; i < EdgeBoxes.size(); ++i) {
        const TEdgeBox& b = EdgeBoxes[i];
        // The bounds test comes first, in the stored floats.
        if (b.Right < left || b.Left > right || b.Bottom < top || b.Top > bottom)
            continue;
        // A straight link's bounds can cover much of the drawing, so its line must also cross the
        // view widened by kReach.
        if (b.Straight && !ClipToRect(QLineF(b.X1, b.Y1, b.X2, b.Y2), reach, t0, t1))
            continue;
        out.push_back(static_cast<uint32_t>(i));
    }
}

QPainterPath TMapPicture::EdgePath(int edge) const
{
    const TMapPictureEdge& e = Edges[static_cast<size_t>(edge)];
    QPainterPath path;
    if (e.Count == 0)
        return path;
    // An edge's points are the slice of Points from First, Count long.
    const QPointF* p = Points.data() + e.First;
    path.moveTo(p[0]);
    uint32_t k = 1;
    // Groups of three points make one cubic segment; points left over when Count is not 1 + 3n are
    // joined by lines. Count 7 gives two cubics; Count 5 gives one cubic and one line.
    for (; k + 2 < e.Count; k += 3)
        path.cubicTo(p[k], p[k + 1], p[k + 2]);
    for (; k < e.Count; ++k)
        path.lineTo(p[k]);
    return path;
}

QPolygonF TMapPicture::EdgeArrow(int edge) const
{
    const TMapPictureEdge& e = Edges[static_cast<size_t>(edge)];
    if (!e.Arrow)
        return {};
    // The arrow's three points sit right after the curve: tip first, then the base corners.
    const QPointF* p = Points.data() + e.First + e.Count;
    return QPolygonF({p[0], p[1], p[2]});
}

QLineF TMapPicture::EdgeLine(int edge) const
{
    const TMapPictureEdge& e = Edges[static_cast<size_t>(edge)];
    if (e.Count == 0)
        return {};
    // First to last curve point; the arrow tip is not part of it.
    return QLineF(Points[e.First], Points[e.First + e.Count - 1]);
}

int TMapPicture::NodeAt(const QPointF& point) const
{
    const TMapGrid& grid = NodeGrid;
    if (grid.Start.empty())
        return -1;
    const double c = std::floor((point.x() - grid.Left) / grid.Cell);
    const double r = std::floor((point.y() - grid.Top) / grid.Cell);
    // Points outside the grid meet no node.
    if (c < 0 || r < 0 || c >= grid.Columns || r >= grid.Rows)
        return -1;
    const size_t cell = static_cast<size_t>(r) * static_cast<size_t>(grid.Columns) + static_cast<size_t>(c);
    // Each cell lists nodes by ascending index and is walked backwards, so where boxes overlap the
    // highest index wins.
    for (uint32_t k = grid.Start[cell + 1]; k > grid.Start[cell]; --k) {
        const uint32_t node = grid.Items[k - 1];
        if (Nodes[node].Box.adjusted(-kNodeMargin, -kNodeMargin, kNodeMargin, kNodeMargin).contains(point))
            return static_cast<int>(node);
    }
    return -1;
}

std::shared_ptr<const TMapPicture> MakeMapPicture(const TQuestGraph& graph, const TGraphLayout& layout)
{
    auto picture = std::make_shared<TMapPicture>();
    // A failed or mismatched layout gives an empty picture with no nodes, edges or grid.
    if (!layout.Ok || layout.Nodes.size() != graph.Nodes.size() || layout.Edges.size() != graph.Edges.size()
        || graph.Nodes.empty())
        return picture;
    const double margin = 20;
    // A margin of 20 on every side of the drawing.
    picture->SceneRect = QRectF(-margin, -margin, layout.Width + 2 * margin, layout.Height + 2 * margin);
    picture->FontSize = layout.FontSize;

    picture->Nodes.reserve(graph.Nodes.size());
    size_t letters = 0;
    for (const TMapNode& node : graph.Nodes)
        letters += node.Name.size();
    // The UTF-8 byte count is never less than the UTF-16 length the names become.
    picture->Labels.reserve(static_cast<qsizetype>(letters));
    QRectF extent = picture->SceneRect;
    for (size_t i = 0; i < graph.Nodes.size(); ++i) {
        const TMapNode& node = graph.Nodes[i];
        const TLayoutNode& box = layout.Nodes[i];
        TMapPictureNode p;
        p.Box = QRectF(box.X - box.Width / 2, box.Y - box.Height / 2, box.Width, box.Height);
        p.LabelStart = static_cast<uint32_t>(picture->Labels.size());
        // Labels are one string; each node keeps its offset and length in UTF-16 units.
        picture->Labels.append(QString::fromUtf8(node.Name.data(), static_cast<qsizetype>(node.Name.size())));
        p.LabelLength = static_cast<uint32_t>(picture->Labels.size()) - p.LabelStart;
        p.Start = node.Start;
        p.Missing = node.Missing;
        p.Unreferenced = node.Unreferenced;
        // Only the first start node is kept.
        if (node.Start && picture->StartNode < 0)
            picture->StartNode = static_cast<int>(i);
        // The extent also covers boxes that reach past the layout's size, so the grid spans them.
        extent = extent.united(p.Box);
        picture->BoxHeight += box.Height;
        picture->Nodes.push_back(p);
    }
    // Average box height; the check above ensures there is at least one node.
    picture->BoxHeight /= static_cast<double>(graph.Nodes.size());

    picture->Edges.reserve(graph.Edges.size());
    picture->EdgeBoxes.reserve(graph.Edges.size());
    size_t points = 0;
    for (const TLayoutEdge& edge : layout.Edges)
        points += edge.Curve.size() + (edge.Arrow ? 3 : 0);
    picture->Points.reserve(points);
    for (size_t i = 0; i < graph.Edges.size(); ++i) {
        const TLayoutEdge& edge = layout.Edges[i];
        TMapPictureEdge e;
        e.First = static_cast<uint32_t>(picture->Points.size());
        e.Count = static_cast<uint32_t>(edge.Curve.size());
        for (const TLayoutPoint& point : edge.Curve)
            picture->Points.emplace_back(point.X, point.Y);
        // The head's base is the curve's last point; its points follow the curve only when
        // arrowHead returns true.
        if (!edge.Curve.empty())
            e.Arrow = arrowHead(edge, picture->Points.back(), picture->Points);
        e.Kind = graph.Edges[i].Kind;
        e.Straight = edge.Straight;
        // The control points hold the curve; with the arrow head, the link's bounds.
        const auto first = picture->Points.begin() + e.First;
        // The range includes the arrow's points when they were added.
        const auto last = picture->Points.end();
        TMapPicture::TEdgeBox box{};
        if (first != last) {
            const auto [left, right] =
                std::minmax_element(first, last, [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
            const auto [top, bottom] =
                std::minmax_element(first, last, [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
            // Padded by 2 on each side.
            box.Left = static_cast<float>(left->x() - 2);
            box.Right = static_cast<float>(right->x() + 2);
            box.Top = static_cast<float>(top->y() - 2);
            box.Bottom = static_cast<float>(bottom->y() + 2);
        } else {
            // Left above Right, so the bounds test in EdgesIn always rejects it.
            box.Left = box.Top = 1;
            box.Right = box.Bottom = 0; // meets nothing
        }
        // A line needs at least two points.
        box.Straight = e.Straight && e.Count >= 2;
        if (box.Straight) {
            const QPointF from = picture->Points[e.First];
            // To the arrow tip when there is one, else to the curve's end.
            const QPointF to = e.Arrow ? picture->Points[e.First + e.Count] : picture->Points[e.First + e.Count - 1];
            box.X1 = static_cast<float>(from.x());
            box.Y1 = static_cast<float>(from.y());
            box.X2 = static_cast<float>(to.x());
            box.Y2 = static_cast<float>(to.y());
        }
        picture->EdgeBoxes.push_back(box);
        picture->Edges.push_back(e);
    }

    // The nodes' grid: each node in every cell its box (with its outline) meets.
    TMapGrid& grid = picture->NodeGrid;
    grid = gridOver(extent, graph.Nodes.size());
    const size_t cells = static_cast<size_t>(grid.Columns) * static_cast<size_t>(grid.Rows);
    // Each cell's count goes into Start[cell + 1]; the running sum below then turns Start[cell]
    // into the offset of that cell's first item and Start[cells] into the total.
    grid.Start.assign(cells + 1, 0);
    auto spanOf = [&grid](const TMapPictureNode& n) {
        return cellsOf(grid, n.Box.adjusted(-kNodeMargin, -kNodeMargin, kNodeMargin, kNodeMargin));
    };
    for (const TMapPictureNode& n : picture->Nodes) {
        const TCellSpan s = spanOf(n);
        for (int r = s.R0; r <= s.R1; ++r)
            for (int c = s.C0; c <= s.C1; ++c)
                ++grid.Start[static_cast<size_t>(r) * static_cast<size_t>(grid.Columns) + static_cast<size_t>(c) + 1];
    }
    for (size_t c = 0; c < cells; ++c)
        grid.Start[c + 1] += grid.Start[c];
    grid.Items.resize(grid.Start[cells]);
    // A fill cursor per cell, starting at its offset.
    std::vector<uint32_t> fill(grid.Start.begin(), grid.Start.end() - 1);
    // Nodes go in by ascending index, so every cell's list is ascending, as NodeAt expects.
    for (size_t i = 0; i < picture->Nodes.size(); ++i) {
        const TCellSpan s = spanOf(picture->Nodes[i]);
        for (int r = s.R0; r <= s.R1; ++r)
            for (int c = s.C0; c <= s.C1; ++c)
                grid.Items[fill[static_cast<size_t>(r) * static_cast<size_t>(grid.Columns) + static_cast<size_t>(c)]++] =
                    static_cast<uint32_t>(i);
    }
    return picture;
}

void ReleaseOnWorker(std::shared_ptr<const void> object)
{
    if (!object)
        return;
    // The task holds the reference moved in; when no other owner remains, the object is destroyed
    // on a pool thread instead of the caller's.
    QThreadPool::globalInstance()->start([object = std::move(object)]() mutable { object.reset(); });
}
