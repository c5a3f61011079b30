#include "map/uQuestMapSync.h"

#include "documents/uDocumentQuest.h"
#include "documents/uSynEditControl.h"
#include "map/frmQuestMap.h"
#include "quest/uQuestIndex.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <utility>

struct TQuestMapController::TResult {
    std::vector<std::string> files;
    int self = 0;
    std::shared_ptr<TQuestGraph> graph;
    std::shared_ptr<const TQuestGraph> shown; // the graph, or the neighbourhood of centre
    int tooLarge = 0; // the graph's locations, when too many to lay out: its neighbourhood is shown
    std::vector<int> shownNodes;
    int centre = -1;
    std::shared_ptr<const TGraphLayout> layout; // none: the shape is unchanged, the layout shown still holds
    std::shared_ptr<const TMapPicture> picture; // of the layout, when there is one
    std::shared_ptr<const std::vector<std::string>> names;
    std::shared_ptr<const std::vector<std::string>> missingTargets;
    unsigned generation = 0;
    unsigned revision = 0;
};

TQuestMapController::TQuestMapController(TQuestMapPanel* panel, TQuestMapHost host, QObject* parent)
    : QObject(parent)
    , m_panel(panel)
    , m_host(std::move(host))
    , m_timer(new QTimer(this))
    , m_quest(m_host.Quest)
{
    // Notices come in a burst (one per file edited): one map for them all.
    m_timer->setSingleShot(true);
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &TQuestMapController::start);
    connect(m_panel, &TQuestMapPanel::nodeActivated, this, &TQuestMapController::goToNode);
    m_neighbourhood = m_panel->neighbourhoodAction()->isChecked();
    connect(m_panel->neighbourhoodAction(), &QAction::toggled, this, &TQuestMapController::setNeighbourhood);
    if (m_quest)
        m_listener = m_quest->Workspace().Listen([this](const TQuestWorkspaceChange& change) {
            if (!m_active || m_syncing)
                return;
            if (!change.Files && !m_running && !m_timer->isActive()
                && m_quest->Workspace().Index().Revision() == m_revisionShown) {
                // No name, link or include changed: the picture stays, at most lines moved.
                moveLines(change);
                return;
            }
            schedule();
        });
}

TQuestMapController::~TQuestMapController()
{
    for (const auto& c : m_editorConnections)
        disconnect(c);
    if (m_quest)
        m_quest->Workspace().Unlisten(m_listener);
}

void TQuestMapController::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    if (active) {
        activeDocumentChanged();
        refresh();
    } else {
        m_timer->stop();
    }
}

void TQuestMapController::setNeighbourhood(bool on)
{
    if (m_neighbourhood == on)
        return;
    m_neighbourhood = on;
    m_centre = -1;
    if (m_active)
        refresh();
}

void TQuestMapController::activeDocumentChanged()
{
    QsciScintilla* editor = m_host.ActiveEditor ? m_host.ActiveEditor() : nullptr;
    if (editor == m_editor)
        return;
    bindEditor(editor);
    if (m_active)
        refresh();
}

void TQuestMapController::bindEditor(QsciScintilla* editor)
{
    for (const auto& c : m_editorConnections)
        disconnect(c);
    m_editorConnections.clear();
    m_editor = editor;
    if (!editor)
        return;
    m_editorConnections.push_back(
        connect(editor, &QsciScintilla::cursorPositionChanged, this, [this] { followCaret(); }));
}

void TQuestMapController::schedule()
{
    m_timer->start();
}

void TQuestMapController::refresh()
{
    m_timer->stop();
    start();
}

int TQuestMapController::activeFile() const
{
    auto* editor = qobject_cast<TSynEditControl*>(m_editor.data());
    if (!m_quest || !editor)
        return -1;
    return m_quest->Workspace().FileOf(m_quest->LinesOf(editor));
}

void TQuestMapController::start()
{
    if (m_running) {
        m_pending = true;
        return;
    }
    if (!m_quest || !qobject_cast<TSynEditControl*>(m_editor.data())) {
        m_panel->clear();
        m_files.clear();
        ReleaseOnWorker(std::move(m_graph));
        ReleaseOnWorker(std::move(m_layout));
        ReleaseOnWorker(std::move(m_shown));
        m_shownNodes.clear();
        m_centre = -1;
        return;
    }
    // The active document's quest with every edit so far; the index is read
    // into numbers and changed names here, the graph is made on the worker.
    m_syncing = true;
    m_quest->SyncEditor(qobject_cast<TSynEditControl*>(m_editor.data()));
    m_syncing = false;
    const TQuestWorkspace& space = m_quest->Workspace();
    const int self = std::max(0, activeFile());

    m_running = true;
    m_pending = false;
    if (!m_shownOnce)
        m_panel->showLayingOut();
    std::vector<std::string> files = space.FilePaths();
    // The graph shown holds still (the caret moved, the view changed): it is not made again.
    std::shared_ptr<TQuestGraph> same;
    std::shared_ptr<const TQuestGraphInput> input;
    if (m_graph && space.Index().Revision() == m_revisionShown && space.Generation() == m_generationShown
        && files == m_files)
        same = m_graph;
    else
        input = std::make_shared<const TQuestGraphInput>(MakeQuestGraphInput(space.Index(), m_names, m_missingTargets));
    int caretLine = 0, caretIndex = 0;
    m_editor->getCursorPosition(&caretLine, &caretIndex);
    auto job = [input = std::move(input), same = std::move(same), files = std::move(files), self, caretLine,
                neighbourhood = m_neighbourhood, limit = m_wholeMapLimit, generation = space.Generation(),
                revision = space.Index().Revision(),
                previous = m_shown, previousLayout = m_layout, scope = m_scope]() mutable {
        auto result = std::make_shared<TResult>();
        result->self = self;
        result->generation = generation;
        result->revision = revision;
        if (input) {
            result->names = input->Names.Apply();
            result->missingTargets = input->MissingTargets.Apply();
            result->graph = std::make_shared<TQuestGraph>(BuildQuestGraph(*input));
            input.reset();
        } else {
            result->graph = std::move(same);
        }
        result->shown = result->graph;
        if (!neighbourhood && static_cast<int>(result->graph->Nodes.size()) > limit)
            result->tooLarge = static_cast<int>(std::count_if(result->graph->Nodes.begin(), result->graph->Nodes.end(),
                                                              [](const TMapNode& node) { return !node.Missing; }));
        if ((neighbourhood || result->tooLarge > 0) && !result->graph->Nodes.empty()) {
            // The caret's location; before any head, the start.
            result->centre = std::max(0, result->graph->NodeAtLine(self, caretLine));
            result->shown = std::make_shared<const TQuestGraph>(QuestGraphNeighbourhood(
                *result->graph, result->centre, kNeighbourhoodLinks, result->shownNodes,
                std::min(limit, kNeighbourhoodLocations)));
        }
        if (files != scope || !previous || !previousLayout || !previousLayout->Ok || !previous->SameShape(*result->shown)) {
            result->layout = std::make_shared<const TGraphLayout>(LayoutQuestGraph(*result->shown));
            // What the view paints, made here too: the GUI thread only swaps it in.
            result->picture = MakeMapPicture(*result->shown, *result->layout);
        }
        // The pictures before are let go of here rather than on the GUI thread.
        previous.reset();
        previousLayout.reset();
        result->files = std::move(files);
        return result;
    };
    if (m_synchronous) {
        finished(job());
        return;
    }
    QThreadPool::globalInstance()->start([job = std::move(job), self = QPointer<TQuestMapController>(this)]() mutable {
        std::shared_ptr<TResult> result = job();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, result] {
                if (self)
                    self->finished(result);
            },
            Qt::QueuedConnection);
    });
}

void TQuestMapController::finished(const std::shared_ptr<TResult>& result)
{
    m_running = false;
    // The names are those of the index as it was read: the next input is told against them.
    if (result->names) {
        m_names = result->names;
        m_missingTargets = result->missingTargets;
    }
    if (m_active && (m_pending || m_timer->isActive())) {
        // The text changed while the map was made: the newer map replaces it unseen.
        if (!m_timer->isActive())
            start();
        return;
    }
    m_pending = false;
    m_generationShown = result->generation;
    m_revisionShown = result->revision;
    const bool newScope = result->files != m_scope;
    m_scope = result->files;
    m_files = result->files;
    m_self = result->self;
    // A large graph replaced is freed on a worker, not here.
    ReleaseOnWorker(std::exchange(m_graph, result->graph));
    ReleaseOnWorker(std::exchange(m_shown, result->shown));
    m_shownNodes = result->shownNodes;
    const bool newCentre = result->centre != m_centre;
    m_centre = result->centre;
    m_tooLarge = result->tooLarge > 0;
    m_panel->setTooLarge(result->tooLarge);
    if (result->layout) {
        ReleaseOnWorker(std::exchange(m_layout, result->layout));
        // A neighbourhood drawn anew is fitted to the window.
        m_panel->showGraph(m_shown, m_layout, result->picture,
                           newScope || !m_shownOnce || ((m_neighbourhood || m_tooLarge) && newCentre));
        m_shownOnce = true;
    } else {
        // Same picture; only head lines moved. The drawing stays.
        m_panel->updateGraph(m_shown);
    }
    followCaret();
    emit mapShown();
}

void TQuestMapController::moveLines(const TQuestWorkspaceChange& change)
{
    if (!m_graph)
        return;
    const int end = change.First + change.Removed;
    const int delta = change.Added - change.Removed;
    if (delta != 0) {
        for (TMapNode& n : m_graph->Nodes)
            if (n.File == change.File && n.Line >= end)
                n.Line += delta;
        for (TMapHead& h : m_graph->Heads)
            if (h.File == change.File && h.Line >= end)
                h.Line += delta;
    }
    m_generationShown = m_quest->Workspace().Generation();
    followCaret();
}

void TQuestMapController::followCaret()
{
    if (!m_editor || !m_graph || m_graph->Nodes.empty())
        return;
    int line = 0, index = 0;
    m_editor->getCursorPosition(&line, &index);
    const int node = m_graph->NodeAtLine(m_self, line);
    // The neighbourhood view follows the caret into another location.
    if ((m_neighbourhood || m_tooLarge) && m_active && node >= 0 && node != m_centre)
        schedule();
    const int shown = shownNode(node);
    if (shown != m_panel->view()->highlightedNode())
        m_panel->highlightNode(shown);
}

int TQuestMapController::shownNode(int node) const
{
    if (m_shownNodes.empty() || node < 0)
        return m_shownNodes.empty() && m_centre < 0 ? node : -1;
    const auto at = std::lower_bound(m_shownNodes.begin(), m_shownNodes.end(), node);
    return at != m_shownNodes.end() && *at == node ? static_cast<int>(at - m_shownNodes.begin()) : -1;
}

void TQuestMapController::goToNode(int node)
{
    if (!m_shownNodes.empty())
        node = node >= 0 && node < static_cast<int>(m_shownNodes.size()) ? m_shownNodes[static_cast<size_t>(node)] : -1;
    if (!m_graph || node < 0 || node >= static_cast<int>(m_graph->Nodes.size()) || !m_quest)
        return;
    TMapNode target = m_graph->Nodes[static_cast<size_t>(node)];
    std::vector<std::string> files = m_files;
    int self = m_self;
    m_syncing = true;
    m_quest->SyncEditor(qobject_cast<TSynEditControl*>(m_editor.data()));
    m_syncing = false;
    const TQuestWorkspace& space = m_quest->Workspace();
    if (space.Generation() != m_generationShown) {
        // The text changed after the map was made: the node's head is looked
        // up in the index as it is now (the picture follows).
        TMapNode now;
        const bool found = FindQuestGraphNode(space.Index(), target, now);
        schedule();
        if (!found)
            return; // renamed or gone: nothing to go to until the map shows the text
        target = now;
        files = space.FilePaths();
        self = std::max(0, activeFile());
    }
    if (target.File < 0 || target.File >= static_cast<int>(files.size()))
        return;
    QsciScintilla* editor = nullptr;
    if (target.File == self && m_editor) {
        editor = m_editor;
    } else {
        const QString path = QuestPathName(files[static_cast<size_t>(target.File)]);
        editor = m_host.EditorOf ? m_host.EditorOf(path) : nullptr;
        if (!editor && m_host.OpenFile)
            editor = m_host.OpenFile(path);
        else if (editor && m_host.OpenFile)
            m_host.OpenFile(path); // brings its tab forward
    }
    if (!editor)
        return;
    // The head near the top of the view, so that its section shows below it.
    ShowLineNearTop(*editor, target.Line);
    editor->setFocus();
    activeDocumentChanged();
    followCaret();
}
