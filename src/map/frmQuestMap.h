// The quest map: the link graph drawn from the positions Graphviz gives, with
// zoom (wheel, Ctrl+plus/minus, fit), pan (drag, scroll bars), a search box that
// centres a location, and export as PNG or SVG.
#pragma once

#include "map/uGraphLayout.h"
#include "map/uMapPicture.h"
#include "quest/uQuestGraph.h"

#include <QGraphicsView>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class QAction;
class QGraphicsScene;
class QLabel;
class QLineEdit;
class QToolButton;
class TMapNamesModel;
class TMapPictureItem;

// An interface text: language text `number`, or the English text when the
// language file has none.
QString MapText(int number, const char* english);

class TQuestMapView : public QGraphicsView {
    Q_OBJECT

public:
    explicit TQuestMapView(QWidget* parent = nullptr);
    ~TQuestMapView() override;

    // Draws the graph at the layout's positions. The zoom and the centre stay
    // unless `fit`, which fits the whole map into the window.
    void showGraph(const TQuestGraph& graph, const TGraphLayout& layout, bool fit);
    // The same for a picture made before (on a worker): only it is swapped in,
    // and only what is in sight is painted.
    void showPicture(std::shared_ptr<const TMapPicture> picture, bool fit);
    void clearGraph();

    // The node of the caret's location (-1: none); when asked and it is not
    // wholly in sight, the view centres it.
    void highlightNode(int node, bool bringIntoView);
    int highlightedNode() const { return m_highlighted; }
    // The node the search box found (-1: none), marked apart from the caret's.
    void markFound(int node);
    int foundNode() const { return m_found; }
    void centreOnNode(int node);

    void zoomBy(double factor);
    void fitToWindow();
    // The whole map when its labels can be read so; else the labels at a
    // readable size around the highlighted (or start) location.
    void showReadable();
    double zoom() const;

    // The node under a point of the view, -1 when none.
    int nodeAt(const QPoint& viewPos) const;
    // A node's centre in view coordinates (for tests and tool tips).
    QPoint nodeViewPos(int node) const;
    int nodeCount() const { return static_cast<int>(m_picture->Nodes.size()); }
    const std::shared_ptr<const TMapPicture>& picture() const { return m_picture; }
    // The play's marks: the location being played (empty: none) and the
    // locations a random test never reached (names, letter case ignored).
    void setPlayMarks(const QString& played, const QStringList& neverReached);
    // 0 no mark, 1 being played, 2 never reached.
    int playMark(int node) const;

    // The whole map as an image, at most `maxSide` pixels on its longer side,
    // without the caret, search and play marks.
    QImage renderImage(int maxSide = 12000) const;

signals:
    // A click on a node.
    void nodeActivated(int node);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    friend class TMapPictureItem;
    // A node's box with the room its outline takes, in scene coordinates.
    QRectF nodeArea(int node) const;

    QGraphicsScene* m_scene;
    TMapPictureItem* m_item;
    std::shared_ptr<const TMapPicture> m_picture;
    int m_highlighted = -1;
    int m_found = -1;
    mutable bool m_plain = false; // nodes drawn without marks (an export)
    QString m_played;          // in lower case
    QSet<QString> m_neverReached; // in lower case
    QPoint m_pressPos;
    bool m_pressOnNode = false;
};

class TQuestMapPanel : public QWidget {
    Q_OBJECT

public:
    explicit TQuestMapPanel(QWidget* parent = nullptr);
    ~TQuestMapPanel() override;

    // The graph and its layout; `fit` as for the view. A failed layout shows its error.
    void showGraph(const TQuestGraph& graph, const TGraphLayout& layout, bool fit);
    // The same, shared with the caller (nothing is copied).
    void showGraph(std::shared_ptr<const TQuestGraph> graph, std::shared_ptr<const TGraphLayout> layout, bool fit);
    // The same with its picture made before (see MakeMapPicture): the GUI
    // thread only swaps it in.
    void showGraph(std::shared_ptr<const TQuestGraph> graph, std::shared_ptr<const TGraphLayout> layout,
                   std::shared_ptr<const TMapPicture> picture, bool fit);
    // A graph of the same picture (same nodes, links and marks; head lines
    // moved): the drawing stays as it is.
    void updateGraph(std::shared_ptr<const TQuestGraph> graph);
    void clear();
    const TQuestGraph& graph() const { return *m_graph; }

    // Highlights the node (-1: none) and scrolls it into view.
    void highlightNode(int node);
    // The Play pane's marks on the nodes (see TQuestMapView::setPlayMarks).
    void setPlayedLocation(const QString& location);
    void setNeverReached(const QStringList& locations);
    // Centres the location named `text` (letter case ignored; else the first
    // whose name holds it) and marks it as found; false when none matches.
    bool findLocation(const QString& text);

    // Export through the file dialogs of the question seam; errors are shown
    // there too. Exports show the quest's map without the marks of the moment
    // (caret, search, the location played, the locations a random test never
    // reached): the same text gives the same picture.
    void exportPng();
    void exportSvg();
    // Writes the map to a file; false with `error` set when it cannot.
    bool savePng(const QString& path, QString& error) const;
    bool saveSvg(const QString& path, QString& error) const;

    void ApplyLanguage();

    TQuestMapView* view() const { return m_view; }
    QLineEdit* searchBox() const { return m_search; }
    QLabel* statusLabel() const { return m_status; }
    // The quest has this many locations, too many to lay out at once, and the
    // map shows part of it: the status says so (0: the whole quest is shown).
    void setTooLarge(int locations);
    // The status while the first map is being made.
    void showLayingOut();
    QAction* zoomInAction() const { return m_zoomIn; }
    QAction* zoomOutAction() const { return m_zoomOut; }
    QAction* fitAction() const { return m_fit; }
    QAction* exportPngAction() const { return m_exportPng; }
    QAction* exportSvgAction() const { return m_exportSvg; }
    // On: the map shows the caret's location and those near it (checkable).
    QAction* neighbourhoodAction() const { return m_neighbourhood; }

signals:
    void nodeActivated(int node);

private:
    void updateStatus();
    void showContextMenu(const QPoint& pos);

    TQuestMapView* m_view;
    QLineEdit* m_search;
    TMapNamesModel* m_names;
    QLabel* m_status;
    int m_tooLarge = 0;
    QToolButton* m_fitButton;
    QToolButton* m_zoomInButton;
    QToolButton* m_zoomOutButton;
    QToolButton* m_neighbourhoodButton;
    QAction* m_zoomIn;
    QAction* m_zoomOut;
    QAction* m_fit;
    QAction* m_exportPng;
    QAction* m_exportSvg;
    QAction* m_neighbourhood;
    std::shared_ptr<const TQuestGraph> m_graph;
    std::shared_ptr<const TGraphLayout> m_layout;
    QString m_played;
    QStringList m_neverReached;
};
