/*
 * Draws a laid-out quest graph as a zoomable, pannable map and wraps it in a panel with a search
 * box, zoom actions, export and a status line. The panel keeps the graph and layout, builds a map
 * picture from them and hands it to the view. The view's single scene item paints only the links
 * and nodes that meet the exposed area, found through the picture's look-ups. Node colours join
 * the picture's flags with marks held in the view (the caret's node, the search's find, the play
 * marks), which renderImage turns off through m_plain. Replaced graphs, layouts and pictures go to
 * ReleaseOnWorker instead of being dropped in place.
 */
#include "map/frmQuestMap.h"

#include "core/uAsk.h"
#include "core/untLang.h"
#include "quest/uTextCase.h"

#include <QAction>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QFile>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QHash>
#include <QHBoxLayout>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QScrollBar>
#include <QAbstractListModel>
#include <QStyleOptionGraphicsItem>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

// Turns the interface text for a number, given with its English text, into a QString for the
// widgets.
QString MapText(int number, const char* english)
{
    return QString::fromStdString(LangTextOr(number, english));
}

namespace {

// Bounds of the view's scale in zoomBy: at most a hundredfold reduction and an eightfold
// enlargement.
constexpr double kMinZoom = 0.01;
constexpr double kMaxZoom = 8;
// The zoom from which node labels are comfortable to read.
constexpr double kReadableZoom = 0.8;
// One wheel notch scales by 1.15 and one zoom key by 1.25; zoom out divides by the same step, so
// it undoes zoom in unless a bound clamped it.
constexpr double kWheelStep = 1.15;
constexpr double kKeyStep = 1.25;
// The height in pixels of the usual node box below which the map is drawn as
// from far away.
constexpr double kFarBoxPixels = 5;
// The length of the dash patterns of the links' pens (dash 4, gap 2; dot 1, gap 2), in pen widths.
constexpr double kDashPeriod = 6;

// Curved links that follow the layers; the straight ones use kLongEdgeColor.
const QColor kEdgeColor(80, 80, 90);
// Paler: long links stay in the background. Opaque, as a translucent pen
// costs many times more to draw.
const QColor kLongEdgeColor(180, 180, 210);
// Outline and text of a missing location; its fill is a pale shade of the same colour.
const QColor kMissingColor(200, 0, 0);
// Outline and text of an unreferenced location.
const QColor kGreyColor(150, 150, 150);
// The caret's location, and the location found by the search box.
const QColor kHighlightFill(255, 225, 110);
const QColor kHighlightPen(20, 90, 200);
const QColor kFoundFill(190, 235, 255);
const QColor kFoundPen(0, 130, 130);

// Solid for Btn, dashed for Goto, dotted for Proc. paintEdges also uses a kind's value as an index
// into a three-element array and casts it back again.
Qt::PenStyle penStyle(TLinkKind kind)
{
    switch (kind) {
    case TLinkKind::Btn:
        return Qt::SolidLine;
    case TLinkKind::Goto:
        return Qt::DashLine;
    case TLinkKind::Proc:
        return Qt::DotLine;
    }
    return Qt::SolidLine;
}

} // namespace

// The whole picture as one item: it paints the links and nodes that meet the
// area exposed, found through the picture's grid, with the view's marks.
class TMapPictureItem : public QGraphicsItem {
public:
    // The extended style option makes the scene fill option->exposedRect, which paint clips its
    // work to. Accepting no button lets presses fall through to the view, whose hand drag then
    // pans.
    explicit TMapPictureItem(const TQuestMapView* view) : m_view(view)
    {
        setFlag(QGraphicsItem::ItemUsesExtendedStyleOption);
        setAcceptedMouseButtons(Qt::NoButton);
    }

    // The item does not own the picture; the view's shared pointer keeps it alive while it is set.
    // prepareGeometryChange has to come before m_bounds changes so the scene drops the old bounds.
    void setPicture(const TMapPicture* picture)
    {
        prepareGeometryChange();
        m_picture = picture;
        m_bounds = picture->SceneRect;
        // Measured at a node's first paint: a large map paints few of its nodes.
        m_textScale.assign(picture->Nodes.size(), 0.f);
        // The look-up scratch is sized by the new node count, because Collect is given these
        // vectors for the new picture.
        m_stamp.assign(picture->Nodes.size(), 0);
        m_generation = 0;
        m_font = QFont();
        // One scene unit is one point; a point size in a painter scaled to the
        // scene would be taken as device points, so size the font in pixels.
        m_font.setPixelSize(std::max(1, static_cast<int>(std::lround(picture->FontSize))));
        // Rebuilt with m_font; paintNode measures labels with it, so it must match the font the
        // labels are drawn in.
        m_metrics = std::make_unique<QFontMetricsF>(m_font);
        update();
    }

    QRectF boundingRect() const override { return m_bounds; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) override
    {
        if (!m_picture || m_picture->Empty())
            return;
        // When no exposed area is given, the whole picture is painted.
        const QRectF area = option->exposedRect.isEmpty() ? m_bounds : option->exposedRect;
        // lod is pixels per scene unit. Example: at zoom 0.1, a box 30 units high is 3 pixels,
        // below kFarBoxPixels, so the far path is taken.
        const double lod = option->levelOfDetailFromTransform(painter->worldTransform());
        // Far out, where a box is a few pixels, lines and boxes are drawn
        // without smoothing and boxes without outline or label: the same
        // picture at a fraction of the cost.
        const bool far = lod * m_picture->BoxHeight < kFarBoxPixels;
        // Saved so that the antialiasing switch, pens and brushes set below do not carry over into
        // later painting.
        painter->save();
        if (far)
            painter->setRenderHint(QPainter::Antialiasing, false);
        paintEdges(painter, area);
        // m_visible is shared scratch: paintEdges is done with its edge indices before the node
        // indices go in here for the loop below, so this order is needed.
        m_picture->NodeGrid.Collect(area, m_stamp, m_generation, m_visible);
        if (far)
            paintFarNodes(painter);
        else
            for (const uint32_t node : m_visible)
                paintNode(painter, static_cast<int>(node), lod);
        painter->restore();
    }

private:
    void paintEdges(QPainter* painter, const QRectF& area)
    {
        // Fills m_visible with the edges that meet the area; both loops below read it.
        m_picture->EdgesIn(area, m_visible);
        // Long straight links are drawn together, one call a kind, and only
        // for their part in sight: a large map has thousands crossing the
        // window, each far longer than it.
        std::array<QList<QLineF>, 3> lines;
        // Four units of slack, so that pen ends and arrow heads touching the border are not cut
        // off at the edge of the repaint.
        const QRectF reach = area.adjusted(-4, -4, 4, 4);
        for (const uint32_t i : m_visible) {
            const TMapPictureEdge& e = m_picture->Edges[i];
            if (e.Straight && e.Count > 0) {
                const QLineF line = m_picture->EdgeLine(static_cast<int>(i));
                double t0 = 0, t1 = 0;
                // t0 and t1 are the fractions along the line where it enters and leaves the padded
                // area; a line that misses it is skipped.
                if (!ClipToRect(line, reach, t0, t1))
                    continue;
                // The part starts at a whole number of dash patterns from the
                // line's start, so that the dashes keep their places as the map scrolls.
                const double length = line.length();
                if (length > 0)
                    t0 = std::floor(t0 * length / kDashPeriod) * kDashPeriod / length;
                lines[static_cast<size_t>(e.Kind)].append(QLineF(line.pointAt(t0), line.pointAt(t1)));
            }
        }
        // The array index is cast back to the link kind to pick its dash style.
        for (size_t kind = 0; kind < lines.size(); ++kind)
            if (!lines[kind].isEmpty()) {
                painter->setPen(QPen(kLongEdgeColor, 1.0, penStyle(static_cast<TLinkKind>(kind)), Qt::FlatCap));
                painter->drawLines(lines[kind]);
            }
        // Curved links are drawn here one path at a time. Arrow heads are drawn for every edge,
        // straight ones too, because the batch above drew only their lines.
        for (const uint32_t i : m_visible) {
            const TMapPictureEdge& e = m_picture->Edges[i];
            // Long links drawn over the layers stay in the background.
            const QColor& color = e.Straight ? kLongEdgeColor : kEdgeColor;
            if (!e.Straight) {
                painter->setPen(QPen(color, 1.0, penStyle(e.Kind), Qt::FlatCap));
                painter->setBrush(Qt::NoBrush);
                painter->drawPath(m_picture->EdgePath(static_cast<int>(i)));
            }
            if (e.Arrow) {
                const QPolygonF arrow = m_picture->EdgeArrow(static_cast<int>(i));
                // An arrow head is drawn only if its bounds meet the padded area.
                if (arrow.boundingRect().intersects(reach)) {
                    painter->setPen(QPen(color, 1.0));
                    painter->setBrush(color);
                    painter->drawPolygon(arrow);
                }
            }
        }
    }

    // The colours of one node box, worked out by coloursOf.
    struct TNodeColours {
        QColor pen = Qt::black;
        QColor fill = Qt::white;
        QColor text = Qt::black;
        bool marked = false; // the caret's or the search's mark
    };

    // Later steps override earlier ones. The base comes from Missing, else Unreferenced, else
    // Start. Then come the play marks, then the search find, then the caret. Example: a node both
    // found and highlighted gets kHighlightFill with kFoundPen.
    TNodeColours coloursOf(int index) const
    {
        const TMapPictureNode& node = m_picture->Nodes[static_cast<size_t>(index)];
        TNodeColours c;
        if (node.Missing) {
            c.pen = c.text = kMissingColor;
            c.fill = QColor(255, 235, 235);
        } else if (node.Unreferenced) {
            c.pen = c.text = kGreyColor;
            c.fill = QColor(240, 240, 240);
        } else if (node.Start) {
            c.fill = QColor(225, 245, 225);
        }
        // m_plain is set only while renderImage draws, so exported images show no marks.
        const bool marks = !m_view->m_plain;
        const int playMark = marks ? m_view->playMark(index) : 0;
        const bool found = marks && m_view->m_found == index;
        const bool highlighted = marks && m_view->m_highlighted == index;
        if (playMark == 2) // never reached by the random test
            c.fill = QColor(255, 225, 190);
        if (playMark == 1) { // being played
            c.fill = QColor(255, 245, 160);
            c.pen = QColor(200, 120, 0);
        }
        if (found) {
            c.fill = kFoundFill;
            c.pen = kFoundPen;
        }
        if (highlighted) {
            c.fill = kHighlightFill;
            if (!found)
                c.pen = kHighlightPen;
        }
        // Marked nodes get a wider outline in paintNode and their fill colour in the far view.
        c.marked = found || highlighted;
        return c;
    }

    // Boxes a few pixels large: filled with their outline's colour (their
    // mark's fill when marked), in one call a colour.
    void paintFarNodes(QPainter* painter)
    {
        // Keyed by the colour's rgb value and rebuilt with fromRgb as an opaque colour, which
        // matches the opaque colours coloursOf gives.
        QHash<QRgb, QList<QRectF>> byColour;
        for (const uint32_t node : m_visible) {
            const TNodeColours c = coloursOf(static_cast<int>(node));
            byColour[(c.marked ? c.fill : c.pen).rgb()].append(m_picture->Nodes[node].Box);
        }
        painter->setPen(Qt::NoPen);
        for (auto it = byColour.cbegin(); it != byColour.cend(); ++it) {
            painter->setBrush(QColor::fromRgb(it.key()));
            // One drawRects call per colour instead of one call per node.
            painter->drawRects(it.value());
        }
    }

    void paintNode(QPainter* painter, int index, double lod)
    {
        const TMapPictureNode& node = m_picture->Nodes[static_cast<size_t>(index)];
        const QRectF& rect = node.Box;
        const TNodeColours colours = coloursOf(index);
        const QColor& pen = colours.pen;
        const QColor& fill = colours.fill;
        const QColor& text = colours.text;
        // Corners are at most 6 units and at most a third of the height: a box 12 high gets 4.
        const double radius = std::min(6.0, rect.height() / 3);
        painter->setBrush(fill);
        // Width 2.5 for a marked node, 1.5 for the start node, 1 otherwise.
        painter->setPen(QPen(pen, colours.marked ? 2.5 : (node.Start ? 1.5 : 1.0)));
        painter->drawRoundedRect(rect, radius, radius);
        if (node.Start) {
            painter->setBrush(Qt::NoBrush);
            // A second, inset outline gives the start node a double border in its own pen.
            painter->drawRoundedRect(rect.adjusted(2.5, 2.5, -2.5, -2.5), radius, radius);
        }
        float& scale = m_textScale[static_cast<size_t>(index)];
        // Measured on the node's first paint after setPicture and kept for the later paints.
        if (scale <= 0) {
            const double room = rect.width() - 6;
            const double width = m_metrics->horizontalAdvance(m_picture->Label(index));
            // Example: a box 80 wide leaves room 74; a label 148 wide gets scale 0.5. A label that
            // fits, or one of zero width, keeps 1.
            scale = static_cast<float>(width > room && width > 0 ? room / width : 1.0);
        }
        // Text too small to read is left out: a large map at a small zoom.
        if (lod * m_font.pixelSize() * scale < 3)
            return;
        painter->setPen(text);
        painter->setFont(m_font);
        painter->save();
        painter->scale(scale, scale);
        // The painter is scaled down, so the box is divided by the same scale; after scaling it
        // lands back on the node's box, with the text drawn smaller inside it.
        const QRectF box(rect.left() / scale, rect.top() / scale, rect.width() / scale, rect.height() / scale);
        painter->drawText(box, Qt::AlignCenter | Qt::TextSingleLine, m_picture->Label(index));
        painter->restore();
    }

    // The view whose marks the item reads; the view owns the scene that holds the item.
    const TQuestMapView* m_view;
    const TMapPicture* m_picture = nullptr;
    QRectF m_bounds;
    QFont m_font;
    std::unique_ptr<QFontMetricsF> m_metrics;
    std::vector<float> m_textScale; // each label's shrink to fit its box; 0: not measured yet
    // Scratch space of the grid's look-ups.
    std::vector<uint32_t> m_stamp;
    // Passed with m_stamp to the grid's Collect and reset with the picture.
    uint32_t m_generation = 0;
    // Edge indices during paintEdges, then node indices for the node painting.
    std::vector<uint32_t> m_visible;
};

// ---- the view ---------------------------------------------------------------

TQuestMapView::TQuestMapView(QWidget* parent)
    : QGraphicsView(parent)
    , m_scene(new QGraphicsScene(this))
    , m_item(new TMapPictureItem(this))
    , m_picture(std::make_shared<const TMapPicture>())
{
    setObjectName(QStringLiteral("QuestMapView"));
    setScene(m_scene);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // Dragging pans the map; the item takes no buttons, so every drag reaches the view.
    setDragMode(QGraphicsView::ScrollHandDrag);
    // Wheel zooms keep the scene point under the pointer in place, since zoomBy goes through
    // scale.
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setResizeAnchor(QGraphicsView::AnchorViewCenter);
    setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    setBackgroundBrush(Qt::white);
    // One item that finds what to paint itself: the scene needs no index.
    m_scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    // The view starts with an empty picture, so m_picture and the item's pointer are set from the
    // start.
    m_item->setPicture(m_picture.get());
    m_scene->addItem(m_item);
    // Without tracking, mouseMoveEvent would only see moves with a button held, and the cursor
    // over nodes would not change.
    viewport()->setMouseTracking(true);
}

TQuestMapView::~TQuestMapView()
{
    // The picture is handed to ReleaseOnWorker instead of being dropped here.
    ReleaseOnWorker(std::move(m_picture));
}

void TQuestMapView::clearGraph()
{
    showPicture(nullptr, false);
}

void TQuestMapView::showGraph(const TQuestGraph& graph, const TGraphLayout& layout, bool fit)
{
    showPicture(MakeMapPicture(graph, layout), fit);
}

void TQuestMapView::showPicture(std::shared_ptr<const TMapPicture> picture, bool fit)
{
    // Taken before the swap, so that without fitting, the same scene point stays in the middle.
    const QPointF centre = mapToScene(viewport()->rect().center());
    // The marks are node indices of the old picture. They are cleared, then restored below only
    // where they are still in range of the new one.
    const int highlighted = m_highlighted;
    const int found = m_found;
    m_highlighted = -1;
    m_found = -1;
    if (!picture)
        picture = std::make_shared<const TMapPicture>();
    // The old picture is freed on a worker.
    std::shared_ptr<const TMapPicture> old = std::exchange(m_picture, std::move(picture));
    // The item is moved to the new picture before the old one is let go, so it never points at a
    // released picture.
    m_item->setPicture(m_picture.get());
    ReleaseOnWorker(std::move(old));
    // The scene rect sets the scroll range and what fitToWindow fits.
    m_scene->setSceneRect(m_picture->SceneRect);
    if (m_picture->Empty())
        return;
    if (fit) {
        showReadable();
    } else {
        centerOn(centre);
        // Restored without scrolling, since the view was just centred on its old spot.
        if (highlighted >= 0 && highlighted < nodeCount())
            highlightNode(highlighted, false);
        if (found >= 0 && found < nodeCount())
            markFound(found);
    }
}

// Padded by 3 units, so a repaint of the area also covers the outline drawn on the box's edge,
// which is up to 2.5 wide.
QRectF TQuestMapView::nodeArea(int node) const
{
    if (node < 0 || node >= nodeCount())
        return {};
    return m_picture->Nodes[static_cast<size_t>(node)].Box.adjusted(-3, -3, 3, 3);
}

void TQuestMapView::highlightNode(int node, bool bringIntoView)
{
    // The old mark's area is repainted so that it loses the mark; an index out of range clears it.
    m_item->update(nodeArea(m_highlighted));
    m_highlighted = node >= 0 && node < nodeCount() ? node : -1;
    if (m_highlighted < 0)
        return;
    const QRectF box = nodeArea(m_highlighted);
    m_item->update(box);
    if (bringIntoView) {
        // A node out of sight, even partly, comes to the middle; one in sight stays put.
        const QRectF shown = mapToScene(viewport()->rect()).boundingRect();
        if (!shown.contains(box))
            centerOn(box.center());
    }
}

void TQuestMapView::markFound(int node)
{
    // Both the old and the new area are repainted: the old to lose the mark, the new to show it.
    m_item->update(nodeArea(m_found));
    m_found = node >= 0 && node < nodeCount() ? node : -1;
    m_item->update(nodeArea(m_found));
}

void TQuestMapView::centreOnNode(int node)
{
    if (node >= 0 && node < nodeCount())
        centerOn(nodeArea(node).center());
}

double TQuestMapView::zoom() const
{
    // The horizontal scale. Every transform here is a uniform scale (scale, fromScale, fitInView
    // with KeepAspectRatio), so it stands for the zoom.
    return transform().m11();
}

void TQuestMapView::zoomBy(double factor)
{
    // Example: zoom 7 with factor 1.25 gives 8.75, clamped to 8, so the view scales by 8/7.
    const double target = std::clamp(zoom() * factor, kMinZoom, kMaxZoom);
    // Guards the division by the present zoom.
    if (zoom() > 0)
        scale(target / zoom(), target / zoom());
}

void TQuestMapView::fitToWindow()
{
    if (m_scene->sceneRect().isEmpty())
        return;
    // Scales to the largest zoom at which the whole scene fits, keeping the same scale on both
    // axes.
    fitInView(m_scene->sceneRect(), Qt::KeepAspectRatio);
    // A small map is not blown up beyond twice its size.
    if (zoom() > 2)
        setTransform(QTransform::fromScale(2, 2));
    centerOn(m_scene->sceneRect().center());
}

void TQuestMapView::showReadable()
{
    // If the whole map fits at a zoom where labels can be read, the fit stays as it is.
    fitToWindow();
    if (zoom() >= kReadableZoom || m_scene->sceneRect().isEmpty())
        return;
    // Example: a map that fits only at 0.3 is shown at 0.8 instead, around the caret's node, else
    // the start node, else the top middle of the map.
    setTransform(QTransform::fromScale(kReadableZoom, kReadableZoom));
    const int node = m_highlighted >= 0 ? m_highlighted : m_picture->StartNode;
    if (node >= 0 && node < nodeCount())
        centreOnNode(node);
    else
        centerOn(m_scene->sceneRect().center().x(), m_scene->sceneRect().top());
}

int TQuestMapView::nodeAt(const QPoint& viewPos) const
{
    // mapToScene gives a pixel's corner; half a pixel in scene units moves it to the pixel's
    // centre. Example: at zoom 2 that is 0.25 units. The floor on the zoom keeps the division
    // finite.
    return m_picture->NodeAt(mapToScene(viewPos) + QPointF(0.5 / std::max(zoom(), kMinZoom), 0.5 / std::max(zoom(), kMinZoom)));
}

QPoint TQuestMapView::nodeViewPos(int node) const
{
    if (node < 0 || node >= nodeCount())
        return {};
    // The view position of the box's centre; an invalid node gives (0, 0).
    return mapFromScene(m_picture->Nodes[static_cast<size_t>(node)].Box.center());
}

QImage TQuestMapView::renderImage(int maxSide) const
{
    const QRectF rect = m_scene->sceneRect();
    if (rect.isEmpty() || m_picture->Empty())
        return {};
    // Example: a scene 4000 by 1000 with maxSide 2000 gives scale 0.5 and an image of 2000 by 500.
    // No map is drawn above twice its size.
    const double scale = std::min(2.0, maxSide / std::max(rect.width(), rect.height()));
    // At least one pixel on each side, so a thin map still gives a valid image.
    QImage image(std::max(1, static_cast<int>(rect.width() * scale)), std::max(1, static_cast<int>(rect.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    // The image memory starts out undefined, so it is filled first to get the map's white
    // background.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // The picture of the quest, without the marks of this moment (caret, search, play).
    m_plain = true;
    m_scene->render(&painter, QRectF(image.rect()), rect);
    // Set back right after the render so the view's own paint shows the marks again.
    m_plain = false;
    return image;
}

void TQuestMapView::wheelEvent(QWheelEvent* event)
{
    // 120 units of angle delta make one notch. Example: 240 zooms by 1.15 squared, about 1.32;
    // negative values zoom out.
    const int steps = event->angleDelta().y();
    if (steps == 0) {
        // A wheel event without vertical delta goes to the base class, which scrolls.
        QGraphicsView::wheelEvent(event);
        return;
    }
    zoomBy(std::pow(kWheelStep, steps / 120.0));
    event->accept();
}

void TQuestMapView::mousePressEvent(QMouseEvent* event)
{
    m_pressPos = event->pos();
    // Only a left press on a node can become a click; the base class still starts the hand drag.
    m_pressOnNode = event->button() == Qt::LeftButton && nodeAt(event->pos()) >= 0;
    QGraphicsView::mousePressEvent(event);
}

void TQuestMapView::mouseMoveEvent(QMouseEvent* event)
{
    // The base class runs first, so a drag in progress pans before the cursor is looked at.
    QGraphicsView::mouseMoveEvent(event);
    // Over a node the pointer offers a click; elsewhere the hand that pans.
    if (event->buttons() == Qt::NoButton)
        viewport()->setCursor(nodeAt(event->pos()) >= 0 ? Qt::PointingHandCursor : Qt::OpenHandCursor);
}

void TQuestMapView::mouseReleaseEvent(QMouseEvent* event)
{
    QGraphicsView::mouseReleaseEvent(event);
    // A click, not the end of a drag that pans the map.
    if (m_pressOnNode && event->button() == Qt::LeftButton
        && (event->pos() - m_pressPos).manhattanLength() < 5) {
        const int node = nodeAt(event->pos());
        if (node >= 0)
            emit nodeActivated(node);
    }
    m_pressOnNode = false;
}

bool TQuestMapView::viewportEvent(QEvent* event)
{
    // A node's name is shown with its box as the tip's area, so the tip goes away once the pointer
    // leaves the box. Off a node, any tip is hidden.
    if (event->type() == QEvent::ToolTip) {
        // A node's tool tip is its name, which its box may show shrunk or not at all.
        const auto* help = static_cast<QHelpEvent*>(event);
        const int node = nodeAt(help->pos());
        if (node >= 0)
            QToolTip::showText(help->globalPos(), m_picture->Label(node), viewport(),
                               mapFromScene(nodeArea(node)).boundingRect());
        else
            QToolTip::hideText();
        // The tool tip event is marked handled in both cases and does not reach the base class.
        return true;
    }
    return QGraphicsView::viewportEvent(event);
}

// ---- the panel --------------------------------------------------------------

// The names of the picture's nodes for the search box's completion, read from
// the picture as they are asked for.
class TMapNamesModel : public QAbstractListModel {
public:
    // Holds a shared pointer to the same picture as the view, so labels stay readable even after
    // the view has moved to another picture.
    explicit TMapNamesModel(QObject* parent) : QAbstractListModel(parent) {}

    void setPicture(std::shared_ptr<const TMapPicture> picture)
    {
        // The reset brackets the swap so the completer never reads rows of a picture in the middle
        // of being replaced.
        beginResetModel();
        ReleaseOnWorker(std::exchange(m_picture, std::move(picture)));
        endResetModel();
    }

    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() || !m_picture ? 0 : static_cast<int>(m_picture->Nodes.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // The row is checked against the picture's node count before Label is asked.
        if (!m_picture || !index.isValid() || index.row() >= rowCount({})
            || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        return m_picture->Label(index.row());
    }

private:
    std::shared_ptr<const TMapPicture> m_picture;
};

namespace {

QToolButton* toolButton(QAction* action, QWidget* parent)
{
    // The button takes its text, tool tip and enabled state from the action; auto-raise draws it
    // flat until hovered.
    auto* button = new QToolButton(parent);
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    return button;
}

} // namespace

TQuestMapPanel::TQuestMapPanel(QWidget* parent)
    : QWidget(parent)
    , m_view(new TQuestMapView(this))
    , m_search(new QLineEdit(this))
    , m_names(new TMapNamesModel(this))
    , m_status(new QLabel(this))
    , m_graph(std::make_shared<const TQuestGraph>())
    , m_layout(std::make_shared<const TGraphLayout>())
{
    setObjectName(QStringLiteral("QuestMapPanel"));
    m_search->setObjectName(QStringLiteral("QuestMapSearch"));
    m_search->setClearButtonEnabled(true);
    // Completion lists every node name that contains the typed text, in any letter case.
    auto* completer = new QCompleter(m_names, this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    m_search->setCompleter(completer);
    // Enter searches with whatever is typed, even when no completion is chosen.
    connect(m_search, &QLineEdit::returnPressed, this, [this] { findLocation(m_search->text()); });
    // Emptying the box, or leaving only spaces, removes the found mark.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.trimmed().isEmpty())
            m_view->markFound(-1);
    });
    // Choosing a completion searches for it at once.
    connect(completer, qOverload<const QString&>(&QCompleter::activated), this,
            [this](const QString& text) { findLocation(text); });

    auto makeAction = [this](const QKeySequence& key) {
        auto* action = new QAction(this);
        action->setShortcut(key);
        // addAction makes the shortcut active, and WidgetWithChildrenShortcut limits it to focus
        // inside the panel, so the same keys elsewhere are not taken.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
        return action;
    };
    m_zoomIn = makeAction(QKeySequence(Qt::CTRL | Qt::Key_Plus));
    // Ctrl+= is added so zoom in works without Shift on layouts where + and = share a key.
    m_zoomIn->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    m_zoomOut = makeAction(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    m_fit = makeAction(QKeySequence(Qt::CTRL | Qt::Key_0));
    m_exportPng = makeAction(QKeySequence());
    m_exportSvg = makeAction(QKeySequence());
    m_neighbourhood = makeAction(QKeySequence());
    m_neighbourhood->setObjectName(QStringLiteral("actMapNeighbourhood"));
    m_neighbourhood->setCheckable(true);
    connect(m_zoomIn, &QAction::triggered, this, [this] { m_view->zoomBy(kKeyStep); });
    connect(m_zoomOut, &QAction::triggered, this, [this] { m_view->zoomBy(1 / kKeyStep); });
    connect(m_fit, &QAction::triggered, m_view, &TQuestMapView::fitToWindow);
    connect(m_exportPng, &QAction::triggered, this, &TQuestMapPanel::exportPng);
    connect(m_exportSvg, &QAction::triggered, this, &TQuestMapPanel::exportSvg);
    // These two texts stay the same in every language; the others are set in ApplyLanguage.
    m_zoomIn->setText(QStringLiteral("+"));
    m_zoomOut->setText(QStringLiteral("-"));

    m_fitButton = toolButton(m_fit, this);
    m_zoomInButton = toolButton(m_zoomIn, this);
    m_zoomOutButton = toolButton(m_zoomOut, this);
    m_neighbourhoodButton = toolButton(m_neighbourhood, this);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(2, 2, 2, 2);
    bar->addWidget(m_search, 1);
    bar->addWidget(m_neighbourhoodButton);
    bar->addWidget(m_zoomOutButton);
    bar->addWidget(m_zoomInButton);
    bar->addWidget(m_fitButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_status);
    m_status->setContentsMargins(4, 2, 4, 2);
    m_status->setWordWrap(true);

    // Right-clicks on the view come to showContextMenu as viewport positions.
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, &TQuestMapPanel::showContextMenu);
    connect(m_view, &TQuestMapView::nodeActivated, this, &TQuestMapPanel::nodeActivated);
    // Sets the texts and the first status line.
    ApplyLanguage();
}

TQuestMapPanel::~TQuestMapPanel() = default;

// Can be called again after a language change; it ends with updateStatus, because the status line
// is in the interface language too.
void TQuestMapPanel::ApplyLanguage()
{
    m_search->setPlaceholderText(MapText(1602, "Find a location"));
    m_fit->setText(MapText(1603, "Fit"));
    m_fit->setToolTip(MapText(1604, "Fit the map to the window (Ctrl+0)"));
    m_zoomIn->setToolTip(MapText(1605, "Zoom in (Ctrl++)"));
    m_zoomOut->setToolTip(MapText(1606, "Zoom out (Ctrl+-)"));
    m_exportPng->setText(MapText(1607, "Export as PNG..."));
    m_exportSvg->setText(MapText(1608, "Export as SVG..."));
    m_neighbourhood->setText(MapText(3100, "Near"));
    m_neighbourhood->setToolTip(
        MapText(3101, "Show only the caret's location and the locations within two links of it"));
    updateStatus();
}

void TQuestMapPanel::clear()
{
    // Null graph and layout lead to empty ones and an empty picture.
    showGraph(nullptr, nullptr, nullptr, false);
}

void TQuestMapPanel::showGraph(const TQuestGraph& graph, const TGraphLayout& layout, bool fit)
{
    // The graph and layout are copied into shared objects that the panel then keeps.
    showGraph(std::make_shared<const TQuestGraph>(graph), std::make_shared<const TGraphLayout>(layout), fit);
}

void TQuestMapPanel::showGraph(std::shared_ptr<const TQuestGraph> graph, std::shared_ptr<const TGraphLayout> layout,
                               bool fit)
{
    std::shared_ptr<const TMapPicture> picture =
        graph && layout ? MakeMapPicture(*graph, *layout) : std::make_shared<const TMapPicture>();
    showGraph(std::move(graph), std::move(layout), std::move(picture), fit);
}

void TQuestMapPanel::showGraph(std::shared_ptr<const TQuestGraph> graph, std::shared_ptr<const TGraphLayout> layout,
                               std::shared_ptr<const TMapPicture> picture, bool fit)
{
    // What this replaces may be large: it is freed on a worker.
    ReleaseOnWorker(std::exchange(m_graph, graph ? std::move(graph) : std::make_shared<const TQuestGraph>()));
    ReleaseOnWorker(std::exchange(m_layout, layout ? std::move(layout) : std::make_shared<const TGraphLayout>()));
    m_view->showPicture(std::move(picture), fit);
    // Read back from the view after showPicture, so the names come from the picture the view
    // actually holds, including the empty one for a null picture.
    m_names->setPicture(m_view->picture());
    // The counts and layout notes now match the new graph and layout.
    updateStatus();
}

void TQuestMapPanel::updateGraph(std::shared_ptr<const TQuestGraph> graph)
{
    // Only the graph is replaced; the layout and picture stay, and a null graph is ignored. The
    // status line keeps its counts until the next updateStatus.
    if (graph)
        ReleaseOnWorker(std::exchange(m_graph, std::move(graph)));
}

void TQuestMapPanel::setTooLarge(int locations)
{
    // An unchanged count does not rebuild the status line; 0 adds no sentence about it.
    if (locations == m_tooLarge)
        return;
    m_tooLarge = locations;
    updateStatus();
}

// Shows until the next updateStatus replaces it.
void TQuestMapPanel::showLayingOut() { m_status->setText(MapText(3103, "Laying out the map...")); }

void TQuestMapPanel::updateStatus()
{
    QString text;
    // Sentences follow each other with one full stop between them.
    const auto addSentence = [&text](const QString& sentence) {
        // Example: after "12 locations, 30 links" the next sentence follows ". ", while after a
        // text that already ends in a full stop it follows " ".
        text += (text.endsWith(QLatin1Char('.')) ? QStringLiteral(" ") : QStringLiteral(". ")) + sentence;
    };
    const auto locationsInWords = [](long long count) {
        return QString::fromStdString(PluralTextOr(3210, "%s location|%s locations", count));
    };
    const TGraphLayout& layout = *m_layout;
    // The error is shown only for a layout that failed with a message; a layout that is not Ok and
    // has no message gets the counts.
    if (!layout.Ok && !layout.Error.empty()) {
        text = MapText(1609, "The map could not be laid out: %s")
                   .replace(QStringLiteral("%s"), QString::fromStdString(layout.Error).trimmed());
    } else {
        int locations = 0;
        // Missing locations are not counted as locations.
        for (const TMapNode& node : m_graph->Nodes)
            locations += node.Missing ? 0 : 1;
        // Each count in words with its plural form in the interface language.
        text = MapText(1610, "%s, %s");
        // Each pass fills the first "%s" that is left: first the locations, then the links. A
        // translation with fewer placeholders just leaves a count out.
        for (const QString& count :
             {locationsInWords(locations),
              QString::fromStdString(PluralTextOr(3211, "%s link|%s links", static_cast<long long>(m_graph->Edges.size())))})
            if (const qsizetype at = text.indexOf(QStringLiteral("%s")); at >= 0)
                text.replace(at, 2, count);
        if (layout.StraightEdges > 0)
            addSentence(MapText(1617, "Long links (procedure calls, far jumps) drawn straight over the layers: %s.")
                            .replace(QStringLiteral("%s"), QString::number(layout.StraightEdges)));
        if (layout.Fallback)
            addSentence(MapText(1611, "The quest is too large for the layered layout: laid out by %s, a faster one.")
                            .replace(QStringLiteral("%s"), QString::fromStdString(layout.Engine)));
    }
    if (m_tooLarge > 0)
        addSentence(MapText(3102, "The quest has %s, too many to lay out at once: the map shows the locations near "
                                  "the caret.")
                        .replace(QStringLiteral("%s"), locationsInWords(m_tooLarge)));
    m_status->setText(text);
}

void TQuestMapPanel::highlightNode(int node)
{
    // From the panel, the caret's node is also scrolled into sight when it was out of view.
    m_view->highlightNode(node, true);
}

void TQuestMapView::setPlayMarks(const QString& played, const QStringList& neverReached)
{
    // Built apart first: the arguments may be these very members.
    QSet<QString> never;
    // Names are lowered so that playMark can compare them with node labels in any letter case.
    for (const QString& n : neverReached)
        never.insert(n.toLower());
    m_played = played.toLower();
    m_neverReached = std::move(never);
    // The whole item is repainted, since any node may have gained or lost a play mark.
    m_item->update();
}

int TQuestMapView::playMark(int node) const
{
    if (node < 0 || node >= nodeCount())
        return 0;
    const QString name = m_picture->Label(node).toLower();
    // The played location takes precedence over never reached. An empty played name marks nothing.
    return !m_played.isEmpty() && name == m_played ? 1 : m_neverReached.contains(name) ? 2 : 0;
}

void TQuestMapPanel::setPlayedLocation(const QString& location)
{
    // The view gets the new location together with the list already stored; the panel records the
    // location after that.
    m_view->setPlayMarks(location, m_neverReached);
    m_played = location;
}

void TQuestMapPanel::setNeverReached(const QStringList& locations)
{
    // Stored first, so the view receives the new list together with the current location.
    m_neverReached = locations;
    m_view->setPlayMarks(m_played, m_neverReached);
}

bool TQuestMapPanel::findLocation(const QString& text)
{
    // An empty or all-space search does nothing and leaves any earlier find in place.
    const std::string wanted = FoldLetterCase(text.trimmed().toStdString());
    if (wanted.empty())
        return false;
    int found = -1;
    const std::vector<TMapNode>& nodes = m_graph->Nodes;
    // An exact name in either letter case wins over a partial one. Example: with nodes "Great
    // Hall" and "hall", searching "hall" finds "hall" even though it comes later.
    for (size_t i = 0; i < nodes.size() && found < 0; ++i)
        if (FoldLetterCase(nodes[i].Name) == wanted)
            found = static_cast<int>(i);
    for (size_t i = 0; i < nodes.size() && found < 0; ++i)
        if (FoldLetterCase(nodes[i].Name).find(wanted) != std::string::npos)
            found = static_cast<int>(i);
    // The status line shows the failure until the next updateStatus; the earlier find mark stays.
    if (found < 0) {
        m_status->setText(MapText(1612, "No location named \"%s\".").replace(QStringLiteral("%s"), text.trimmed()));
        return false;
    }
    // The graph's node index is given to the view as its node number.
    m_view->markFound(found);
    m_view->centreOnNode(found);
    return true;
}

void TQuestMapPanel::showContextMenu(const QPoint& pos)
{
    QMenu menu(this);
    menu.addAction(m_zoomIn);
    menu.addAction(m_zoomOut);
    menu.addAction(m_fit);
    menu.addAction(m_neighbourhood);
    menu.addSeparator();
    menu.addAction(m_exportPng);
    menu.addAction(m_exportSvg);
    // Export is offered only when the graph has locations; the state is set again each time the
    // menu opens.
    m_exportPng->setEnabled(!m_graph->Nodes.empty());
    m_exportSvg->setEnabled(!m_graph->Nodes.empty());
    // pos is in viewport coordinates, so it is mapped from the viewport.
    menu.exec(m_view->viewport()->mapToGlobal(pos));
}

bool TQuestMapPanel::savePng(const QString& path, QString& error) const
{
    const QImage image = m_view->renderImage();
    QImageWriter writer(path, "png");
    // For an empty map the image is null; the writer's message may then be empty, and exportTo
    // shows only its general message.
    if (image.isNull() || !writer.write(image)) {
        error = writer.errorString();
        return false;
    }
    return true;
}

bool TQuestMapPanel::saveSvg(const QString& path, QString& error) const
{
    std::string svg, why;
    // The picture shown; a map not laid out yet is laid out for the file.
    const bool drawn = m_layout->Ok && m_layout->Nodes.size() == m_graph->Nodes.size()
                           ? RenderQuestGraphSvg(*m_graph, *m_layout, svg, why)
                           : RenderQuestGraphSvg(*m_graph, svg, why);
    if (!drawn) {
        error = QString::fromStdString(why);
        return false;
    }
    // QSaveFile writes to a temporary file and only replaces the target on commit, so a failed
    // write leaves an existing file as it was.
    QSaveFile file(path);
    // A short write counts as a failure, just like a failed open or commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(svg.data(), static_cast<qint64>(svg.size())) != static_cast<qint64>(svg.size())
        || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

namespace {

// The member pointer picks the saver, so both formats share one dialog and one error message.
void exportTo(TQuestMapPanel& panel, int filterText, const char* filter, const QString& suffix,
              bool (TQuestMapPanel::*save)(const QString&, QString&) const)
{
    QString path;
    // Cancelling the dialog ends the export without a message.
    if (!UserPrompts().saveFileName(MapText(1613, "Export the map"), QtFileFilter(MapText(filterText, filter)), suffix,
                                    path))
        return;
    QString error;
    // The saver's own error, when it gives one, is added on a second line after the general
    // message.
    if (!(panel.*save)(path, error))
        UserPrompts().error(MapText(1613, "Export the map"),
                            MapText(1616, "The map could not be saved to \"%s\".").replace(QStringLiteral("%s"), path)
                                + (error.isEmpty() ? QString() : QStringLiteral("\n") + error));
}

} // namespace

void TQuestMapPanel::exportPng()
{
    // PNG goes through renderImage, which draws the map without the caret, search and play marks.
    exportTo(*this, 1614, "PNG images (*.png)|*.png", QStringLiteral("png"), &TQuestMapPanel::savePng);
}

void TQuestMapPanel::exportSvg()
{
    // SVG is drawn from the graph and layout, not from the screen picture.
    exportTo(*this, 1615, "SVG drawings (*.svg)|*.svg", QStringLiteral("svg"), &TQuestMapPanel::saveSvg);
}
