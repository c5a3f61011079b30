/*
 * Runs Find or Replace in Files from a dockable panel and shows the results as a tree, with one
 * row per file and one per match. Start splits the sources: closed files go to a detached worker
 * thread that fills a shared TRunState under its mutex, while open documents are searched on this
 * thread in short time slices that read the editor's buffer. A 40 ms poll moves finished results
 * into the tree in source order, a bounded number of rows at a time, and ends the run once the
 * worker and the documents are both done. ApplyReplacements edits open editors at once and passes
 * closed files to a second worker, which pollReplace follows until finishReplace reports the
 * totals and problems.
 */
#include "shell/frmFindResults.h"

#include "core/uAsk.h"
#include "core/uSameFile.h"
#include "documents/frmEditor.h"
#include "documents/uEditorReplace.h"
#include "documents/uSaveAll.h"
#include "documents/uEditAppIntfs.h"
#include "documents/uSynEditControl.h"
#include "shell/uFindInFilesTexts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <thread>

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// A null document, or one that is not a TEditor, gives null.
TEditor* editorOf(const std::shared_ptr<IDocument>& doc) { return dynamic_cast<TEditor*>(doc.get()); }

// The open document that shows a file, if any.
std::shared_ptr<IDocument> documentOfPath(const std::string& path)
{
    // An empty path never matches, and documents without a file name are skipped as well, so
    // unsaved documents are never found by path.
    if (path.empty())
        return nullptr;
    for (const std::shared_ptr<IDocument>& doc : OpenDocuments())
        if (doc && doc->HasWindow() && !doc->GetFileName().isEmpty() && SameFile(doc->GetFileName(), path))
            return doc;
    return nullptr;
}

// Roles of a result row.
enum : int {
    // File rows carry only kFileRole; match rows carry every role, and the delegate tells the two
    // apart by whether kShownRole is present.
    kFileRole = Qt::UserRole + 1, // index into the panel's files
    kLineRole,                    // index into the file's lines
    kMatchRole,                   // index into the line's matches
    kShownRole,                   // the line as shown (QString)
    // The mark start counts the line-number prefix as well as the text before the match.
    kMarkStartRole,               // the match in the shown text, in characters
    kMarkLengthRole,
    kReplacementRole, // the replacement (preview rows only)
};

// How much of a long line is shown around its match, in characters.
constexpr int kContextBefore = 60;
// This counts the text before the match, the match and the text after it, but not the prefix. For
// example, 100 characters before become "…" plus the last 60, which is 61 characters; with a
// 10-character match, the text after is cut to 240 − 71 = 169.
constexpr int kShownLength = 240;

// A file's hits handed over per poll at most, so the window stays responsive
// however many results arrive.
constexpr int kRowsPerPoll = 4000;

} // namespace

// File rows fall back to the default painting. Match rows let the style draw the background,
// selection and check box with the text removed, and then draw the line in pieces: the text
// before, the match (amber, or struck out in red and followed by the green replacement in a
// preview), and the rest.
void TFindResultDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    const QVariant shown = index.data(kShownRole);
    if (!shown.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString line = shown.toString();
    // Clearing the text makes the style draw everything except the text, which is painted below
    // piece by piece.
    opt.text.clear();
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    const QRect rect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget).adjusted(2, 0, -2, 0);
    const int start = index.data(kMarkStartRole).toInt();
    const int length = index.data(kMarkLengthRole).toInt();
    const QVariant replacement = index.data(kReplacementRole);
    const bool selected = opt.state.testFlag(QStyle::State_Selected);
    const QColor textColor = opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);

    painter->save();
    painter->setClipRect(rect);
    QFont font = opt.font;
    int x = rect.left();
    // Centres the text between ascent and descent. For example, with height 20, ascent 12 and
    // descent 3, the baseline is top + (20 + 12 − 3) / 2 = top + 14.
    const int baseline = rect.top() + (rect.height() + QFontMetrics(font).ascent() - QFontMetrics(font).descent()) / 2;
    // The pieces are laid out left to right, and x advances by each width measured in that piece's
    // own font. Pieces with a fill are drawn in black so they stay readable on the fixed highlight
    // colours, whether or not the row is selected.
    auto draw = [&](const QString& part, const QColor& background, bool strike) {
        if (part.isEmpty())
            return;
        QFont f = font;
        f.setStrikeOut(strike);
        const QFontMetrics fm(f);
        const int w = fm.horizontalAdvance(part);
        if (background.isValid())
            painter->fillRect(QRect(x, rect.top() + 1, w, rect.height() - 2), background);
        painter->setFont(f);
        painter->setPen(background.isValid() ? QColor(Qt::black) : textColor);
        painter->drawText(x, baseline, part);
        x += w;
    };
    // start and length count QString characters, the same way addFile computed them.
    draw(line.left(start), QColor(), false);
    if (replacement.isValid()) {
        draw(line.mid(start, length), QColor(255, 190, 190), true);
        draw(replacement.toString(), QColor(190, 240, 190), false);
    } else {
        draw(line.mid(start, length), QColor(255, 214, 102), false);
    }
    draw(line.mid(start + length), QColor(), false);
    painter->restore();
}

// ============================================================== panel

// The closed files of a Replace in Files, written by a worker thread.
struct TFindResultsPanel::TReplaceState {
    // These are moved in before the worker starts and are not changed afterwards; finishReplace
    // reads them only once the worker is done.
    std::vector<TFileHits> files; // handed over; the worker reads them
    std::mutex mutex;
    // The worker handles the files in order and pushes one result per file, so results[i] belongs
    // to files[i], and any file at or past results.size() was never written.
    size_t written = 0; // files the worker is done with
    std::vector<TFileReplaceResult> results;
    bool done = false;
    std::atomic<bool> cancel{false};
    // What the open documents gave before the worker started.
    int replaced = 0;
    int changedFiles = 0;
    QStringList problems;
};

// A run's results by source, in the order the sources were given: closed
// files are searched by a worker thread, open documents on this thread a
// stretch at a time where the editor holds their text.
struct TFindResultsPanel::TRunState {
    // The mutex guards results, done, complete and error; cancel is atomic and is read without the
    // lock.
    std::mutex mutex;
    // Indexed like the sources: the worker fills the closed files, handOverDocumentHits fills the
    // documents, and poll takes each slot in index order and then resets it.
    std::vector<std::optional<TFileHits>> results; // set once the source is done
    bool done = false;                             // the worker has ended
    // Set to false when the worker stopped early, either because it was cancelled or because
    // SearchSource returned false.
    bool complete = true;
    std::string error;
    std::atomic<bool> cancel{false};
};

TFindResultsPanel::TFindResultsPanel(QWidget* parent) : QDockWidget(parent)
{
    setObjectName(QStringLiteral("FindResultsPanel"));
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QHBoxLayout;
    Summary = new QLabel(body);
    Summary->setObjectName(QStringLiteral("Summary"));
    StopButton = new QPushButton(body);
    StopButton->setObjectName(QStringLiteral("StopButton"));
    StopButton->setEnabled(false);
    ReplaceButton = new QPushButton(body);
    ReplaceButton->setObjectName(QStringLiteral("ReplaceButton"));
    ReplaceButton->setVisible(false);
    bar->addWidget(Summary, 1);
    bar->addWidget(ReplaceButton);
    bar->addWidget(StopButton);
    layout->addLayout(bar);
    Tree = new QTreeWidget(body);
    Tree->setObjectName(QStringLiteral("Tree"));
    Tree->setHeaderHidden(true);
    Tree->setUniformRowHeights(true);
    Tree->setItemDelegate(new TFindResultDelegate(Tree));
    // A fixed-pitch font keeps the six-wide line-number prefixes and the text after them aligned.
    QFont fixed = Tree->font();
    fixed.setFamily(QStringLiteral("monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    Tree->setFont(fixed);
    layout->addWidget(Tree, 1);
    setWidget(body);

    m_poll = new QTimer(this);
    // Sets how often poll runs during a search and pollReplace during a replace.
    m_poll->setInterval(40);
    m_documentTimer = new QTimer(this);
    // A zero interval fires whenever the event loop is idle; each call is bounded by
    // searchDocuments' own time slice.
    m_documentTimer->setInterval(0);
    connect(m_documentTimer, &QTimer::timeout, this, &TFindResultsPanel::searchDocuments);
    connect(m_poll, &QTimer::timeout, this, &TFindResultsPanel::poll);
    m_replacePoll = new QTimer(this);
    m_replacePoll->setInterval(40);
    connect(m_replacePoll, &QTimer::timeout, this, &TFindResultsPanel::pollReplace);
    connect(StopButton, &QPushButton::clicked, this, &TFindResultsPanel::Stop);
    connect(ReplaceButton, &QPushButton::clicked, this, [this] { ApplyReplacements(); });
    connect(Tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item, int) { OpenResult(item); });
    // Only match rows carry kMatchRole. Toggling one of their boxes re-enables Replace; addFile
    // blocks signals, so the initial check states do not.
    connect(Tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        if (item->data(0, kMatchRole).isValid())
            ReplaceButton->setEnabled(true);
    });
    ApplyLanguage();
}

// There is no join: the detached threads can outlive the panel because they hold their state, not
// the panel.
TFindResultsPanel::~TFindResultsPanel()
{
    // The workers notice at their next line or file and end by themselves;
    // each holds its own share of its state.
    if (m_run)
        m_run->cancel = true;
    if (m_replace)
        m_replace->cancel = true;
}

void TFindResultsPanel::ApplyLanguage()
{
    setWindowTitle(FindInFilesText(kPanelTitle));
    StopButton->setText(FindInFilesText(kStopText));
    ReplaceButton->setText(FindInFilesText(kReplaceCheckedText));
}

// m_run is kept after a run ends, so the active poll timer is what shows that a search is still
// going.
bool TFindResultsPanel::IsRunning() const { return m_run && m_poll->isActive(); }

// m_replace is set from ApplyReplacements until finishReplace takes it.
bool TFindResultsPanel::IsReplacing() const { return m_replace != nullptr; }

// Replacing m_run drops the old run, so nothing the previous worker still writes ever reaches the
// tree.
void TFindResultsPanel::Start(const TFindInFilesRequest& request, std::vector<TRunSource> sources)
{
    if (m_run)
        m_run->cancel = true; // the old worker ends by itself; its results are not taken
    if (m_replace) {
        m_replace->cancel = true; // the files not yet written are left alone
        m_replace.reset();
        m_replacePoll->stop();
    }
    Tree->clear();
    m_files.clear();
    m_fileDocuments.clear();
    m_total = 0;
    m_stopped = false;
    m_error.clear();
    m_request = request;
    // Replace is shown only in replace mode and stays disabled until poll ends with matches or a
    // check box is toggled.
    ReplaceButton->setVisible(request.replace);
    ReplaceButton->setEnabled(false);

    // The worker takes the closed files; the open documents are searched here.
    std::vector<std::pair<size_t, TSearchSource>> files;
    m_documentQueue.clear();
    // Every source keeps its index i, so results can be shown in the order the sources were given,
    // whichever side searches them.
    for (size_t i = 0; i < sources.size(); ++i) {
        if (sources[i].source.isDocument)
            m_documentQueue.push_back(i);
        else
            files.emplace_back(i, sources[i].source);
    }
    // Kept so that titles, paths and document pointers can be looked up by source index later.
    m_pendingSources = std::move(sources);
    m_nextResult = 0;
    m_documentNext = 0;
    m_documentAt = 0;
    m_documentLine = 0;
    m_documentHits = TFileHits();
    std::string prepareError;
    // Setting m_documentNext to the queue size is how searchDocuments, Stop and poll recognise
    // that the document pass is finished.
    if (m_documentQueue.empty() || !m_documentSearch.Prepare(request, &prepareError))
        m_documentNext = m_documentQueue.size(); // the worker reports a pattern that cannot be used

    auto run = std::make_shared<TRunState>();
    // The slots of documents stay empty until handOverDocumentHits fills them.
    run->results.resize(m_pendingSources.size());
    m_run = run;
    StopButton->setEnabled(true);
    updateSummary();
    m_poll->start();
    if (m_documentNext < m_documentQueue.size())
        m_documentTimer->start();
    // The thread captures the shared run and a copy of the request, not `this`, so it can run on
    // after the panel is gone.
    std::thread([run, request, files = std::move(files)] {
        TFindInFilesSearch search;
        std::string error;
        bool complete = true;
        if (search.Prepare(request, &error)) {
            for (const auto& [index, source] : files) {
                // Checked before each file; a relaxed load is enough, because the flag only has to
                // be seen eventually.
                if (run->cancel.load(std::memory_order_relaxed)) {
                    complete = false;
                    break;
                }
                TFileHits hits;
                // SearchSource can stop in the middle of a file through the cancel flag; when it
                // returns false, the loop breaks before storing, so that file's partial hits are
                // dropped.
                complete = search.SearchSource(source, hits, &run->cancel);
                if (!complete)
                    break;
                // The lock is taken once per file, so poll can pick up results while later files
                // are still being searched.
                const std::lock_guard<std::mutex> lock(run->mutex);
                run->results[index] = std::move(hits);
            }
        }
        // When Prepare fails, error is set, complete stays true and no file slot is filled; poll
        // then reports the error once the documents are done as well.
        const std::lock_guard<std::mutex> lock(run->mutex);
        run->complete = complete;
        run->error = std::move(error);
        run->done = true;
    }).detach();
}

// Requires m_documentNext to point into the queue and m_run to be set. The title falls back to the
// path, the hits are moved into the run's slot under the lock, and the accumulator starts again
// empty.
void TFindResultsPanel::handOverDocumentHits()
{
    const size_t index = m_documentQueue[m_documentNext];
    const TSearchSource& source = m_pendingSources[index].source;
    m_documentHits.path = source.path;
    m_documentHits.title = source.title.empty() ? source.path : source.title;
    m_documentHits.isDocument = true;
    {
        const std::lock_guard<std::mutex> lock(m_run->mutex);
        m_run->results[index] = std::move(m_documentHits);
    }
    m_documentHits = TFileHits();
}

// Searches the queued documents one at a time, in stretches of whole lines. Between calls, the
// byte position m_documentAt and the line number m_documentLine carry the place forward, and the
// call returns once 4 ms have passed so that waiting input is handled before the timer calls
// again.
void TFindResultsPanel::searchDocuments()
{
    using Sci = QsciScintillaBase;
    constexpr size_t kStretch = 128 * 1024; // bytes searched between two looks at the clock
    constexpr int kSliceMs = 4;             // then the events waiting (keys) come first
    QElapsedTimer clock;
    clock.start();
    while (m_run && m_documentNext < m_documentQueue.size()) {
        const size_t index = m_documentQueue[m_documentNext];
        const TRunSource& source = m_pendingSources[index];
        // A document that was closed, or that is not an editor, gives a null control here.
        TEditor* editor = editorOf(source.document.lock());
        TSynEditControl* control = editor && editor->Window ? editor->Window->SynEditor : nullptr;
        const size_t length =
            control ? static_cast<size_t>(std::max(0L, control->SendScintilla(Sci::SCI_GETLENGTH))) : 0;
        if (!control || m_documentAt >= length) {
            // Done (a document closed meanwhile gives nothing).
            if (!control)
                m_documentHits.lines.clear();
            handOverDocumentHits();
            m_documentAt = 0;
            m_documentLine = 0;
            ++m_documentNext;
            continue;
        }
        // A stretch of whole lines: up to the start of the line after `to`.
        size_t to = std::min(length, m_documentAt + kStretch);
        if (to < length) {
            const long line = control->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(to));
            size_t start = static_cast<size_t>(control->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)));
            // A single line longer than the stretch is taken whole, up to the next line's start,
            // or up to the end of the text when there is no next line.
            if (start <= m_documentAt) {
                const long next = control->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 1));
                start = next < 0 ? length : static_cast<size_t>(next);
            }
            to = std::min(length, start);
        }
        // Read where the editor holds it; only a stretch that the buffer's gap
        // cuts in two is joined, never the whole text.
        const std::array<std::string_view, 2> parts = control->textAroundGap(m_documentAt, to);
        // When only one part holds text, the stretch is read in place without copying.
        std::string_view stretch = parts[0].empty() ? parts[1] : parts[0];
        if (!parts[0].empty() && !parts[1].empty()) {
            m_documentScratch.assign(parts[0]).append(parts[1]);
            stretch = m_documentScratch;
        }
        // The stretch's absolute offset and the running line number are passed in, and the line
        // number to continue from is returned.
        m_documentLine = m_documentSearch.SearchPart(stretch, m_documentAt, m_documentLine, m_documentHits);
        m_documentAt = to;
        // The clock is checked only after a stretch, so each call searches at least one.
        if (clock.elapsed() >= kSliceMs)
            return;
    }
    m_documentTimer->stop();
    // Assigning a new string frees the scratch buffer's capacity once the pass is over.
    m_documentScratch = std::string();
}

// During a replace, only the writing worker is cancelled. During a search, the worker is
// cancelled, the document pass stops, and the partial hits of the document being searched are
// handed over.
void TFindResultsPanel::Stop()
{
    if (m_replace) {
        m_replace->cancel = true;
        StopButton->setEnabled(false);
        return; // the files written so far stand; the rest are named at the end
    }
    // Does nothing when no search is running.
    if (!m_run || !m_poll->isActive())
        return;
    m_run->cancel = true;
    m_documentTimer->stop();
    // What the document being searched gave so far stays, as for a file.
    if (m_documentNext < m_documentQueue.size() && !m_documentHits.lines.empty())
        handOverDocumentHits();
    m_documentHits = TFileHits();
    // Marks the document pass as finished, so poll can end the run as soon as the worker reports
    // done.
    m_documentNext = m_documentQueue.size();
    m_stopped = true;
    StopButton->setEnabled(false);
    // What the worker found up to now is still taken; the run ends at the next poll.
}

// Results are moved out under the lock, and the tree is built after the lock is released, so the
// worker is not blocked while rows are added.
void TFindResultsPanel::poll()
{
    if (!m_run)
        return;
    std::vector<std::pair<TFileHits, std::weak_ptr<IDocument>>> arrived;
    bool done = false;
    {
        const std::lock_guard<std::mutex> lock(m_run->mutex);
        const bool documentsDone = m_documentNext >= m_documentQueue.size();
        // Once nothing more comes (stopped, or all done), what is there is
        // taken past the sources that were never searched.
        const bool ended = m_run->done && documentsDone;
        std::vector<std::optional<TFileHits>>& results = m_run->results;
        int rows = 0;
        // Stops at the first slot still pending, so files appear in source order: with slot 0
        // filled, 1 pending and 2 filled, only slot 0 is shown until 1 arrives. Once the run has
        // ended, empty slots are skipped.
        while (m_nextResult < results.size() && rows < kRowsPerPoll) {
            std::optional<TFileHits>& result = results[m_nextResult];
            if (!result) {
                if (!ended)
                    break;
                ++m_nextResult;
                continue;
            }
            // A source with no match and no error gives no row. The budget counts one row for the
            // file plus one per match, and it is checked before a file is taken, so one large file
            // can go beyond it.
            if (!result->lines.empty() || !result->error.empty()) {
                rows += result->MatchCount() + 1;
                arrived.emplace_back(std::move(*result), m_pendingSources[m_nextResult].document);
            }
            result.reset();
            ++m_nextResult;
        }
        // This can become true several polls after `ended`, when the row budget left slots to
        // take.
        done = ended && m_nextResult >= results.size();
        if (done)
            m_error = m_run->error;
        // A worker that did not complete marks the run as stopped, even when Stop was not pressed.
        if (m_run->done && !m_run->complete)
            m_stopped = true;
    }
    for (auto& [hits, document] : arrived)
        addFile(std::move(hits), document);
    if (done) {
        m_poll->stop();
        StopButton->setEnabled(false);
        // Replace is enabled only in replace mode, and only when at least one match was found.
        ReplaceButton->setEnabled(m_request.replace && m_total > 0);
    }
    updateSummary();
    if (done)
        emit finished();
}

// fileIndex ties every row to the entries of m_files and m_fileDocuments that are appended at the
// end of this call, so the three stay aligned.
void TFindResultsPanel::addFile(TFileHits&& hits, const std::weak_ptr<IDocument>& document)
{
    const int fileIndex = static_cast<int>(m_files.size());
    // Blocking signals keeps the check states set here from triggering the Replace button's
    // itemChanged handler.
    const QSignalBlocker block(Tree);
    auto* fileItem = new QTreeWidgetItem(Tree);
    fileItem->setData(0, kFileRole, fileIndex);
    const int count = hits.MatchCount();
    if (!hits.error.empty()) {
        fileItem->setText(0, qs(hits.error));
        fileItem->setForeground(0, QColor(Qt::red));
    } else {
        fileItem->setText(0, QStringLiteral("%1 (%2)").arg(qs(hits.title)).arg(count));
    }
    QFont bold = Tree->font();
    bold.setBold(true);
    fileItem->setFont(0, bold);
    if (m_request.replace && count > 0) {
        // With auto-tristate, the file's box follows its match boxes, and checking the file checks
        // them all.
        fileItem->setFlags(fileItem->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
        fileItem->setCheckState(0, Qt::Checked);
    }
    for (int li = 0; li < static_cast<int>(hits.lines.size()); ++li) {
        const TFoundLine& line = hits.lines[static_cast<size_t>(li)];
        for (int mi = 0; mi < static_cast<int>(line.matches.size()); ++mi) {
            const TFoundMatch& match = line.matches[static_cast<size_t>(mi)];
            const std::string_view text(line.text);
            // match.column and match.length are byte offsets into the UTF-8 line; converting each
            // piece separately gives offsets in QString characters.
            const QString before = QString::fromUtf8(text.substr(0, static_cast<size_t>(match.column)));
            const QString found = QString::fromUtf8(text.substr(static_cast<size_t>(match.column),
                                                                 static_cast<size_t>(match.length)));
            const QString after = QString::fromUtf8(text.substr(static_cast<size_t>(match.column + match.length)));
            // A long line is shown around its match.
            const QString shownBefore = before.size() > kContextBefore
                                            ? QStringLiteral("…") + before.right(kContextBefore)
                                            : before;
            // QString::left with a negative count returns the whole string, so clamping to 0 shows
            // nothing after a match that alone fills the limit.
            const QString shownAfter = after.left(std::max(0, kShownLength - static_cast<int>(shownBefore.size() + found.size())));
            const QString prefix = QStringLiteral("%1: ").arg(line.line + 1, 6);
            QString shown = prefix + shownBefore + found + shownAfter;
            // Each tab is replaced by exactly one space, so the character offsets stored below
            // stay valid.
            shown.replace(QLatin1Char('\t'), QLatin1Char(' '));
            auto* item = new QTreeWidgetItem(fileItem);
            item->setData(0, kFileRole, fileIndex);
            item->setData(0, kLineRole, li);
            item->setData(0, kMatchRole, mi);
            item->setData(0, kShownRole, shown);
            // For example, an 8-character prefix and 61 characters before the match give a mark
            // start of 69.
            item->setData(0, kMarkStartRole, static_cast<int>(prefix.size() + shownBefore.size()));
            item->setData(0, kMarkLengthRole, static_cast<int>(found.size()));
            item->setText(0, shown);
            if (m_request.replace) {
                // The replacement role is set only in replace mode, and it is what makes the
                // delegate draw the preview.
                item->setData(0, kReplacementRole, qs(match.replacement));
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(0, match.checked ? Qt::Checked : Qt::Unchecked);
            }
        }
    }
    // Only the first 20 file rows are expanded.
    if (Tree->topLevelItemCount() <= 20)
        fileItem->setExpanded(true);
    m_total += count;
    m_files.push_back(std::move(hits));
    m_fileDocuments.push_back(document);
}

// Files are counted by whether they have any lines, so error rows are not counted. An error
// message takes precedence over running, running over stopped, and stopped over found.
void TFindResultsPanel::updateSummary()
{
    const QString matches = CountText(kMatchCountText, m_total);
    int files = 0;
    for (const TFileHits& f : m_files)
        files += f.lines.empty() ? 0 : 1;
    const QString inFiles = CountText(kFileCountText, files);
    QString summary;
    if (!m_error.empty())
        summary = FillInText(FindInFilesText(533, "The regular expression cannot be used: %s"), {qs(m_error)});
    else if (IsRunning())
        summary = FillInText(FindInFilesText(kSearchingText), {matches, inFiles});
    else if (m_stopped)
        summary = FillInText(FindInFilesText(kStoppedText), {matches, inFiles});
    else
        summary = FillInText(FindInFilesText(kFoundText), {matches, inFiles});
    // The label is set only when its text changes, because this runs on every poll.
    if (Summary->text() != summary)
        Summary->setText(summary);
}

// Copies each match row's check box into TFoundMatch::checked, found through the row's indexes;
// rows whose indexes fall out of range are skipped.
void TFindResultsPanel::syncChecks()
{
    for (int f = 0; f < Tree->topLevelItemCount(); ++f) {
        QTreeWidgetItem* fileItem = Tree->topLevelItem(f);
        for (int c = 0; c < fileItem->childCount(); ++c) {
            QTreeWidgetItem* item = fileItem->child(c);
            const int fi = item->data(0, kFileRole).toInt();
            const int li = item->data(0, kLineRole).toInt();
            const int mi = item->data(0, kMatchRole).toInt();
            if (fi < 0 || fi >= static_cast<int>(m_files.size()))
                continue;
            TFileHits& hits = m_files[static_cast<size_t>(fi)];
            if (li < 0 || li >= static_cast<int>(hits.lines.size()))
                continue;
            TFoundLine& line = hits.lines[static_cast<size_t>(li)];
            if (mi < 0 || mi >= static_cast<int>(line.matches.size()))
                continue;
            line.matches[static_cast<size_t>(mi)].checked = item->checkState(0) == Qt::Checked;
        }
    }
}

// Does nothing outside replace mode or while a search or a replace is running. Open documents are
// edited at once on this thread, and closed files are collected for a worker.
void TFindResultsPanel::ApplyReplacements()
{
    if (!m_request.replace || IsRunning() || IsReplacing())
        return;
    syncChecks();
    auto state = std::make_shared<TReplaceState>();
    for (size_t i = 0; i < m_files.size(); ++i) {
        TFileHits& hits = m_files[i];
        // Files with an error, or with no checked match, are left out.
        if (!hits.error.empty() || hits.CheckedCount() == 0)
            continue;
        // Uses the document the result came from or, failing that, any open document showing the
        // same file, which also covers a file opened after the search.
        std::shared_ptr<IDocument> doc = m_fileDocuments[i].lock();
        if (!doc || !doc->HasWindow())
            doc = documentOfPath(hits.path);
        TEditor* editor = editorOf(doc);
        // With no editor, the file is treated as closed and its hits are moved to the worker.
        if (!editor || !editor->Window) {
            state->files.push_back(std::move(hits));
            continue;
        }
        TSynEditControl* control = editor->Window->SynEditor;
        if (control->isReadOnly()) {
            state->problems << FillInText(FindInFilesText(kReadOnlyFileText), {qs(hits.title)});
            continue;
        }
        // Each found line is read where it lies, so the buffer's gap stays put.
        const auto stillThere = [control](size_t at, size_t length) {
            const auto parts = control->textAroundGap(at, at + length);
            return std::string(parts[0]).append(parts[1]);
        };
        // When the editor's text no longer matches what was found, the whole file is skipped and
        // named as changed.
        if (!FoundLinesStillMatch(static_cast<size_t>(control->SendScintilla(QsciScintillaBase::SCI_GETLENGTH)),
                                  stillThere, hits)) {
            state->problems << FillInText(FindInFilesText(kChangedText), {qs(hits.title)});
            continue;
        }
        // Only checked matches become edits, and replaced counts these edits.
        std::vector<TTextEdit> edits = CheckedEdits(hits);
        state->replaced += static_cast<int>(edits.size());
        ++state->changedFiles;
        ReplaceInEditor(*control, std::move(edits));
    }
    // The results describe the text before the changes: they go.
    Tree->clear();
    m_files.clear();
    m_fileDocuments.clear();
    m_total = 0;
    ReplaceButton->setEnabled(false);
    m_replace = state;
    // When no closed file remains, the replace finishes at once, without a worker.
    if (state->files.empty()) {
        finishReplace();
        return;
    }
    StopButton->setEnabled(true);
    Summary->setText(FillInText(FindInFilesText(kReplacingFilesText),
                                {QStringLiteral("0"), CountText(kOfFileCountText, static_cast<long long>(state->files.size()))}));
    m_replacePoll->start();
    // Cancel is checked between files, so a file already being written is always finished.
    std::thread([state] {
        for (const TFileHits& hits : state->files) {
            if (state->cancel)
                break;
            TFileReplaceResult result = ReplaceInFile(hits);
            const std::lock_guard<std::mutex> lock(state->mutex);
            state->results.push_back(std::move(result));
            ++state->written;
        }
        const std::lock_guard<std::mutex> lock(state->mutex);
        state->done = true;
    }).detach();
}

// Shows "written of total" while the worker runs. files.size() is read without the lock because
// the worker never changes files.
void TFindResultsPanel::pollReplace()
{
    if (!m_replace)
        return;
    size_t written = 0;
    bool done = false;
    {
        const std::lock_guard<std::mutex> lock(m_replace->mutex);
        written = m_replace->written;
        done = m_replace->done;
    }
    if (!done) {
        Summary->setText(FillInText(FindInFilesText(kReplacingFilesText),
                                    {QString::number(written),
                                     CountText(kOfFileCountText, static_cast<long long>(m_replace->files.size()))}));
        return;
    }
    m_replacePoll->stop();
    finishReplace();
}

void TFindResultsPanel::finishReplace()
{
    // Moving the state out makes IsReplacing false before the report is shown.
    const std::shared_ptr<TReplaceState> state = std::move(m_replace);
    m_replace.reset();
    StopButton->setEnabled(false);
    // The totals start from the open documents, and each file the worker wrote successfully is
    // added to them.
    int made = state->replaced;
    int files = state->changedFiles;
    QStringList problems = state->problems;
    for (size_t i = 0; i < state->files.size(); ++i) {
        const TFileHits& hits = state->files[i];
        // Files at or past results.size() were never written, because the worker stopped.
        if (i >= state->results.size()) {
            problems << FillInText(FindInFilesText(kReplaceStoppedText), {qs(hits.title)});
            continue;
        }
        const TFileReplaceResult& result = state->results[i];
        // An encoding problem is reported in place of any error for that file.
        if (result.encodeProblem != TEncodeProblem::None) {
            problems << FillInText(FindInFilesText(result.encodeProblem == TEncodeProblem::Unencodable ? kUnencodableText
                                                                                                       : kReadsAsUtf8Text),
                                   {qs(hits.title)});
            continue;
        }
        if (!result.error.empty()) {
            problems << qs(result.error);
            continue;
        }
        made += result.replaced;
        ++files;
    }
    QString summary =
        FillInText(FindInFilesText(kReplacedText), {CountText(kMatchCountText, made), CountText(kFileCountText, files)});
    if (!problems.isEmpty())
        summary += QStringLiteral("\n\n") + FindInFilesText(kNotReplacedText) + QLatin1Char('\n') + problems.join(QLatin1Char('\n'));
    // The panel shows only the first line, while the message and the signal get the full text with
    // every problem.
    Summary->setText(summary.section(QLatin1Char('\n'), 0, 0));
    UserPrompts().information(QApplication::applicationDisplayName(), summary);
    emit replaced(summary);
}

// A match row opens its own match, and a file row opens the file's first match. An error row
// without lines does nothing, and at() throws on indexes that are out of range.
void TFindResultsPanel::OpenResult(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const int fi = item->data(0, kFileRole).toInt();
    if (fi < 0 || fi >= static_cast<int>(m_files.size()))
        return;
    const TFileHits& hits = m_files[static_cast<size_t>(fi)];
    int line = 0, column = 0, length = 0;
    if (item->data(0, kLineRole).isValid()) {
        const TFoundLine& l = hits.lines.at(static_cast<size_t>(item->data(0, kLineRole).toInt()));
        const TFoundMatch& m = l.matches.at(static_cast<size_t>(item->data(0, kMatchRole).toInt()));
        line = l.line;
        column = m.column;
        length = m.length;
    } else if (!hits.lines.empty()) {
        line = hits.lines.front().line;
        column = hits.lines.front().matches.front().column;
        length = hits.lines.front().matches.front().length;
    } else {
        return;
    }
    if (TEditorForm* window = ShowFileMatch(hits.path, m_fileDocuments[static_cast<size_t>(fi)], line, column, length))
        window->SynEditor->setFocus();
}

// Looks for the document through the weak pointer first, then by path, and as a last resort asks
// the editor services to open the file and looks again. Returns null when no editor window shows
// it.
TEditorForm* ShowFileMatch(const std::string& path, const std::weak_ptr<IDocument>& document, int line,
                           int column, int length)
{
    std::shared_ptr<IDocument> doc = document.lock();
    if (!doc || !doc->HasWindow())
        doc = documentOfPath(path);
    if (!doc && !path.empty() && EditorServices().OpenDocumentFile) {
        EditorServices().OpenDocumentFile(FromLocalPath(path));
        doc = documentOfPath(path);
    }
    TEditor* editor = editorOf(doc);
    if (!editor || !editor->Window)
        return nullptr;
    doc->Activate();
    TSynEditControl* control = editor->Window->SynEditor;
    const int lines = std::max(1, control->lineCount());
    // The line is clamped to the text, and the column and length are clamped to that line. For
    // example, on a line from 100 to 120, column 30 gives an empty selection at 120.
    const int l = std::clamp(line, 0, lines - 1);
    const long start = control->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(l));
    const long end = control->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(l));
    const long from = std::min(end, start + std::max(0, column));
    const long to = std::min(end, from + std::max(0, length));
    // The positions are Scintilla byte positions, the same unit as the match columns.
    control->selectBytes(static_cast<size_t>(from), static_cast<size_t>(to));
    return editor->Window;
}
