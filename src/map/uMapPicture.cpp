#include "map/uMapPicture.h"

#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace {

// Room around a node's box that its outline (the marks' thicker pen) may take.
constexpr double kNodeMargin = 3;

QPainterPath edgePath(const TLayoutEdge& edge)
{
    QPainterPath path;
    if (edge.Curve.empty())
        return path;
    path.moveTo(edge.Curve[0].X, edge.Curve[0].Y);
    size_t k = 1;
    for (; k + 2 < edge.Curve.size(); k += 3)
        path.cubicTo(edge.Curve[k].X, edge.Curve[k].Y, edge.Curve[k + 1].X, edge.Curve[k + 1].Y, edge.Curve[k + 2].X,
                     edge.Curve[k + 2].Y);
    for (; k < edge.Curve.size(); ++k)
        path.lineTo(edge.Curve[k].X, edge.Curve[k].Y);
    return path;
}

QPolygonF arrowHead(const TLayoutEdge& edge, const QPointF& base)
{
    QPolygonF arrow;
    if (!edge.Arrow || edge.Curve.empty())
        return arrow;
    const QPointF tip(edge.Tip.X, edge.Tip.Y);
    QPointF dir = tip - base;
    const double len = std::hypot(dir.x(), dir.y());
    if (len > 0.01) {
        dir /= len;
        const QPointF normal(-dir.y(), dir.x());
        const double half = std::max(2.0, len * 0.35);
        arrow << tip << base + normal * half << base - normal * half;
    }
    return arrow;
}

// The cells of a grid, about `perCell` boxes of the average size to a cell.
TMapGrid gridOver(const QRectF& area, size_t count)
{
    TMapGrid grid;
    grid.Left = area.left();
    grid.Top = area.top();
    const double per = area.width() * area.height() / static_cast<double>(std::max<size_t>(1, count));
    grid.Cell = std::max(64.0, 4 * std::sqrt(std::max(1.0, per)));
    // At most about a million cells, however the drawing is shaped.
    while ((area.width() / grid.Cell + 1) * (area.height() / grid.Cell + 1) > 1e6)
        grid.Cell *= 2;
    grid.Columns = std::max(1, static_cast<int>(std::ceil(area.width() / grid.Cell)));
    grid.Rows = std::max(1, static_cast<int>(std::ceil(area.height() / grid.Cell)));
    return grid;
}

struct TCellSpan {
    int C0, C1, R0, R1;
};

TCellSpan cellsOf(const TMapGrid& grid, const QRectF& r)
{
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
    std::sort(out.begin(), out.end());
}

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
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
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
        if (b.Right < left || b.Left > right || b.Bottom < top || b.Top > bottom)
            continue;
        if (b.Straight && !ClipToRect(QLineF(b.X1, b.Y1, b.X2, b.Y2), reach, t0, t1))
            continue;
        out.push_back(static_cast<uint32_t>(i));
    }
}

int TMapPicture::NodeAt(const QPointF& point) const
{
    const TMapGrid& grid = NodeGrid;
    if (grid.Start.empty())
        return -1;
    const double c = std::floor((point.x() - grid.Left) / grid.Cell);
    const double r = std::floor((point.y() - grid.Top) / grid.Cell);
    if (c < 0 || r < 0 || c >= grid.Columns || r >= grid.Rows)
        return -1;
    const size_t cell = static_cast<size_t>(r) * static_cast<size_t>(grid.Columns) + static_cast<size_t>(c);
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
    if (!layout.Ok || layout.Nodes.size() != graph.Nodes.size() || layout.Edges.size() != graph.Edges.size()
        || graph.Nodes.empty())
        return picture;
    const double margin = 20;
    picture->SceneRect = QRectF(-margin, -margin, layout.Width + 2 * margin, layout.Height + 2 * margin);
    picture->FontSize = layout.FontSize;

    picture->Nodes.reserve(graph.Nodes.size());
    picture->Names.reserve(static_cast<qsizetype>(graph.Nodes.size()));
    QRectF extent = picture->SceneRect;
    for (size_t i = 0; i < graph.Nodes.size(); ++i) {
        const TMapNode& node = graph.Nodes[i];
        const TLayoutNode& box = layout.Nodes[i];
        TMapPictureNode p;
        p.Box = QRectF(box.X - box.Width / 2, box.Y - box.Height / 2, box.Width, box.Height);
        p.Label = QString::fromStdString(node.Name);
        p.Folded = p.Label.toLower();
        p.Start = node.Start;
        p.Missing = node.Missing;
        p.Unreferenced = node.Unreferenced;
        if (node.Start && picture->StartNode < 0)
            picture->StartNode = static_cast<int>(i);
        extent = extent.united(p.Box);
        picture->Names.append(p.Label);
        picture->Nodes.push_back(std::move(p));
    }

    picture->Edges.reserve(graph.Edges.size());
    for (size_t i = 0; i < graph.Edges.size(); ++i) {
        const TLayoutEdge& edge = layout.Edges[i];
        TMapPictureEdge e;
        e.Path = edgePath(edge);
        e.Arrow = arrowHead(edge, e.Path.currentPosition());
        e.Kind = graph.Edges[i].Kind;
        e.Straight = edge.Straight;
        e.Bounds = e.Path.boundingRect().united(e.Arrow.boundingRect()).adjusted(-2, -2, 2, 2);
        TMapPicture::TEdgeBox box{};
        box.Left = static_cast<float>(e.Bounds.left());
        box.Top = static_cast<float>(e.Bounds.top());
        box.Right = static_cast<float>(e.Bounds.right());
        box.Bottom = static_cast<float>(e.Bounds.bottom());
        box.Straight = e.Straight && edge.Curve.size() >= 2;
        if (box.Straight) {
            box.X1 = static_cast<float>(edge.Curve.front().X);
            box.Y1 = static_cast<float>(edge.Curve.front().Y);
            box.X2 = static_cast<float>(edge.Arrow ? edge.Tip.X : edge.Curve.back().X);
            box.Y2 = static_cast<float>(edge.Arrow ? edge.Tip.Y : edge.Curve.back().Y);
        }
        picture->EdgeBoxes.push_back(box);
        picture->Edges.push_back(std::move(e));
    }

    // The nodes' grid: each node in every cell its box (with its outline) meets.
    TMapGrid& grid = picture->NodeGrid;
    grid = gridOver(extent, graph.Nodes.size());
    const size_t cells = static_cast<size_t>(grid.Columns) * static_cast<size_t>(grid.Rows);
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
    std::vector<uint32_t> fill(grid.Start.begin(), grid.Start.end() - 1);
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
    QThreadPool::globalInstance()->start([object = std::move(object)]() mutable { object.reset(); });
}
