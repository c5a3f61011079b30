#include "map/uQuestMapSync.h"

#include "core/uCodePage.h"
#include "documents/uSynEditControl.h"
#include "map/frmQuestMap.h"
#include "quest/uQuestIndex.h"

#include <Qsci/qsciscintilla.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

TQuestGraph BuildQuestMapGraph(const TQuestMapSource& source)
{
    TQuestIndex index;
    for (size_t i = 0; i < source.Paths.size(); ++i) {
        const int file = index.AddFile(source.Paths[i]);
        if (i < source.Texts.size() && source.Texts[i]) {
            index.SetText(file, *source.Texts[i]);
        } else {
            // A project file that cannot be read adds no locations; the
            // editor reports such files where they are opened.
            std::string bytes;
            if (ReadFileBytes(source.Paths[i], bytes))
                index.SetText(file, DecodeText(bytes).text);
        }
    }
    return BuildQuestGraph(index);
}

namespace {

// Paths are compared as the file system does: symbolic links followed.
QString samePathKey(const QString& path)
{
    if (path.isEmpty())
        return path;
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

std::string localPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace

struct TQuestMapController::TResult {
    std::vector<std::string> files;
    int self = 0;
    TQuestGraph graph;
    TGraphLayout layout;
    bool laidOut = false; // false: the shape is unchanged, the layout shown still holds
};

TQuestMapController::TQuestMapController(TQuestMapPanel* panel, TQuestMapHost host, QObject* parent)
    : QObject(parent)
    , m_panel(panel)
    , m_host(std::move(host))
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(kPauseMs);
    connect(m_timer, &QTimer::timeout, this, &TQuestMapController::start);
    connect(m_panel, &TQuestMapPanel::nodeActivated, this, &TQuestMapController::goToNode);
}

TQuestMapController::~TQuestMapController()
{
    for (const auto& c : m_editorConnections)
        disconnect(c);
    for (const TWatched& w : m_watched)
        disconnect(w.Edits);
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
    watchEditor(editor);
    m_editorConnections.push_back(
        connect(editor, &QsciScintilla::cursorPositionChanged, this, [this] { followCaret(); }));
}

void TQuestMapController::watchEditor(QsciScintilla* editor)
{
    for (const TWatched& w : m_watched)
        if (w.Editor == editor)
            return;
    // The editor may report an edit before it is made, after it, or both (the
    // document editor asks only for the notices before); any of them will do:
    // the map reads the text after the pause.
    constexpr int kEdits = QsciScintillaBase::SC_MOD_INSERTTEXT | QsciScintillaBase::SC_MOD_DELETETEXT
                         | QsciScintillaBase::SC_MOD_BEFOREINSERT | QsciScintillaBase::SC_MOD_BEFOREDELETE;
    TWatched watched;
    watched.Editor = editor;
    watched.Edits = connect(editor, &QsciScintillaBase::SCN_MODIFIED, this,
                            [this](int, int type, const char*, int, int, int, int, int, int, int) {
                                if (!(type & kEdits))
                                    return;
                                ++m_edits;
                                if (m_active)
                                    schedule();
                            });
    m_watched.push_back(std::move(watched));
}

void TQuestMapController::watchEditors(const std::vector<QsciScintilla*>& editors)
{
    std::vector<TWatched> kept;
    for (TWatched& w : m_watched) {
        const bool wanted = w.Editor && (w.Editor == m_editor
                                         || std::find(editors.begin(), editors.end(), w.Editor.data()) != editors.end());
        if (wanted)
            kept.push_back(std::move(w));
        else
            disconnect(w.Edits);
    }
    m_watched = std::move(kept);
    for (QsciScintilla* editor : editors)
        if (editor)
            watchEditor(editor);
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

TQuestMapSource TQuestMapController::collectSource(std::vector<QsciScintilla*>& editors) const
{
    // The scope: the project when the active document is one of its files,
    // else the document alone.
    TQuestMapSource source;
    const QString self = m_host.ActiveFile ? m_host.ActiveFile() : QString();
    const QString selfKey = samePathKey(self);
    QStringList files;
    if (m_host.QuestFiles && !self.isEmpty())
        files = m_host.QuestFiles();
    int selfAt = -1;
    for (int i = 0; i < files.size() && selfAt < 0; ++i)
        if (samePathKey(files[i]) == selfKey)
            selfAt = i;
    if (selfAt < 0) {
        files = QStringList{self};
        selfAt = 0;
    }
    for (int i = 0; i < files.size(); ++i) {
        source.Paths.push_back(localPath(files[i]));
        QsciScintilla* editor = i == selfAt ? m_editor.data()
                                            : (m_host.EditorOf ? m_host.EditorOf(files[i]) : nullptr);
        if (editor) {
            source.Texts.emplace_back(EditorTextCopy(*editor));
            editors.push_back(editor);
        } else {
            source.Texts.emplace_back(std::nullopt);
        }
    }
    source.Self = selfAt;
    return source;
}

void TQuestMapController::start()
{
    if (m_running) {
        m_pending = true;
        return;
    }
    if (!m_editor && (!m_host.ActiveFile || m_host.ActiveFile().isEmpty())) {
        m_panel->clear();
        m_files.clear();
        m_graph = {};
        return;
    }
    std::vector<QsciScintilla*> editors;
    TQuestMapSource source = collectSource(editors);
    watchEditors(editors);
    m_editsStarted = m_edits;

    m_running = true;
    m_pending = false;
    auto job = [source = std::move(source), previous = m_graph, previousOk = m_layout.Ok] {
        auto result = std::make_shared<TResult>();
        result->files = source.Paths;
        result->self = source.Self;
        result->graph = BuildQuestMapGraph(source);
        if (!previousOk || !previous.SameShape(result->graph)) {
            result->layout = LayoutQuestGraph(result->graph);
            result->laidOut = true;
        }
        return result;
    };
    if (m_synchronous) {
        finished(job());
        return;
    }
    QThreadPool::globalInstance()->start([job = std::move(job), self = QPointer<TQuestMapController>(this)] {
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
    m_editsShown = m_editsStarted;
    const bool newScope = result->files != m_scope;
    m_scope = result->files;
    m_files = result->files;
    m_self = result->self;
    m_graph = result->graph;
    if (result->laidOut) {
        m_layout = result->layout;
        m_panel->showGraph(m_graph, m_layout, newScope || !m_shownOnce);
        m_shownOnce = true;
    } else {
        // Same picture; only head lines moved. The panel keeps its items.
        m_panel->showGraph(m_graph, m_layout, false);
    }
    followCaret();
    emit mapShown();
    if (m_pending && m_active)
        start();
    else
        m_pending = false;
}

void TQuestMapController::followCaret()
{
    if (!m_editor || m_graph.Nodes.empty())
        return;
    int line = 0, index = 0;
    m_editor->getCursorPosition(&line, &index);
    const int node = m_graph.NodeAtLine(m_self, line);
    if (node != m_panel->view()->highlightedNode())
        m_panel->highlightNode(node);
}

void TQuestMapController::goToNode(int node)
{
    if (node < 0 || node >= static_cast<int>(m_graph.Nodes.size()))
        return;
    TMapNode target = m_graph.Nodes[static_cast<size_t>(node)];
    std::vector<std::string> files = m_files;
    int self = m_self;
    if (m_edits != m_editsShown) {
        // The text changed after the map was read: the node's head is looked
        // up in the text as it is now (the picture follows after the pause).
        std::vector<QsciScintilla*> editors;
        const TQuestMapSource source = collectSource(editors);
        const TQuestGraph now = BuildQuestMapGraph(source);
        const auto same = std::find_if(now.Nodes.begin(), now.Nodes.end(), [&target](const TMapNode& n) {
            return n.Name == target.Name && n.Missing == target.Missing;
        });
        if (same == now.Nodes.end()) {
            // Renamed or gone: nothing to go to until the map shows the text.
            refresh();
            return;
        }
        target = *same;
        files = source.Paths;
        self = source.Self;
    }
    if (target.File < 0 || target.File >= static_cast<int>(files.size()))
        return;
    QsciScintilla* editor = nullptr;
    if (target.File == self && m_editor) {
        editor = m_editor;
    } else {
        const QString path = QFile::decodeName(QByteArray::fromStdString(files[static_cast<size_t>(target.File)]));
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
