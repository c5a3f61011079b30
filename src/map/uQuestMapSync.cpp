#include "map/uQuestMapSync.h"

#include "core/uCodePage.h"
#include "core/uSameFile.h"
#include "documents/uSynEditControl.h"
#include "map/frmQuestMap.h"
#include "quest/uQuestIndex.h"

#include <cstdint>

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

using Sci = QsciScintillaBase;

// The lines of a text as the editor counts them: a line break ends a line
// (CR LF, a lone CR or LF), and the text after the last one is a line too,
// empty when the text ends with a break.
std::vector<std::string_view> editorLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

long lineCountOf(const QsciScintillaBase& editor) { return editor.SendScintilla(Sci::SCI_GETLINECOUNT); }

// Lines [first, last] of an editor, with the breaks between them.
std::string linesText(const QsciScintillaBase& editor, long first, long last)
{
    const long from = editor.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(first));
    const long to = editor.SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(last));
    const auto parts = TextAroundGap(editor, static_cast<size_t>(from), static_cast<size_t>(std::max(from, to)));
    std::string text;
    text.reserve(parts[0].size() + parts[1].size());
    text.append(parts[0]).append(parts[1]);
    return text;
}

} // namespace

// What one file of the index is given for the next map.
struct TQuestMapController::TFileUpdate {
    enum Kind { Disk, Whole, Replace } kind = Disk;
    int File = 0;
    std::string Text;   // Whole: the editor's text; Replace: the new lines
    int First = 0;      // Replace: the first line
    int Removed = 0;    // Replace: how many lines the new ones replace
    long Lines = 0;     // Whole, Replace: the editor's line count afterwards
};

struct TQuestMapController::TResult {
    std::vector<std::string> files;
    int self = 0;
    TQuestGraph graph;
    TGraphLayout layout;
    bool laidOut = false; // false: the shape is unchanged, the layout shown still holds
    std::vector<int> unsure; // files whose lines no longer matched the editor's: read whole next time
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
                            [this, editor](int position, int type, const char*, int length, int, int, int, int, int, int) {
                                if (!(type & kEdits))
                                    return;
                                ++m_edits;
                                constexpr int kBefore = Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE;
                                const bool before = type & kBefore;
                                // An editor that reports edits only after them cannot
                                // say what they replaced: its text is read whole.
                                const bool untracked = !before && !(editor->SendScintilla(Sci::SCI_GETMODEVENTMASK) & kBefore);
                                for (TFeed& f : m_feeds) {
                                    if (f.Editor != editor || !f.FromEditor)
                                        continue;
                                    if (untracked)
                                        f.FromEditor = false;
                                    else if (type & Sci::SC_MOD_BEFOREINSERT)
                                        f.Changed.Edit(position, 0, length);
                                    else if (type & Sci::SC_MOD_BEFOREDELETE)
                                        f.Changed.Edit(position, length, 0);
                                }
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

TQuestMapSource TQuestMapController::collectSource(std::vector<QsciScintilla*>& editors, bool copyTexts) const
{
    // The scope: the project when the active document is one of its files,
    // else the document alone.
    TQuestMapSource source;
    const QString self = m_host.ActiveFile ? m_host.ActiveFile() : QString();
    QStringList files;
    if (m_host.QuestFiles && !self.isEmpty())
        files = m_host.QuestFiles();
    int selfAt = -1;
    for (int i = 0; i < files.size() && selfAt < 0; ++i)
        if (SameFile(files[i], self))
            selfAt = i;
    if (selfAt < 0) {
        files = QStringList{self};
        selfAt = 0;
    }
    for (int i = 0; i < files.size(); ++i) {
        source.Paths.push_back(LocalPath(files[i]));
        QsciScintilla* editor = i == selfAt ? m_editor.data()
                                            : (m_host.EditorOf ? m_host.EditorOf(files[i]) : nullptr);
        if (editor) {
            source.Texts.emplace_back(copyTexts ? EditorTextCopy(*editor) : std::string());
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
        m_feeds.clear();
        m_index.reset();
        return;
    }
    // The scope and the editors of its open files.
    std::vector<QsciScintilla*> editors;
    const TQuestMapSource scope = collectSource(editors, false);
    std::vector<QsciScintilla*> editorOfFile(scope.Paths.size(), nullptr);
    for (size_t i = 0, k = 0; i < scope.Paths.size(); ++i)
        if (scope.Texts[i])
            editorOfFile[i] = editors[k++];

    // A new scope starts a new index; else only what changed is read again.
    bool fresh = !m_index || m_feeds.size() != scope.Paths.size();
    for (size_t i = 0; !fresh && i < scope.Paths.size(); ++i)
        fresh = m_feeds[i].Path != scope.Paths[i];
    if (fresh) {
        m_index = std::make_shared<TQuestIndex>();
        m_feeds.assign(scope.Paths.size(), TFeed{});
        for (size_t i = 0; i < scope.Paths.size(); ++i) {
            m_feeds[i].Path = scope.Paths[i];
            m_index->AddFile(scope.Paths[i]);
        }
    }
    std::vector<TFileUpdate> updates;
    for (size_t i = 0; i < m_feeds.size(); ++i) {
        TFeed& feed = m_feeds[i];
        QsciScintilla* editor = editorOfFile[i];
        const bool whole = fresh || feed.FromEditor != (editor != nullptr) || (editor && feed.Editor.data() != editor);
        TFileUpdate update;
        update.File = static_cast<int>(i);
        if (!editor) {
            if (!whole)
                continue;
            update.kind = TFileUpdate::Disk;
            feed.Editor = nullptr;
            feed.FromEditor = false;
        } else {
            if (!whole && !feed.Changed.Any())
                continue;
            const long lines = lineCountOf(*editor);
            update.kind = TFileUpdate::Whole;
            if (!whole) {
                // The lines of the changed stretch; those before it are as they
                // were, those behind it moved by the change of the line count.
                const long length = editor->SendScintilla(Sci::SCI_GETLENGTH);
                const long newFrom = static_cast<long>(std::clamp<int64_t>(feed.Changed.NewFrom(), 0, length));
                const long newTo = static_cast<long>(std::clamp<int64_t>(feed.Changed.NewTo(), newFrom, length));
                const long first = editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(newFrom));
                const long last = editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(newTo));
                const long removed = last - (lines - feed.Lines) - first + 1;
                if (removed >= 0 && newTo - newFrom <= length / 2) {
                    update.kind = TFileUpdate::Replace;
                    update.First = static_cast<int>(first);
                    update.Removed = static_cast<int>(removed);
                    update.Text = linesText(*editor, first, last);
                }
            }
            if (update.kind == TFileUpdate::Whole)
                update.Text = EditorTextCopy(*editor);
            update.Lines = lines;
            feed.Editor = editor;
            feed.FromEditor = true;
            feed.Changed.Clear();
            feed.Lines = lines;
        }
        updates.push_back(std::move(update));
    }
    watchEditors(editors);
    m_editsStarted = m_edits;

    m_running = true;
    m_pending = false;
    auto job = [index = m_index, updates = std::move(updates), files = scope.Paths, self = scope.Self,
                previous = m_graph, previousOk = m_layout.Ok, changed = fresh] {
        auto result = std::make_shared<TResult>();
        result->files = files;
        result->self = self;
        for (const TFileUpdate& u : updates) {
            switch (u.kind) {
            case TFileUpdate::Disk: {
                // A project file that cannot be read adds no locations; the
                // editor reports such files where they are opened.
                std::string bytes;
                index->SetText(u.File, ReadFileBytes(files[static_cast<size_t>(u.File)], bytes)
                                           ? std::string_view(DecodeText(bytes).text)
                                           : std::string_view());
                break;
            }
            case TFileUpdate::Whole: index->SetLines(u.File, editorLines(u.Text)); break;
            case TFileUpdate::Replace: index->ReplaceLines(u.File, u.First, u.Removed, editorLines(u.Text)); break;
            }
            if (u.kind != TFileUpdate::Disk && index->LineCount(u.File) != u.Lines)
                result->unsure.push_back(u.File);
        }
        result->graph = BuildQuestGraph(*index);
        if (changed || !previousOk || !previous.SameShape(result->graph)) {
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
    for (const int file : result->unsure) {
        // Not expected with every edit reported; read the file whole next time.
        if (file < static_cast<int>(m_feeds.size()))
            m_feeds[static_cast<size_t>(file)].FromEditor = false;
        m_pending = true;
    }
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
        const TQuestMapSource source = collectSource(editors, true);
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
