#include "shell/frmFindResults.h"

#include "core/uAsk.h"
#include "core/untLang.h"
#include "documents/dlgSearchText.h"
#include "documents/dmCommands.h"
#include "documents/frmEditor.h"
#include "documents/uEditAppIntfs.h"
#include "documents/uSaveAll.h"
#include "documents/uSynEditControl.h"
#include "projects/uSetProjectFile.h"
#include "shell/frmMain.h"
#include "core/uHints.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>
#include <thread>

namespace {

// Texts of this feature, with their English wording when the language file
// lacks them.
enum : int {
    kFindInFilesText = 1506,
    kReplaceInFilesText = 1508,
    kPanelTitle = 1510,
    kStopText = 1511,
    kReplaceCheckedText = 1512,
    kSearchingText = 1513,
    kFoundText = 1514,
    kStoppedText = 1515,
    kScopeText = 1516,
    kReplacedText = 1517,
    kNotReplacedText = 1518,
    kNothingToSearchText = 1519,
    kChangedText = 1520,
    kReadOnlyFileText = 1521,
    kUnencodableText = 2112,
    kReadsAsUtf8Text = 2113,
};

QString text(int number, const char* fallback)
{
    const std::string t = LangText(number);
    return t.empty() ? QString::fromUtf8(fallback) : QString::fromStdString(t);
}

QString defaultText(int number)
{
    switch (number) {
    case kFindInFilesText: return text(number, "Find &in Files...");
    case kReplaceInFilesText: return text(number, "Replace in File&s...");
    case kPanelTitle: return text(number, "Search results");
    case kStopText: return text(number, "Stop");
    case kReplaceCheckedText: return text(number, "Replace checked");
    case kSearchingText: return text(number, "Searching... %s matches in %s files");
    case kFoundText: return text(number, "%s matches in %s files");
    case kStoppedText: return text(number, "Stopped: %s matches in %s files");
    case kScopeText: return text(number, "Searches the project's files and every open document.");
    case kReplacedText: return text(number, "Replaced %s matches in %s files.");
    case kNotReplacedText: return text(number, "Not replaced:");
    case kNothingToSearchText: return text(number, "There is nothing to search: no project files and no open documents.");
    case kChangedText: return text(number, "\"%s\" has changed since it was searched");
    case kReadOnlyFileText: return text(number, "\"%s\" is read-only");
    case kUnencodableText:
        return text(number, "\"%s\": a replacement holds characters that Windows-1251 cannot store; the file was left alone");
    case kReadsAsUtf8Text:
        return text(number, "\"%s\": stored in Windows-1251, the new text would read back as other characters "
                            "(its bytes pass for UTF-8); the file was left alone");
    default: break;
    }
    return QString::fromStdString(LangText(number));
}

QString fillIn(QString format, std::initializer_list<QString> values)
{
    for (const QString& v : values) {
        const qsizetype at = format.indexOf(QStringLiteral("%s"));
        if (at < 0)
            break;
        format.replace(at, 2, v);
    }
    return format;
}

QString qs(const std::string& s) { return QString::fromStdString(s); }

std::string cleanPath(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toStdString();
}

TEditor* editorOf(const std::shared_ptr<IDocument>& doc) { return dynamic_cast<TEditor*>(doc.get()); }

// The open document that shows a file, if any.
std::shared_ptr<IDocument> documentOfPath(const std::string& path)
{
    if (path.empty())
        return nullptr;
    for (const std::shared_ptr<IDocument>& doc : OpenDocuments())
        if (doc && doc->HasWindow() && !doc->GetFileName().isEmpty() && cleanPath(doc->GetFileName()) == path)
            return doc;
    return nullptr;
}

// Roles of a result row.
enum : int {
    kFileRole = Qt::UserRole + 1, // index into the panel's files
    kLineRole,                    // index into the file's lines
    kMatchRole,                   // index into the line's matches
    kShownRole,                   // the line as shown (QString)
    kMarkStartRole,               // the match in the shown text, in characters
    kMarkLengthRole,
    kReplacementRole, // the replacement (preview rows only)
};

// How much of a long line is shown around its match, in characters.
constexpr int kContextBefore = 60;
constexpr int kShownLength = 240;

// A file's hits handed over per poll at most, so the window stays responsive
// however many results arrive.
constexpr int kRowsPerPoll = 4000;

} // namespace

// ============================================================== dialog

TFindInFilesDialog::TFindInFilesDialog(bool replace, QWidget* parent) : QDialog(parent), m_replace(replace)
{
    setObjectName(replace ? QStringLiteral("ReplaceInFilesDialog") : QStringLiteral("FindInFilesDialog"));
    setWindowTitle(WindowTitleText(defaultText(replace ? kReplaceInFilesText : kFindInFilesText)));
    auto* grid = new QGridLayout(this);
    auto* searchLabel = new QLabel(QString::fromStdString(LangText(520)), this);
    cbSearchText = new QComboBox(this);
    cbSearchText->setObjectName(QStringLiteral("cbSearchText"));
    cbSearchText->setEditable(true);
    cbSearchText->setMinimumWidth(320);
    searchLabel->setBuddy(cbSearchText);
    grid->addWidget(searchLabel, 0, 0);
    grid->addWidget(cbSearchText, 0, 1);
    cbReplaceText = nullptr;
    int row = 1;
    if (replace) {
        auto* replaceLabel = new QLabel(QString::fromStdString(LangText(523)), this);
        cbReplaceText = new QComboBox(this);
        cbReplaceText->setObjectName(QStringLiteral("cbReplaceText"));
        cbReplaceText->setEditable(true);
        replaceLabel->setBuddy(cbReplaceText);
        grid->addWidget(replaceLabel, row, 0);
        grid->addWidget(cbReplaceText, row, 1);
        ++row;
    }
    cbCaseSensitive = new QCheckBox(QString::fromStdString(LangText(524)), this);
    cbCaseSensitive->setObjectName(QStringLiteral("cbCaseSensitive"));
    cbWholeWords = new QCheckBox(QString::fromStdString(LangText(525)), this);
    cbWholeWords->setObjectName(QStringLiteral("cbWholeWords"));
    cbRegularExpression = new QCheckBox(QString::fromStdString(LangText(528)), this);
    cbRegularExpression->setObjectName(QStringLiteral("cbRegularExpression"));
    grid->addWidget(cbCaseSensitive, row++, 1);
    grid->addWidget(cbWholeWords, row++, 1);
    grid->addWidget(cbRegularExpression, row++, 1);
    auto* scope = new QLabel(defaultText(kScopeText), this);
    scope->setWordWrap(true);
    grid->addWidget(scope, row++, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QString::fromStdString(LangText(100)), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, row, 0, 1, 2);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFindInFilesDialog::LoadSettings(const QString& text)
{
    for (const std::string& h : SearchSettings.history)
        cbSearchText->addItem(qs(h));
    cbSearchText->setEditText(text.isEmpty() ? qs(SearchSettings.text) : text);
    if (cbReplaceText) {
        for (const std::string& h : SearchSettings.replaceHistory)
            cbReplaceText->addItem(qs(h));
        cbReplaceText->setEditText(qs(SearchSettings.replaceText));
    }
    cbCaseSensitive->setChecked(SearchSettings.caseSensitive);
    cbWholeWords->setChecked(SearchSettings.wholeWords);
    cbRegularExpression->setChecked(SearchSettings.regularExpression);
}

void TFindInFilesDialog::StoreSettings() const
{
    SearchSettings.text = cbSearchText->currentText().toStdString();
    AddToSearchHistory(SearchSettings.history, SearchSettings.text);
    if (cbReplaceText) {
        SearchSettings.replaceText = cbReplaceText->currentText().toStdString();
        AddToSearchHistory(SearchSettings.replaceHistory, SearchSettings.replaceText);
    }
    SearchSettings.caseSensitive = cbCaseSensitive->isChecked();
    SearchSettings.wholeWords = cbWholeWords->isChecked();
    SearchSettings.regularExpression = cbRegularExpression->isChecked();
}

TFindInFilesRequest TFindInFilesDialog::Request() const
{
    TFindInFilesRequest request;
    request.searchText = cbSearchText->currentText().toStdString();
    if (cbReplaceText)
        request.replaceText = cbReplaceText->currentText().toStdString();
    request.replace = m_replace;
    if (cbCaseSensitive->isChecked())
        request.options |= TSynSearchOption::MatchCase;
    if (cbWholeWords->isChecked())
        request.options |= TSynSearchOption::WholeWord;
    if (cbRegularExpression->isChecked())
        request.options |= TSynSearchOption::RegularExpression;
    return request;
}

// ============================================================== sources

std::vector<TRunSource> GatherRunSources()
{
    std::vector<TRunSource> sources;
    std::vector<std::shared_ptr<IDocument>> documents;
    for (const std::shared_ptr<IDocument>& doc : OpenDocuments())
        if (doc && doc->HasWindow())
            documents.push_back(doc);
    std::vector<bool> used(documents.size(), false);
    auto documentSource = [&](size_t i) {
        TEditor* editor = editorOf(documents[i]);
        TRunSource s;
        s.source.isDocument = true;
        s.source.path = documents[i]->GetFileName().isEmpty() ? std::string() : cleanPath(documents[i]->GetFileName());
        s.source.title = s.source.path.empty() ? documents[i]->GetTitle().toStdString() : s.source.path;
        if (editor && editor->Window)
            s.source.text = editor->Window->SynEditor->wholeText();
        s.document = documents[i];
        used[i] = true;
        return s;
    };
    std::vector<std::string> seen;
    if (fSetProjectFile) {
        for (const QString& file : fSetProjectFile->Files()) {
            if (file.trimmed().isEmpty())
                continue;
            const std::string path = cleanPath(file);
            if (std::find(seen.begin(), seen.end(), path) != seen.end())
                continue;
            seen.push_back(path);
            size_t i = 0;
            for (; i < documents.size(); ++i)
                if (!used[i] && !documents[i]->GetFileName().isEmpty() && cleanPath(documents[i]->GetFileName()) == path)
                    break;
            if (i < documents.size()) {
                sources.push_back(documentSource(i));
                continue;
            }
            TRunSource s;
            s.source.path = path;
            s.source.title = path;
            sources.push_back(std::move(s));
        }
    }
    for (size_t i = 0; i < documents.size(); ++i)
        if (!used[i])
            sources.push_back(documentSource(i));
    return sources;
}

// ============================================================== delegate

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
    const int baseline = rect.top() + (rect.height() + QFontMetrics(font).ascent() - QFontMetrics(font).descent()) / 2;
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

struct TFindResultsPanel::TRunState {
    std::mutex mutex;
    std::vector<TFileHits> pending;
    bool done = false;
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
    QFont fixed = Tree->font();
    fixed.setFamily(QStringLiteral("monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    Tree->setFont(fixed);
    layout->addWidget(Tree, 1);
    setWidget(body);

    m_poll = new QTimer(this);
    m_poll->setInterval(40);
    connect(m_poll, &QTimer::timeout, this, &TFindResultsPanel::poll);
    connect(StopButton, &QPushButton::clicked, this, &TFindResultsPanel::Stop);
    connect(ReplaceButton, &QPushButton::clicked, this, [this] { ApplyReplacements(); });
    connect(Tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item, int) { OpenResult(item); });
    connect(Tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        if (item->data(0, kMatchRole).isValid())
            ReplaceButton->setEnabled(true);
    });
    ApplyLanguage();
}

TFindResultsPanel::~TFindResultsPanel()
{
    // The worker notices at its next line and ends by itself; it holds its
    // own share of the state.
    if (m_run)
        m_run->cancel = true;
}

void TFindResultsPanel::ApplyLanguage()
{
    setWindowTitle(defaultText(kPanelTitle));
    StopButton->setText(defaultText(kStopText));
    ReplaceButton->setText(defaultText(kReplaceCheckedText));
}

bool TFindResultsPanel::IsRunning() const { return m_run && m_poll->isActive(); }

void TFindResultsPanel::Start(const TFindInFilesRequest& request, std::vector<TRunSource> sources)
{
    if (m_run)
        m_run->cancel = true; // the old worker ends by itself; its results are not taken
    Tree->clear();
    m_files.clear();
    m_fileDocuments.clear();
    m_total = 0;
    m_stopped = false;
    m_error.clear();
    m_request = request;
    ReplaceButton->setVisible(request.replace);
    ReplaceButton->setEnabled(false);

    std::vector<TSearchSource> list;
    list.reserve(sources.size());
    for (TRunSource& s : sources)
        list.push_back(std::move(s.source));
    m_pendingSources = std::move(sources);

    auto run = std::make_shared<TRunState>();
    m_run = run;
    StopButton->setEnabled(true);
    updateSummary();
    m_poll->start();
    std::thread([run, request, list = std::move(list)] {
        std::string error;
        const bool complete = FindInSources(
            list, request,
            [&run](TFileHits&& hits) {
                const std::lock_guard<std::mutex> lock(run->mutex);
                run->pending.push_back(std::move(hits));
            },
            &run->cancel, &error);
        const std::lock_guard<std::mutex> lock(run->mutex);
        run->complete = complete;
        run->error = std::move(error);
        run->done = true;
    }).detach();
}

void TFindResultsPanel::Stop()
{
    if (!m_run || !m_poll->isActive())
        return;
    m_run->cancel = true;
    m_stopped = true;
    StopButton->setEnabled(false);
    // What the worker found up to now is still taken; the run ends at the next poll.
}

void TFindResultsPanel::poll()
{
    if (!m_run)
        return;
    std::vector<TFileHits> arrived;
    bool done = false;
    {
        const std::lock_guard<std::mutex> lock(m_run->mutex);
        int rows = 0;
        size_t taken = 0;
        while (taken < m_run->pending.size() && rows < kRowsPerPoll) {
            rows += m_run->pending[taken].MatchCount() + 1;
            ++taken;
        }
        arrived.assign(std::make_move_iterator(m_run->pending.begin()),
                       std::make_move_iterator(m_run->pending.begin() + static_cast<std::ptrdiff_t>(taken)));
        m_run->pending.erase(m_run->pending.begin(), m_run->pending.begin() + static_cast<std::ptrdiff_t>(taken));
        done = m_run->done && m_run->pending.empty();
        if (done)
            m_error = m_run->error;
        if (m_run->done && !m_run->complete)
            m_stopped = true;
    }
    for (TFileHits& hits : arrived)
        addFile(std::move(hits));
    if (done) {
        m_poll->stop();
        StopButton->setEnabled(false);
        ReplaceButton->setEnabled(m_request.replace && m_total > 0);
    }
    updateSummary();
    if (done)
        emit finished();
}

void TFindResultsPanel::addFile(TFileHits&& hits)
{
    const int fileIndex = static_cast<int>(m_files.size());
    std::weak_ptr<IDocument> document;
    for (const TRunSource& s : m_pendingSources)
        if (s.source.isDocument && s.source.title == hits.title && s.source.path == hits.path)
            document = s.document;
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
        fileItem->setFlags(fileItem->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
        fileItem->setCheckState(0, Qt::Checked);
    }
    for (int li = 0; li < static_cast<int>(hits.lines.size()); ++li) {
        const TFoundLine& line = hits.lines[static_cast<size_t>(li)];
        for (int mi = 0; mi < static_cast<int>(line.matches.size()); ++mi) {
            const TFoundMatch& match = line.matches[static_cast<size_t>(mi)];
            const std::string_view text(line.text);
            const QString before = QString::fromUtf8(text.substr(0, static_cast<size_t>(match.column)));
            const QString found = QString::fromUtf8(text.substr(static_cast<size_t>(match.column),
                                                                 static_cast<size_t>(match.length)));
            const QString after = QString::fromUtf8(text.substr(static_cast<size_t>(match.column + match.length)));
            // A long line is shown around its match.
            const QString shownBefore = before.size() > kContextBefore
                                            ? QStringLiteral("…") + before.right(kContextBefore)
                                            : before;
            const QString shownAfter = after.left(std::max(0, kShownLength - static_cast<int>(shownBefore.size() + found.size())));
            const QString prefix = QStringLiteral("%1: ").arg(line.line + 1, 6);
            QString shown = prefix + shownBefore + found + shownAfter;
            shown.replace(QLatin1Char('\t'), QLatin1Char(' '));
            auto* item = new QTreeWidgetItem(fileItem);
            item->setData(0, kFileRole, fileIndex);
            item->setData(0, kLineRole, li);
            item->setData(0, kMatchRole, mi);
            item->setData(0, kShownRole, shown);
            item->setData(0, kMarkStartRole, static_cast<int>(prefix.size() + shownBefore.size()));
            item->setData(0, kMarkLengthRole, static_cast<int>(found.size()));
            item->setText(0, shown);
            if (m_request.replace) {
                item->setData(0, kReplacementRole, qs(match.replacement));
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(0, match.checked ? Qt::Checked : Qt::Unchecked);
            }
        }
    }
    if (Tree->topLevelItemCount() <= 20)
        fileItem->setExpanded(true);
    m_total += count;
    m_files.push_back(std::move(hits));
    m_fileDocuments.push_back(document);
}

void TFindResultsPanel::updateSummary()
{
    const QString matches = QString::number(m_total);
    int files = 0;
    for (const TFileHits& f : m_files)
        files += f.lines.empty() ? 0 : 1;
    QString summary;
    if (!m_error.empty())
        summary = fillIn(QString::fromStdString(LangText(533)).isEmpty()
                             ? QStringLiteral("The regular expression cannot be used: %s")
                             : QString::fromStdString(LangText(533)),
                         {qs(m_error)});
    else if (IsRunning())
        summary = fillIn(defaultText(kSearchingText), {matches, QString::number(files)});
    else if (m_stopped)
        summary = fillIn(defaultText(kStoppedText), {matches, QString::number(files)});
    else
        summary = fillIn(defaultText(kFoundText), {matches, QString::number(files)});
    if (Summary->text() != summary)
        Summary->setText(summary);
}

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

QString TFindResultsPanel::ApplyReplacements()
{
    if (!m_request.replace || IsRunning())
        return {};
    syncChecks();
    int replaced = 0;
    int files = 0;
    QStringList problems;
    for (size_t i = 0; i < m_files.size(); ++i) {
        const TFileHits& hits = m_files[i];
        if (!hits.error.empty() || hits.CheckedCount() == 0)
            continue;
        std::shared_ptr<IDocument> doc = m_fileDocuments[i].lock();
        if (!doc || !doc->HasWindow())
            doc = documentOfPath(hits.path);
        TEditor* editor = editorOf(doc);
        if (editor && editor->Window) {
            TSynEditControl* control = editor->Window->SynEditor;
            if (control->isReadOnly()) {
                problems << fillIn(defaultText(kReadOnlyFileText), {qs(hits.title)});
                continue;
            }
            if (!FoundLinesStillMatch(control->textView(), hits)) {
                problems << fillIn(defaultText(kChangedText), {qs(hits.title)});
                continue;
            }
            const std::vector<TTextEdit> edits = CheckedEdits(hits);
            // One undo step per document.
            control->beginUndoAction();
            if (edits.size() <= 2000) {
                for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
                    control->SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, static_cast<unsigned long>(it->offset),
                                           static_cast<long>(it->offset + it->length));
                    control->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, static_cast<unsigned long>(it->text.size()),
                                           it->text.data());
                }
            } else {
                // Many changes go in as one replacement of the stretch they span.
                const size_t from = edits.front().offset;
                const size_t to = edits.back().offset + edits.back().length;
                std::vector<TTextEdit> shifted = edits;
                for (TTextEdit& e : shifted)
                    e.offset -= from;
                const std::string changed = ApplyEdits(control->textView().substr(from, to - from), shifted);
                control->SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, static_cast<unsigned long>(from),
                                       static_cast<long>(to));
                control->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, static_cast<unsigned long>(changed.size()),
                                       changed.data());
            }
            control->endUndoAction();
            replaced += static_cast<int>(edits.size());
            ++files;
            continue;
        }
        const TFileReplaceResult result = ReplaceInFile(hits);
        if (result.encodeProblem != TEncodeProblem::None) {
            problems << fillIn(defaultText(result.encodeProblem == TEncodeProblem::Unencodable ? kUnencodableText
                                                                                                : kReadsAsUtf8Text),
                               {qs(hits.title)});
            continue;
        }
        if (!result.error.empty()) {
            problems << qs(result.error);
            continue;
        }
        replaced += result.replaced;
        ++files;
    }
    QString summary = fillIn(defaultText(kReplacedText), {QString::number(replaced), QString::number(files)});
    if (!problems.isEmpty())
        summary += QStringLiteral("\n\n") + defaultText(kNotReplacedText) + QLatin1Char('\n') + problems.join(QLatin1Char('\n'));
    // The results describe the text before the changes: they go.
    Tree->clear();
    m_files.clear();
    m_fileDocuments.clear();
    m_total = 0;
    ReplaceButton->setEnabled(false);
    Summary->setText(summary.section(QLatin1Char('\n'), 0, 0));
    UserPrompts().information(QApplication::applicationDisplayName(), summary);
    return summary;
}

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

TEditorForm* ShowFileMatch(const std::string& path, const std::weak_ptr<IDocument>& document, int line,
                           int column, int length)
{
    std::shared_ptr<IDocument> doc = document.lock();
    if (!doc || !doc->HasWindow())
        doc = documentOfPath(path);
    if (!doc && !path.empty() && MainForm) {
        MainForm->OpenDocumentFile(qs(path));
        doc = documentOfPath(path);
    }
    TEditor* editor = editorOf(doc);
    if (!editor || !editor->Window)
        return nullptr;
    doc->Activate();
    TSynEditControl* control = editor->Window->SynEditor;
    const int lines = std::max(1, control->lineCount());
    const int l = std::clamp(line, 0, lines - 1);
    const long start = control->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(l));
    const long end = control->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(l));
    const long from = std::min(end, start + std::max(0, column));
    const long to = std::min(end, from + std::max(0, length));
    control->selectBytes(static_cast<size_t>(from), static_cast<size_t>(to));
    return editor->Window;
}

// ============================================================== commands

TFindInFiles::TFindInFiles(QMainWindow* window, QMenu* menu) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("FindInFiles"));
    actFindInFiles = new QAction(window);
    actFindInFiles->setObjectName(QStringLiteral("actFindInFiles"));
    actFindInFiles->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    actReplaceInFiles = new QAction(window);
    actReplaceInFiles->setObjectName(QStringLiteral("actReplaceInFiles"));
    actReplaceInFiles->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H));
    window->addAction(actFindInFiles);
    window->addAction(actReplaceInFiles);
    if (menu) {
        menu->addSeparator();
        menu->addAction(actFindInFiles);
        menu->addAction(actReplaceInFiles);
    }
    connect(actFindInFiles, &QAction::triggered, this, [this] { Execute(false); });
    connect(actReplaceInFiles, &QAction::triggered, this, [this] { Execute(true); });

    Panel = new TFindResultsPanel(window);
    window->addDockWidget(Qt::BottomDockWidgetArea, Panel);
    Panel->hide();

    MatchStatus = new QLabel(window->statusBar());
    MatchStatus->setObjectName(QStringLiteral("MatchStatus"));
    window->statusBar()->addPermanentWidget(MatchStatus);
    EditorServices().ShowSearchStatus = [label = QPointer<QLabel>(MatchStatus)](const QString& status) {
        if (label && label->text() != status)
            label->setText(status);
    };
    ApplyLanguage();
}

void TFindInFiles::ApplyLanguage()
{
    const std::pair<QAction*, int> rows[] = {{actFindInFiles, kFindInFilesText}, {actReplaceInFiles, kReplaceInFilesText}};
    for (const auto& [action, number] : rows) {
        const QString caption = defaultText(number);
        action->setText(caption);
        const std::string hint = LangText(number + 1);
        SetHint(action, caption + QLatin1Char('|') + qs(hint));
    }
    Panel->ApplyLanguage();
    // Save All: its caption and hint from the language file, its design
    // caption when the file lacks them.
    if (CommandsDataModule) {
        const QString caption = text(1504, "Sa&ve All");
        CommandsDataModule->actSaveAll->setText(caption);
        SetHint(CommandsDataModule->actSaveAll, caption + QLatin1Char('|') + qs(LangText(1505)));
    }
}

void TFindInFiles::Execute(bool replace)
{
    QString selected;
    if (const std::shared_ptr<IDocument> doc = ActiveDocument)
        if (TEditor* editor = editorOf(doc); editor && editor->Window) {
            const auto [from, to] = editor->Window->SynEditor->selectionBytes();
            const std::string_view text = editor->Window->SynEditor->textView();
            if (to > from && to <= text.size()) {
                const std::string_view sel = text.substr(from, to - from);
                if (sel.find_first_of("\r\n") == std::string_view::npos)
                    selected = QString::fromUtf8(sel);
            }
        }
    TFindInFilesDialog dialog(replace, m_window);
    dialog.LoadSettings(selected);
    if (UserPrompts().execDialog(dialog) != QDialog::Accepted)
        return;
    dialog.StoreSettings();
    const TFindInFilesRequest request = dialog.Request();
    if (request.searchText.empty())
        return;
    std::vector<TRunSource> sources = GatherRunSources();
    if (sources.empty()) {
        UserPrompts().information(QApplication::applicationDisplayName(), defaultText(kNothingToSearchText));
        return;
    }
    Panel->show();
    Panel->raise();
    Panel->Start(request, std::move(sources));
}
