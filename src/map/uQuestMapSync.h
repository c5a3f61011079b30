// Keeps the map in step with the quest being edited: the map of the quest
// workspace's one index (the active document's quest: its project when it
// is one of the project's files, else the document alone), made again each
// time the workspace reports a change (a moment after typing stops). On the
// documents' thread the index is only read into a graph input (numbers, and
// the names that changed); the graph is made from it on a worker thread, and
// laid out there again only when the picture changes. A result older than
// the text by then is dropped for a newer one. A click on a node goes to its
// head line as the text holds it now, and the caret's location is highlighted.
// The neighbourhood view shows the caret's location and every location
// within two links of it, and follows the caret.
#pragma once

#include "map/uGraphLayout.h"
#include "quest/uQuestGraph.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTimer;
class QsciScintilla;
class TDocumentQuest;
class TQuestMapPanel;
struct TQuestWorkspaceChange;

// What the map needs of the main window and its documents.
struct TQuestMapHost {
    // The quest being edited; none: no map.
    TDocumentQuest* Quest = nullptr;
    // The editor of the active document, or none.
    std::function<QsciScintilla*()> ActiveEditor;
    // The editor of the open document showing a file, or none.
    std::function<QsciScintilla*(const QString& path)> EditorOf;
    // Opens the file as a document (or activates it) and gives its editor; none when it cannot.
    std::function<QsciScintilla*(const QString& path)> OpenFile;
};

class TQuestMapController : public QObject {
    Q_OBJECT

public:
    // Pause after the last edit before the map follows (as the side lists do);
    // the workspace's notices come after that pause already.
    static constexpr int kPauseMs = 300;

    TQuestMapController(TQuestMapPanel* panel, TQuestMapHost host, QObject* parent = nullptr);
    ~TQuestMapController() override;

    // The map follows the documents only while it is shown.
    void setActive(bool active);
    bool isActive() const { return m_active; }
    // The active document may have changed: follow its editor.
    void activeDocumentChanged();
    // Rebuilds the map now (no pause).
    void refresh();
    // Lays out on the calling thread instead of a worker (tests, benchmarks).
    void setSynchronous(bool on) { m_synchronous = on; }
    bool busy() const { return m_running; }

    // A click on a node of the map shown: its head line in the editor (a
    // missing target's first reference).
    void goToNode(int node);
    // Only the caret's location and those within kNeighbourhoodLinks links of it.
    static constexpr int kNeighbourhoodLinks = 2;
    // A quest of more locations than this is too large to lay out whole in a
    // reasonable time: its map shows the neighbourhood of the caret.
    static constexpr int kWholeMapLocations = 20000;
    // A neighbourhood shows at most this many locations, the nearest first.
    static constexpr int kNeighbourhoodLocations = 2000;
    void setWholeMapLimit(int locations) { m_wholeMapLimit = locations; }
    // The map shows the neighbourhood because the quest is too large.
    bool tooLarge() const { return m_tooLarge; }
    void setNeighbourhood(bool on);
    bool neighbourhood() const { return m_neighbourhood; }
    // Highlights the node of the location that holds the active editor's caret.
    void followCaret();

    const std::vector<std::string>& files() const { return m_files; }
    int selfFile() const { return m_self; }

signals:
    // After each map that reached the panel.
    void mapShown();

private:
    struct TResult;
    void schedule();
    void start();
    void finished(const std::shared_ptr<TResult>& result);
    void bindEditor(QsciScintilla* editor);
    // The active editor's file in the workspace, -1 when none.
    int activeFile() const;
    // Lines of the map's files moved (nothing else changed): the heads follow.
    void moveLines(const TQuestWorkspaceChange& change);
    // The node of the map shown for a node of the quest's graph, -1 when it is not shown.
    int shownNode(int node) const;

    TQuestMapPanel* m_panel;
    TQuestMapHost m_host;
    QTimer* m_timer;
    QPointer<QsciScintilla> m_editor;
    std::vector<QMetaObject::Connection> m_editorConnections;
    QPointer<TDocumentQuest> m_quest; // the host's, which may go first
    int m_listener = 0;
    bool m_syncing = false; // the map's own Sync: its notices need no second map
    // The workspace's generation of the map shown: another one, and the map
    // is older than the text and not trusted for a jump.
    unsigned m_generationShown = 0;
    unsigned m_revisionShown = ~0u; // the index's revision of the map shown
    bool m_active = false;
    bool m_synchronous = false;
    bool m_running = false;
    bool m_pending = false;
    bool m_shownOnce = false;
    std::vector<std::string> m_files; // of the map shown
    int m_self = 0;
    std::vector<std::string> m_scope; // files of the last map laid out: a new scope is fitted
    // The graph shown (shared with the panel; head lines are moved in place
    // only while no worker reads it) and its layout.
    std::shared_ptr<TQuestGraph> m_graph;
    std::shared_ptr<const TGraphLayout> m_layout;
    // What the panel shows: the graph, or the neighbourhood of m_centre, whose
    // nodes are m_shownNodes of the graph (empty: the whole graph).
    std::shared_ptr<const TQuestGraph> m_shown;
    std::vector<int> m_shownNodes;
    bool m_neighbourhood = false;
    int m_wholeMapLimit = kWholeMapLocations;
    bool m_tooLarge = false;
    int m_centre = -1;
    // The names of the last graph made: the next input tells only what changed.
    std::shared_ptr<const std::vector<std::string>> m_names;
    std::shared_ptr<const std::vector<std::string>> m_missingTargets;
};
