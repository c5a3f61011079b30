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
#include <QStringListModel>
#include <QStyleOptionGraphicsItem>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

QString MapText(int number, const char* english)
{
    return QString::fromStdString(LangTextOr(number, english));
}

namespace {

constexpr double kMinZoom = 0.01;
constexpr double kMaxZoom = 8;
// The zoom from which node labels are comfortable to read.
constexpr double kReadableZoom = 0.8;
constexpr double kWheelStep = 1.15;
constexpr double kKeyStep = 1.25;

const QColor kEdgeColor(80, 80, 90);
const QColor kLongEdgeColor(80, 80, 150, 110);
const QColor kMissingColor(200, 0, 0);
const QColor kGreyColor(150, 150, 150);
// The caret's location, and the location found by the search box.
const QColor kHighlightFill(255, 225, 110);
const QColor kHighlightPen(20, 90, 200);
const QColor kFoundFill(190, 235, 255);
const QColor kFoundPen(0, 130, 130);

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

// Every link of the map as one item: the scene's index then holds the nodes
// only (a long link would sit in every cell of the index it crosses, which
// made a large map's scene slow to build), and a paint draws the links whose
// bounds meet the area painted.
class TMapEdgesItem : public QGraphicsItem {
public:
    TMapEdgesItem(const TQuestGraph& graph, const TGraphLayout& layout)
    {
        m_edges.reserve(graph.Edges.size());
        for (size_t i = 0; i < graph.Edges.size(); ++i) {
            const TLayoutEdge& edge = layout.Edges[i];
            TEdge e;
            if (!edge.Curve.empty()) {
                e.path.moveTo(edge.Curve[0].X, edge.Curve[0].Y);
                size_t k = 1;
                for (; k + 2 < edge.Curve.size(); k += 3)
                    e.path.cubicTo(edge.Curve[k].X, edge.Curve[k].Y, edge.Curve[k + 1].X, edge.Curve[k + 1].Y,
                                   edge.Curve[k + 2].X, edge.Curve[k + 2].Y);
                for (; k < edge.Curve.size(); ++k)
                    e.path.lineTo(edge.Curve[k].X, edge.Curve[k].Y);
            }
            if (edge.Arrow && !edge.Curve.empty()) {
                const QPointF tip(edge.Tip.X, edge.Tip.Y);
                const QPointF base = e.path.currentPosition();
                QPointF dir = tip - base;
                const double len = std::hypot(dir.x(), dir.y());
                if (len > 0.01) {
                    dir /= len;
                    const QPointF normal(-dir.y(), dir.x());
                    const double half = std::max(2.0, len * 0.35);
                    e.arrow << tip << base + normal * half << base - normal * half;
                }
            }
            // Long links drawn over the layers stay in the background.
            e.color = edge.Straight ? kLongEdgeColor : kEdgeColor;
            e.style = penStyle(graph.Edges[i].Kind);
            e.bounds = e.path.boundingRect().united(e.arrow.boundingRect()).adjusted(-2, -2, 2, 2);
            m_bounds = m_bounds.united(e.bounds);
            m_edges.push_back(std::move(e));
        }
        setZValue(0);
        setFlag(QGraphicsItem::ItemUsesExtendedStyleOption);
        setAcceptedMouseButtons(Qt::NoButton);
    }

    QRectF boundingRect() const override { return m_bounds; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) override
    {
        const QRectF area = option->exposedRect.isEmpty() ? m_bounds : option->exposedRect;
        for (const TEdge& e : m_edges) {
            if (!e.bounds.intersects(area))
                continue;
            painter->setPen(QPen(e.color, 1.0, e.style, Qt::FlatCap));
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(e.path);
            if (!e.arrow.isEmpty()) {
                painter->setPen(QPen(e.color, 1.0));
                painter->setBrush(e.color);
                painter->drawPolygon(e.arrow);
            }
        }
    }

private:
    struct TEdge {
        QPainterPath path;
        QPolygonF arrow;
        QColor color;
        Qt::PenStyle style = Qt::SolidLine;
        QRectF bounds;
    };
    std::vector<TEdge> m_edges;
    QRectF m_bounds;
};

} // namespace

class TMapNodeItem : public QGraphicsItem {
public:
    // `plain`: while true the node is drawn without the caret, search and play marks.
    TMapNodeItem(int index, const TMapNode& node, const TLayoutNode& box, double fontSize, const bool* plain)
        : m_index(index), m_node(node), m_plain(plain)
    {
        m_rect = QRectF(-box.Width / 2, -box.Height / 2, box.Width, box.Height);
        setPos(box.X, box.Y);
        setZValue(1);
        m_font.setPointSizeF(fontSize);
        // One scene unit is one point; a point size in a painter scaled to the
        // scene would be taken as device points, so size the font in pixels.
        m_font.setPixelSize(std::max(1, static_cast<int>(std::lround(fontSize))));
        m_text = QString::fromStdString(node.Name);
        setToolTip(m_text);
        setCursor(Qt::PointingHandCursor);
    }

    int index() const { return m_index; }
    void setHighlighted(bool on)
    {
        if (m_highlighted != on) {
            m_highlighted = on;
            update();
        }
    }
    bool highlighted() const { return m_highlighted; }
    void setFound(bool on)
    {
        if (m_found != on) {
            m_found = on;
            update();
        }
    }
    void setPlayMark(int mark)
    {
        if (m_playMark != mark) {
            m_playMark = mark;
            update();
        }
    }
    int playMark() const { return m_playMark; }
    QString name() const { return m_text; }

    QRectF boundingRect() const override { return m_rect.adjusted(-3, -3, 3, 3); }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) override
    {
        QColor pen = Qt::black;
        QColor fill = Qt::white;
        QColor text = Qt::black;
        if (m_node.Missing) {
            pen = text = kMissingColor;
            fill = QColor(255, 235, 235);
        } else if (m_node.Unreferenced) {
            pen = text = kGreyColor;
            fill = QColor(240, 240, 240);
        } else if (m_node.Start) {
            fill = QColor(225, 245, 225);
        }
        const bool marks = !*m_plain;
        const int playMark = marks ? m_playMark : 0;
        const bool found = marks && m_found;
        const bool highlighted = marks && m_highlighted;
        if (playMark == 2) // never reached by the random test
            fill = QColor(255, 225, 190);
        if (playMark == 1) { // being played
            fill = QColor(255, 245, 160);
            pen = QColor(200, 120, 0);
        }
        if (found) {
            fill = kFoundFill;
            pen = kFoundPen;
        }
        if (highlighted) {
            fill = kHighlightFill;
            if (!found)
                pen = kHighlightPen;
        }
        const double radius = std::min(6.0, m_rect.height() / 3);
        painter->setBrush(fill);
        painter->setPen(QPen(pen, highlighted || found ? 2.5 : (m_node.Start ? 1.5 : 1.0)));
        painter->drawRoundedRect(m_rect, radius, radius);
        if (m_node.Start) {
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(m_rect.adjusted(2.5, 2.5, -2.5, -2.5), radius, radius);
        }
        if (m_textScale <= 0) {
            // Measured at the first paint: a large map paints few of its nodes.
            const QFontMetricsF metrics(m_font);
            const double room = m_rect.width() - 6;
            const double width = metrics.horizontalAdvance(m_text);
            m_textScale = width > room && width > 0 ? room / width : 1.0;
        }
        // Text too small to read is left out: a large map at a small zoom.
        const double lod = option->levelOfDetailFromTransform(painter->worldTransform());
        if (lod * m_font.pixelSize() * m_textScale < 3)
            return;
        painter->setPen(text);
        painter->setFont(m_font);
        painter->save();
        painter->scale(m_textScale, m_textScale);
        const QRectF area(m_rect.left() / m_textScale, m_rect.top() / m_textScale, m_rect.width() / m_textScale,
                          m_rect.height() / m_textScale);
        painter->drawText(area, Qt::AlignCenter | Qt::TextSingleLine, m_text);
        painter->restore();
    }

private:
    int m_index;
    TMapNode m_node;
    QRectF m_rect;
    QFont m_font;
    QString m_text;
    double m_textScale = 0; // the label's shrink to fit its box; 0: not measured yet
    const bool* m_plain;
    bool m_highlighted = false;
    bool m_found = false;
    int m_playMark = 0;
};

// ---- the view ---------------------------------------------------------------

TQuestMapView::TQuestMapView(QWidget* parent)
    : QGraphicsView(parent)
    , m_scene(new QGraphicsScene(this))
{
    setObjectName(QStringLiteral("QuestMapView"));
    setScene(m_scene);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setResizeAnchor(QGraphicsView::AnchorViewCenter);
    setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    setBackgroundBrush(Qt::white);
    m_scene->setItemIndexMethod(QGraphicsScene::BspTreeIndex);
}

TQuestMapView::~TQuestMapView() = default;

void TQuestMapView::clearGraph()
{
    m_nodes.clear();
    m_highlighted = -1;
    m_found = -1;
    m_scene->clear();
    m_scene->setSceneRect(QRectF());
}

void TQuestMapView::showGraph(const TQuestGraph& graph, const TGraphLayout& layout, bool fit)
{
    const QPointF centre = mapToScene(viewport()->rect().center());
    const int highlighted = m_highlighted;
    const int found = m_found;
    clearGraph();
    if (!layout.Ok || layout.Nodes.size() != graph.Nodes.size() || layout.Edges.size() != graph.Edges.size())
        return;
    // Items go in without the index, which is built once afterwards.
    m_scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    if (!graph.Edges.empty())
        m_scene->addItem(new TMapEdgesItem(graph, layout));
    m_nodes.reserve(graph.Nodes.size());
    m_start = -1;
    for (size_t i = 0; i < graph.Nodes.size(); ++i) {
        if (graph.Nodes[i].Start && m_start < 0)
            m_start = static_cast<int>(i);
        auto* item = new TMapNodeItem(static_cast<int>(i), graph.Nodes[i], layout.Nodes[i], layout.FontSize, &m_plain);
        m_scene->addItem(item);
        m_nodes.push_back(item);
    }
    m_scene->setItemIndexMethod(QGraphicsScene::BspTreeIndex);
    setPlayMarks(m_played, m_neverReached);
    const double margin = 20;
    m_scene->setSceneRect(-margin, -margin, layout.Width + 2 * margin, layout.Height + 2 * margin);
    if (fit) {
        showReadable();
    } else {
        centerOn(centre);
        if (highlighted >= 0 && highlighted < nodeCount())
            highlightNode(highlighted, false);
        if (found >= 0 && found < nodeCount())
            markFound(found);
    }
}

void TQuestMapView::highlightNode(int node, bool bringIntoView)
{
    if (m_highlighted >= 0 && m_highlighted < nodeCount())
        m_nodes[static_cast<size_t>(m_highlighted)]->setHighlighted(false);
    m_highlighted = node >= 0 && node < nodeCount() ? node : -1;
    if (m_highlighted < 0)
        return;
    TMapNodeItem* item = m_nodes[static_cast<size_t>(m_highlighted)];
    item->setHighlighted(true);
    if (bringIntoView) {
        // A node out of sight, even partly, comes to the middle; one in sight stays put.
        const QRectF box = item->mapRectToScene(item->boundingRect());
        const QRectF shown = mapToScene(viewport()->rect()).boundingRect();
        if (!shown.contains(box))
            centerOn(item);
    }
}

void TQuestMapView::markFound(int node)
{
    if (m_found >= 0 && m_found < nodeCount())
        m_nodes[static_cast<size_t>(m_found)]->setFound(false);
    m_found = node >= 0 && node < nodeCount() ? node : -1;
    if (m_found >= 0)
        m_nodes[static_cast<size_t>(m_found)]->setFound(true);
}

void TQuestMapView::centreOnNode(int node)
{
    if (node >= 0 && node < nodeCount())
        centerOn(m_nodes[static_cast<size_t>(node)]);
}

double TQuestMapView::zoom() const
{
    return transform().m11();
}

void TQuestMapView::zoomBy(double factor)
{
    const double target = std::clamp(zoom() * factor, kMinZoom, kMaxZoom);
    if (zoom() > 0)
        scale(target / zoom(), target / zoom());
}

void TQuestMapView::fitToWindow()
{
    if (m_scene->sceneRect().isEmpty())
        return;
    fitInView(m_scene->sceneRect(), Qt::KeepAspectRatio);
    // A small map is not blown up beyond twice its size.
    if (zoom() > 2)
        setTransform(QTransform::fromScale(2, 2));
    centerOn(m_scene->sceneRect().center());
}

void TQuestMapView::showReadable()
{
    fitToWindow();
    if (zoom() >= kReadableZoom || m_scene->sceneRect().isEmpty())
        return;
    setTransform(QTransform::fromScale(kReadableZoom, kReadableZoom));
    const int node = m_highlighted >= 0 ? m_highlighted : m_start;
    if (node >= 0 && node < nodeCount())
        centerOn(m_nodes[static_cast<size_t>(node)]);
    else
        centerOn(m_scene->sceneRect().center().x(), m_scene->sceneRect().top());
}

int TQuestMapView::nodeAt(const QPoint& viewPos) const
{
    for (QGraphicsItem* item : items(viewPos))
        if (auto* node = dynamic_cast<TMapNodeItem*>(item))
            return node->index();
    return -1;
}

QPoint TQuestMapView::nodeViewPos(int node) const
{
    if (node < 0 || node >= nodeCount())
        return {};
    return mapFromScene(m_nodes[static_cast<size_t>(node)]->pos());
}

QImage TQuestMapView::renderImage(int maxSide) const
{
    const QRectF rect = m_scene->sceneRect();
    if (rect.isEmpty())
        return {};
    const double scale = std::min(2.0, maxSide / std::max(rect.width(), rect.height()));
    QImage image(std::max(1, static_cast<int>(rect.width() * scale)), std::max(1, static_cast<int>(rect.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // The picture of the quest, without the marks of this moment (caret, search, play).
    m_plain = true;
    m_scene->render(&painter, QRectF(image.rect()), rect);
    m_plain = false;
    return image;
}

void TQuestMapView::wheelEvent(QWheelEvent* event)
{
    const int steps = event->angleDelta().y();
    if (steps == 0) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    zoomBy(std::pow(kWheelStep, steps / 120.0));
    event->accept();
}

void TQuestMapView::mousePressEvent(QMouseEvent* event)
{
    m_pressPos = event->pos();
    m_pressOnNode = event->button() == Qt::LeftButton && nodeAt(event->pos()) >= 0;
    QGraphicsView::mousePressEvent(event);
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

// ---- the panel --------------------------------------------------------------

namespace {

QToolButton* toolButton(QAction* action, QWidget* parent)
{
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
    , m_names(new QStringListModel(this))
    , m_status(new QLabel(this))
    , m_graph(std::make_shared<const TQuestGraph>())
    , m_layout(std::make_shared<const TGraphLayout>())
{
    setObjectName(QStringLiteral("QuestMapPanel"));
    m_search->setObjectName(QStringLiteral("QuestMapSearch"));
    m_search->setClearButtonEnabled(true);
    auto* completer = new QCompleter(m_names, this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    m_search->setCompleter(completer);
    connect(m_search, &QLineEdit::returnPressed, this, [this] { findLocation(m_search->text()); });
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.trimmed().isEmpty())
            m_view->markFound(-1);
    });
    connect(completer, qOverload<const QString&>(&QCompleter::activated), this,
            [this](const QString& text) { findLocation(text); });

    auto makeAction = [this](const QKeySequence& key) {
        auto* action = new QAction(this);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
        return action;
    };
    m_zoomIn = makeAction(QKeySequence(Qt::CTRL | Qt::Key_Plus));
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

    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, &TQuestMapPanel::showContextMenu);
    connect(m_view, &TQuestMapView::nodeActivated, this, &TQuestMapPanel::nodeActivated);
    ApplyLanguage();
}

TQuestMapPanel::~TQuestMapPanel() = default;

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
    m_graph = std::make_shared<const TQuestGraph>();
    m_layout = std::make_shared<const TGraphLayout>();
    m_view->clearGraph();
    m_names->setStringList({});
    updateStatus();
}

void TQuestMapPanel::showGraph(const TQuestGraph& graph, const TGraphLayout& layout, bool fit)
{
    showGraph(std::make_shared<const TQuestGraph>(graph), std::make_shared<const TGraphLayout>(layout), fit);
}

void TQuestMapPanel::showGraph(std::shared_ptr<const TQuestGraph> graph, std::shared_ptr<const TGraphLayout> layout,
                               bool fit)
{
    m_graph = graph ? std::move(graph) : std::make_shared<const TQuestGraph>();
    m_layout = layout ? std::move(layout) : std::make_shared<const TGraphLayout>();
    m_view->showGraph(*m_graph, *m_layout, fit);
    QStringList names;
    names.reserve(static_cast<qsizetype>(m_graph->Nodes.size()));
    for (const TMapNode& node : m_graph->Nodes)
        names.append(QString::fromStdString(node.Name));
    m_names->setStringList(names);
    updateStatus();
}

void TQuestMapPanel::updateGraph(std::shared_ptr<const TQuestGraph> graph)
{
    if (graph)
        m_graph = std::move(graph);
}

void TQuestMapPanel::updateStatus()
{
    QString text;
    const TGraphLayout& layout = *m_layout;
    if (!layout.Ok && !layout.Error.empty()) {
        text = MapText(1609, "The map could not be laid out: %s")
                   .replace(QStringLiteral("%s"), QString::fromStdString(layout.Error).trimmed());
    } else {
        int locations = 0;
        for (const TMapNode& node : m_graph->Nodes)
            locations += node.Missing ? 0 : 1;
        // Each count in words with its plural form in the interface language.
        text = MapText(1610, "%s, %s");
        for (const QString& count :
             {QString::fromStdString(PluralTextOr(3210, "%s location|%s locations", locations)),
              QString::fromStdString(PluralTextOr(3211, "%s link|%s links", static_cast<long long>(m_graph->Edges.size())))})
            if (const qsizetype at = text.indexOf(QStringLiteral("%s")); at >= 0)
                text.replace(at, 2, count);
        if (layout.StraightEdges > 0)
            text += QStringLiteral(". ")
                    + MapText(1617, "Long links (procedure calls, far jumps) drawn straight over the layers: %s.")
                          .replace(QStringLiteral("%s"), QString::number(layout.StraightEdges));
        if (layout.Fallback)
            text += QStringLiteral(". ")
                    + MapText(1611, "The quest is too large for the layered layout: laid out by %s, a faster one.")
                          .replace(QStringLiteral("%s"), QString::fromStdString(layout.Engine));
    }
    m_status->setText(text);
}

void TQuestMapPanel::highlightNode(int node)
{
    m_view->highlightNode(node, true);
}

void TQuestMapView::setPlayMarks(const QString& played, const QStringList& neverReached)
{
    // Built apart first: the arguments may be these very members.
    QStringList never;
    for (const QString& n : neverReached)
        never.append(n.toLower());
    m_played = played.toLower();
    m_neverReached = never;
    for (TMapNodeItem* item : m_nodes) {
        const QString name = item->name().toLower();
        item->setPlayMark(!m_played.isEmpty() && name == m_played ? 1 : m_neverReached.contains(name) ? 2 : 0);
    }
}

int TQuestMapView::playMark(int node) const
{
    return node >= 0 && node < nodeCount() ? m_nodes[static_cast<size_t>(node)]->playMark() : 0;
}

void TQuestMapPanel::setPlayedLocation(const QString& location)
{
    m_view->setPlayMarks(location, m_neverReached);
    m_played = location;
}

void TQuestMapPanel::setNeverReached(const QStringList& locations)
{
    m_neverReached = locations;
    m_view->setPlayMarks(m_played, m_neverReached);
}

bool TQuestMapPanel::findLocation(const QString& text)
{
    const std::string wanted = FoldLetterCase(text.trimmed().toStdString());
    if (wanted.empty())
        return false;
    int found = -1;
    const std::vector<TMapNode>& nodes = m_graph->Nodes;
    for (size_t i = 0; i < nodes.size() && found < 0; ++i)
        if (FoldLetterCase(nodes[i].Name) == wanted)
            found = static_cast<int>(i);
    for (size_t i = 0; i < nodes.size() && found < 0; ++i)
        if (FoldLetterCase(nodes[i].Name).find(wanted) != std::string::npos)
            found = static_cast<int>(i);
    if (found < 0) {
        m_status->setText(MapText(1612, "No location named \"%s\".").replace(QStringLiteral("%s"), text.trimmed()));
        return false;
    }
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
    m_exportPng->setEnabled(!m_graph->Nodes.empty());
    m_exportSvg->setEnabled(!m_graph->Nodes.empty());
    menu.exec(m_view->viewport()->mapToGlobal(pos));
}

bool TQuestMapPanel::savePng(const QString& path, QString& error) const
{
    const QImage image = m_view->renderImage();
    QImageWriter writer(path, "png");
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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(svg.data(), static_cast<qint64>(svg.size())) != static_cast<qint64>(svg.size())
        || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

namespace {

void exportTo(TQuestMapPanel& panel, int filterText, const char* filter, const QString& suffix,
              bool (TQuestMapPanel::*save)(const QString&, QString&) const)
{
    QString path;
    if (!UserPrompts().saveFileName(MapText(1613, "Export the map"), QtFileFilter(MapText(filterText, filter)), suffix,
                                    path))
        return;
    QString error;
    if (!(panel.*save)(path, error))
        UserPrompts().error(MapText(1613, "Export the map"),
                            MapText(1616, "The map could not be saved to \"%s\".").replace(QStringLiteral("%s"), path)
                                + (error.isEmpty() ? QString() : QStringLiteral("\n") + error));
}

} // namespace

void TQuestMapPanel::exportPng()
{
    exportTo(*this, 1614, "PNG images (*.png)|*.png", QStringLiteral("png"), &TQuestMapPanel::savePng);
}

void TQuestMapPanel::exportSvg()
{
    exportTo(*this, 1615, "SVG drawings (*.svg)|*.svg", QStringLiteral("svg"), &TQuestMapPanel::saveSvg);
}
