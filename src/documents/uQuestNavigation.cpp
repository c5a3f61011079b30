/*
 * The quest editing aids of one editor form: a Problems tab with squiggles in the text, jumps to
 * definitions, references and problems, renaming a location across the open documents, going to a
 * line, and completion of location names and keywords. TQuestNavigator follows the document's
 * quest lines and the workspace: each edit restarts a single-shot timer, and when it fires the
 * quest is synced, the problems are shown again and the outline is rescanned. TProblemsPage is a
 * list view over TRows, which holds the one copy of the rows on show: the quest's diagnostics for
 * this file first (m_shownCount of them), then the play problems. Most commands call UpdateNow
 * first, so line and byte positions are read against an index that matches the text.
 */
#include "documents/uQuestNavigation.h"

#include "core/uAsk.h"
#include "core/uCodePage.h"
#include "core/uSameFile.h"
#include "core/untLang.h"
#include "core/uUtils.h"
#include "documents/frmEditor.h"
#include "documents/uDocumentQuest.h"
#include "documents/uEditorReplace.h"
#include "documents/uEditorText.h"
#include "documents/uSynEditControl.h"
#include "quest/uOutline.h"
#include "quest/uTextCase.h"

#include <QAbstractListModel>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Interface texts of the quest index.
enum : int {
    // Numbers of the texts in the language file; defaultText gives the fallback for each, and a %s
    // in a text is filled by text(number, arg).
    kTextProblems = 1300,
    kTextMissing = 1301,
    kTextDuplicate = 1302,
    kTextUnreferenced = 1303,
    kTextDynamic = 1304,
    kTextNoTarget = 1305,
    kTextNoLocationHere = 1306,
    kTextReferencesTitle = 1307,
    kTextNoReferences = 1308,
    kTextRenameTitle = 1309,
    kTextRenameLabel = 1310,
    kTextNameExists = 1311,
    kTextNameEmpty = 1312,
    kTextNameBad = 1313,
    kTextGoToLineTitle = 1314,
    kTextGoToLineLabel = 1315,
    kTextNoProblems = 1316,
    kTextCannotOpen = 1317,
    kTextMissingInclude = 1318,
    kTextRenameChangesReading = 1319,
    kTextRenameMenuPrefix = 1320,
    kTextEmptyProblems = 3200,
};

// Shown until a language file gives the texts.
QString defaultText(int number)
{
    // A number with no case here gives an empty string.
    switch (number) {
    case kTextProblems: return QStringLiteral("Problems");
    case kTextMissing: return QStringLiteral("There is no location \"%s\"");
    case kTextDuplicate: return QStringLiteral("The location \"%s\" is already defined above");
    case kTextUnreferenced: return QStringLiteral("No goto, proc or btn leads to the location \"%s\"");
    case kTextDynamic: return QStringLiteral("The target is computed while the quest runs");
    case kTextNoTarget: return QStringLiteral("No location name at the caret");
    case kTextNoLocationHere: return QStringLiteral("There is no location \"%s\"");
    case kTextReferencesTitle: return QStringLiteral("References to \"%s\"");
    case kTextNoReferences: return QStringLiteral("Nothing leads to the location \"%s\"");
    case kTextRenameTitle: return QStringLiteral("Rename Location");
    case kTextRenameLabel: return QStringLiteral("New name of the location \"%s\":");
    case kTextNameExists: return QStringLiteral("A location named \"%s\" already exists.");
    case kTextNameEmpty: return QStringLiteral("The name of a location cannot be empty.");
    case kTextNameBad: return QStringLiteral("A location name cannot hold \";\", \"&\", \",\", \"#\" or the word then or else.");
    case kTextGoToLineTitle: return QStringLiteral("Go to Line");
    case kTextGoToLineLabel: return QStringLiteral("Line number (1 to %s):");
    case kTextNoProblems: return QStringLiteral("No problems in this document");
    case kTextCannotOpen: return QStringLiteral("Cannot open \"%s\"");
    case kTextMissingInclude: return QStringLiteral("The included file \"%s\" is missing");
    case kTextRenameChangesReading:
        return QStringLiteral("The new name would change how the text around a reference reads: it would run into "
                              "the word after it, read as statements in a button, or break a link.");
    case kTextRenameMenuPrefix:
        return QStringLiteral("A menu link names this location through the prefix \"%s\": the new name must begin with it.");
    case kTextEmptyProblems: return QStringLiteral("No problems");
    }
    return {};
}

// The default is passed to LangTextOr as the fallback for a number the language file does not
// give.
QString text(int number) { return QString::fromStdString(LangTextOr(number, defaultText(number).toStdString())); }

QString text(int number, const QString& arg)
{
    // The text is looked up before formatting, so a translated text keeps its own place for the
    // %s.
    return QString::fromStdString(FormatText(text(number).toStdString(), arg.toStdString()));
}

// Uses the view's size instead of looking for a terminating null, so a view into the middle of a
// larger buffer converts correctly.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

long positionOfLine(TSynEditControl* e, int line)
{
    // Byte position where the 0-based line starts; callers add a byte offset within the line to
    // get a document position.
    return e->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
}

// Shows `dialog` as a question: the label, the field, OK and Cancel. True on OK.
bool askFor(QDialog& dialog, const QString& title, const QString& label, QWidget* field)
{
    dialog.setWindowTitle(title);
    // The layout, label, field and buttons are all parented to the dialog, so they are deleted
    // with it.
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(label, &dialog));
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Runs through UserPrompts().execDialog rather than exec; only OK counts as an answer.
    return UserPrompts().execDialog(dialog) == QDialog::Accepted;
}

// The rename question: OK with a name the quest refuses keeps the dialog
// open, says why under the field and selects the name for another try.
class TRenameDialog final : public QDialog {
public:
    // `refusal`: why a name cannot be taken, empty when it can.
    TRenameDialog(QWidget* parent, const QString& title, const QString& label, const QString& name,
                  std::function<QString(const QString&)> refusal)
        : QDialog(parent), m_refusal(std::move(refusal))
    {
        setObjectName(QStringLiteral("RenameLocation"));
        setWindowTitle(title);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(label, this));
        m_edit = new QLineEdit(name, this);
        // The whole old name starts selected, so typing replaces it.
        m_edit->selectAll();
        layout->addWidget(m_edit);
        m_why = new QLabel(this);
        m_why->setObjectName(QStringLiteral("RenameRefusal"));
        m_why->setWordWrap(true);
        QPalette palette = m_why->palette();
        palette.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x20));
        m_why->setPalette(palette);
        // The reason label stays hidden, taking no room in the layout, until a name is refused.
        m_why->hide();
        layout->addWidget(m_why);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
        // Editing the name takes the old reason away.
        connect(m_edit, &QLineEdit::textEdited, m_why, &QLabel::hide);
    }

    QString name() const { return m_edit->text(); }

    // OK comes here instead of closing at once: with no refusal function, or when it returns an
    // empty string, the dialog closes as accepted; otherwise the reason shows under the field and
    // the dialog stays open.
    void accept() override
    {
        const QString why = m_refusal ? m_refusal(m_edit->text()) : QString();
        if (why.isEmpty()) {
            QDialog::accept();
            return;
        }
        m_why->setText(why);
        m_why->show();
        // Selecting the name again lets the next try overwrite it, and focus goes back to the
        // field.
        m_edit->selectAll();
        m_edit->setFocus();
    }

private:
    QLineEdit* m_edit;
    QLabel* m_why;
    std::function<QString(const QString&)> m_refusal;
};

} // namespace

// ================================================================ TProblemsPage

class TProblemsPage::TRows final : public QAbstractListModel {
public:
    explicit TRows(QObject* parent) : QAbstractListModel(parent) {}

    // Swaps the new rows in and hands back the previous vector, so the caller can reuse its memory
    // for the next set; the model reset makes every view fetch all rows again.
    std::vector<TQuestDiagnostic> set(std::vector<TQuestDiagnostic> problems,
                                      std::function<QString(size_t, const TQuestDiagnostic&)> message)
    {
        beginResetModel();
        std::swap(Problems, problems);
        m_message = std::move(message);
        endResetModel();
        return problems;
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // A flat list: only the invalid root index has children.
        return parent.isValid() ? 0 : static_cast<int>(Problems.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Rows past the end get no data, so a stale index from a view yields nothing.
        if (!index.isValid() || index.row() >= static_cast<int>(Problems.size()))
            return {};
        const TQuestDiagnostic& d = Problems[static_cast<size_t>(index.row())];
        switch (role) {
        case Qt::DisplayRole:
            return QStringLiteral("%1:%2  %3").arg(d.Line + 1).arg(d.Column).arg(messageOf(index.row(), d));
        // Rich text wraps in a tool tip: a long message shows whole.
        case Qt::ToolTipRole: return QStringLiteral("<p>%1</p>").arg(messageOf(index.row(), d).toHtmlEscaped());
        case Qt::DecorationRole: {
            // The icon is picked by the severity's numeric value: the first icon for 0, the second
            // for 1, the third for 2.
            const QStyle::StandardPixmap icons[] = {QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxWarning,
                                                    QStyle::SP_MessageBoxInformation};
            return QApplication::style()->standardIcon(icons[static_cast<int>(d.Severity)]);
        }
        default: return {};
        }
    }

    // Read directly by the page and the navigator; in this code it is replaced only through set.
    std::vector<TQuestDiagnostic> Problems;

private:
    QString messageOf(int row, const TQuestDiagnostic& d) const
    {
        // The row number is passed along so the message function can tell quest rows from play
        // rows.
        return m_message ? m_message(static_cast<size_t>(row), d) : QString();
    }
    std::function<QString(size_t, const TQuestDiagnostic&)> m_message;
};

TProblemsPage::TProblemsPage(QWidget* parent) : QListView(parent), m_rows(new TRows(this))
{
    setObjectName(QStringLiteral("ProblemsBox"));
    // All rows share one height, so the view does not measure each row of a long list.
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setModel(m_rows);
    // Enter activates; a double click does too, whatever the style says of activation.
    const auto activate = [this](const QModelIndex& index) {
        // The row is checked against the current rows before use, as the index may be out of date.
        const int i = index.row();
        if (index.isValid() && i < static_cast<int>(m_rows->Problems.size()))
            emit problemActivated(m_rows->Problems[static_cast<size_t>(i)].Line,
                                  m_rows->Problems[static_cast<size_t>(i)].Byte);
    };
    connect(this, &QListView::activated, this, activate);
    connect(this, &QListView::doubleClicked, this, activate);
}

std::vector<TQuestDiagnostic> TProblemsPage::setProblems(std::vector<TQuestDiagnostic> problems,
                                                         std::function<QString(size_t row, const TQuestDiagnostic&)> message)
{
    return m_rows->set(std::move(problems), std::move(message));
}

const std::vector<TQuestDiagnostic>& TProblemsPage::problems() const { return m_rows->Problems; }

int TProblemsPage::count() const { return m_rows->rowCount(); }

void TProblemsPage::setEmptyText(const QString& text)
{
    m_emptyText = text;
    // Repaints at once, so a new text shows while the list is empty.
    viewport()->update();
}

void TProblemsPage::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    // The hint is drawn over the normal painting only when the list has no rows and a text is set,
    // inset by 4 pixels on each side.
    if (count() > 0 || m_emptyText.isEmpty())
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(viewport()->rect().adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap, m_emptyText);
}

// Takes a 0-based row of the model.
void TProblemsPage::setCurrentRow(int row) { setCurrentIndex(m_rows->index(row)); }

// ============================================================= TQuestNavigator

TQuestNavigator::TQuestNavigator(TEditorForm& form)
    : QObject(&form), m_form(form), m_editor(form.SynEditor), m_problems(new TProblemsPage(&form)),
      m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("QuestNavigator"));
    m_form.PageControl1->addTab(m_problems, m_form.style()->standardIcon(QStyle::SP_MessageBoxWarning),
                                text(kTextProblems));
    m_problems->setEmptyText(text(kTextEmptyProblems));
    // After the jump the focus goes back to the editor, so typing continues at the problem.
    connect(m_problems, &TProblemsPage::problemActivated, this, [this](int line, int byte) {
        JumpTo(line, byte);
        m_editor->setFocus();
    });

    // Single shot and restarted by every edit, so flush runs once kPauseMs after the last edit,
    // not once per keystroke.
    m_timer->setSingleShot(true);
    m_timer->setInterval(kPauseMs);
    connect(m_timer, &QTimer::timeout, this, &TQuestNavigator::flush);

    // Uses the quest of the editor services when there is one, else a private quest owned by this
    // navigator.
    m_quest = EditorServices().Quest ? EditorServices().Quest : new TDocumentQuest(this);
    m_lines = m_quest->LinesOf(m_editor);
    connect(m_lines, &TEditorQuestLines::edited, m_timer, qOverload<>(&QTimer::start));
    // The handle returned by Listen is given back to Unlisten in the destructor. Storing the
    // generation as shown makes the next showProblems skip it without comparing rows.
    m_listener = m_quest->Workspace().Listen([this](const TQuestWorkspaceChange& change) {
        // Typing that changed no name, link or include and moved no line leaves the problems as they are.
        if (!change.Files && change.Removed == change.Added && Index().Revision() == m_shownRevision)
            m_shownGeneration = m_quest->Workspace().Generation();
        else if (SelfFile() >= 0)
            showProblems();
    });
    connect(m_editor, &QsciScintillaBase::SCN_CHARADDED, this, &TQuestNavigator::onCharAdded);
    // The chosen entry is passed on as UTF-8 bytes, the unit in which the editor's positions
    // count.
    connect(m_editor, &QsciScintilla::userListActivated, this, [this](int id, const QString& s) {
        const QByteArray utf8 = s.toUtf8();
        onListSelection(utf8.constData(), id);
    });
    // The viewport gets the mouse and tool tip events, so the filter is put on it rather than on
    // the editor.
    m_editor->viewport()->installEventFilter(this);

    // The squiggles: red for errors, orange for warnings, grey dots for notes.
    using Sci = QsciScintillaBase;
    // Colours are given in Scintilla's blue-green-red byte order.
    const struct {
        int indicator, style, bgr;
    } looks[] = {{kErrorIndicator, Sci::INDIC_SQUIGGLE, 0x0000E0},
                 {kWarningIndicator, Sci::INDIC_SQUIGGLE, 0x0090FF},
                 {kNoteIndicator, Sci::INDIC_DOTS, 0x808080}};
    for (const auto& l : looks) {
        m_editor->SendScintilla(Sci::SCI_INDICSETSTYLE, l.indicator, l.style);
        m_editor->SendScintilla(Sci::SCI_INDICSETFORE, l.indicator, l.bgr);
        // Draws each indicator under the text, so the squiggle does not cover the letters.
        m_editor->SendScintilla(Sci::SCI_INDICSETUNDER, l.indicator, 1);
    }

    // Each shortcut belongs to the form with WidgetWithChildrenShortcut, so it fires only while
    // focus is inside this form; with several editors open each handles its own keys.
    const auto addCommand = [this](QKeySequence keys, void (TQuestNavigator::*fn)()) {
        auto* a = new QAction(&m_form);
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        m_form.addAction(a);
        connect(a, &QAction::triggered, this, fn);
        m_actions.append(a);
    };
    addCommand(QKeySequence(Qt::Key_F12), &TQuestNavigator::GoToDefinition);
    addCommand(QKeySequence(Qt::SHIFT | Qt::Key_F12), &TQuestNavigator::FindReferences);
    addCommand(QKeySequence(Qt::Key_F2), &TQuestNavigator::RenameLocation);
    addCommand(QKeySequence(Qt::CTRL | Qt::Key_Space), &TQuestNavigator::Complete);
    addCommand(QKeySequence(Qt::CTRL | Qt::Key_G), &TQuestNavigator::GoToLine);
    addCommand(QKeySequence(Qt::Key_F8), &TQuestNavigator::NextProblem);
    addCommand(QKeySequence(Qt::SHIFT | Qt::Key_F8), &TQuestNavigator::PreviousProblem);

}

TQuestNavigator::~TQuestNavigator()
{
    // Detaches from the editor and from the workspace, so neither calls back into the navigator
    // while it is destroyed.
    m_editor->viewport()->removeEventFilter(this);
    m_editor->disconnect(this);
    if (m_quest)
        m_quest->Workspace().Unlisten(m_listener);
    delete m_references;
}

void TQuestNavigator::ApplyLanguage()
{
    m_problems->setEmptyText(text(kTextEmptyProblems));
    showProblemCount();
    // The messages are texted when the rows are built, so a language change forces a rebuild.
    m_retext = true; // the messages are re-texted with the next update
    // ~0u is taken as matching no generation, so the next showProblems goes past its first early
    // return.
    m_shownGeneration = ~0u;
    if (SelfFile() >= 0)
        showProblems();
}

// ---- following the edits ----

bool TQuestNavigator::large() const { return m_editor->lineCount() > kLiveLineLimit; }

const TQuestIndex& TQuestNavigator::Index() const { return m_quest->Workspace().Index(); }

// Negative when this document's lines are not a file of the workspace, which then holds another
// quest.
int TQuestNavigator::SelfFile() const { return m_quest->Workspace().FileOf(m_lines); }

TDocumentQuest& TQuestNavigator::Quest() const { return *m_quest; }

// After the pause the index, the problems and the side lists follow the
// edits, at every size of the text.
void TQuestNavigator::flush()
{
    // The outline is rescanned after the quest, on the same pause.
    UpdateNow();
    m_form.RescanOutline();
}

void TQuestNavigator::UpdateNow()
{
    // Stopping the timer keeps a pending flush from repeating work done here.
    m_timer->stop();
    m_quest->Sync(m_form.Document);
    showProblems();
    emit indexUpdated();
}

// Null when the file is not open in an editor form.
TQuestNavigator* TQuestNavigator::navigatorOf(int file) const
{
    TEditorForm* form = m_quest->FormOf(file);
    return form ? form->Navigator : nullptr;
}

QString TQuestNavigator::filePath(int file) const { return QuestPathName(m_quest->Workspace().FilePath(file)); }

// ---- problems ----

std::vector<TQuestDiagnostic> TQuestNavigator::Problems() const
{
    // Outside the workspace, the quest rows last shown are returned; the play rows are left out
    // either way.
    const int self = SelfFile();
    if (self < 0) {
        const auto last = shown(); // another quest is the workspace's: the last ones seen
        return std::vector<TQuestDiagnostic>(last.begin(), last.end());
    }
    std::vector<TQuestDiagnostic> mine;
    for (const TQuestDiagnostic& d : Index().Diagnostics())
        if (d.File == self)
            mine.push_back(d);
    return mine;
}

QString TQuestNavigator::ProblemMessage(const TQuestDiagnostic& d) const
{
    // A code with no text of its own gives the bare name.
    const QString name = QString::fromStdString(d.Name);
    switch (d.Code) {
    case TQuestDiagCode::MissingLocation: return text(kTextMissing, name);
    case TQuestDiagCode::DuplicateLocation: return text(kTextDuplicate, name);
    case TQuestDiagCode::UnreferencedLocation: return text(kTextUnreferenced, name);
    case TQuestDiagCode::MissingInclude: return text(kTextMissingInclude, name);
    }
    return name;
}

void TQuestNavigator::showProblems()
{
    // Nothing to do when this document is not in the workspace, or when this generation is already
    // shown and the play problems are unchanged.
    if (SelfFile() < 0 || (m_quest->Workspace().Generation() == m_shownGeneration && !m_playChanged))
        return;
    m_shownGeneration = m_quest->Workspace().Generation();
    // The revision is kept for the listener, which compares it to tell a plain typing change.
    m_shownRevision = Index().Revision();
    // Most pauses leave the problems as they were: compared in place, not copied.
    const int self = SelfFile();
    const auto last = shown();
    // same counts the leading quest rows equal to those shown; the loop stops at the first
    // difference or at a row beyond the shown ones.
    size_t same = 0;
    bool differ = false;
    for (const TQuestDiagnostic& d : Index().Diagnostics()) {
        if (d.File != self)
            continue;
        if (same == last.size() || !(d == last[same])) {
            differ = true;
            break;
        }
        ++same;
    }
    // The page is left alone when the quest rows equal the shown ones in number and order, no play
    // or language change is pending, and the page holds exactly the shown rows plus the play rows.
    if (!differ && same == last.size() && !m_playChanged && !m_retext
        && m_problems->count() == static_cast<int>(last.size() + m_playProblems.size()))
        return;
    // Made in the room the page's rows had before (no fresh memory on each pause).
    std::vector<TQuestDiagnostic>& mine = m_spare;
    mine.clear();
    const auto& all = Index().Diagnostics();
    mine.reserve(all.size() + m_playProblems.size()); // room not filled is never touched
    for (const TQuestDiagnostic& d : all)
        if (d.File == self)
            mine.push_back(d);
    m_playChanged = false;
    m_retext = false;
    using Sci = QsciScintillaBase;
    const long length = m_editor->SendScintilla(Sci::SCI_GETLENGTH);
    // Texts over kLiveLineLimit lines get no squiggles, but the old ones are still cleared.
    const bool squiggles = !large();
    for (int indicator : {kErrorIndicator, kWarningIndicator, kNoteIndicator}) {
        m_editor->SendScintilla(Sci::SCI_SETINDICATORCURRENT, indicator);
        // Every indicator is cleared over the whole text before the current problems are filled
        // in.
        m_editor->SendScintilla(Sci::SCI_INDICATORCLEARRANGE, 0UL, length);
    }
    for (const TQuestDiagnostic& d : mine) {
        if (!squiggles)
            break;
        const int indicator = d.Severity == TQuestSeverity::Error     ? kErrorIndicator
                              : d.Severity == TQuestSeverity::Warning ? kWarningIndicator
                                                                      : kNoteIndicator;
        m_editor->SendScintilla(Sci::SCI_SETINDICATORCURRENT, indicator);
        const long start = positionOfLine(m_editor, d.Line) + d.Byte;
        m_editor->SendScintilla(Sci::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(start),
                                static_cast<long>(std::max(d.Bytes, 1)));
    }
    // The page keeps the one copy: the quest's problems, then the play's.
    const size_t own = mine.size();
    mine.insert(mine.end(), m_playProblems.begin(), m_playProblems.end());
    // The function captures the quest row count and a copy of the play messages, so the rows keep
    // their texts even when SetPlayProblems replaces the vectors later; the vector handed back
    // becomes the spare for the next build.
    m_spare = m_problems->setProblems(std::move(mine), [this, own, play = m_playMessages](size_t row, const TQuestDiagnostic& d) {
        return row < own ? ProblemMessage(d) : row - own < play.size() ? play[row - own] : QString();
    });
    // Marks how many leading page rows are quest rows; shown() and the early-return check rely on
    // it.
    m_shownCount = own;
    showProblemCount();
}

std::span<const TQuestDiagnostic> TQuestNavigator::shown() const
{
    const std::vector<TQuestDiagnostic>& rows = m_problems->problems();
    // Never longer than the rows the page holds.
    return std::span<const TQuestDiagnostic>(rows.data(), std::min(m_shownCount, rows.size()));
}

void TQuestNavigator::showProblemCount()
{
    const int page = m_form.PageControl1->indexOf(m_problems);
    if (page < 0)
        return;
    const int count = m_problems->count();
    // The count covers play rows too; three rows show as "Problems (3)", and none as the bare
    // title.
    m_form.PageControl1->setTabText(page, count > 0 ? QStringLiteral("%1 (%2)").arg(text(kTextProblems)).arg(count)
                                                    : text(kTextProblems));
}

void TQuestNavigator::SetPlayProblems(std::vector<TQuestDiagnostic> problems, std::vector<QString> messages)
{
    m_playProblems = std::move(problems);
    m_playMessages = std::move(messages);
    // Padded with empty strings or cut, so there is exactly one message per play problem.
    m_playMessages.resize(m_playProblems.size());
    // Forces showProblems past its generation check even when the quest did not change.
    m_playChanged = true;
    showProblems();
}

void TQuestNavigator::NextProblem() { jumpToProblem(true); }

void TQuestNavigator::PreviousProblem() { jumpToProblem(false); }

void TQuestNavigator::jumpToProblem(bool forward)
{
    // Updates first, so the positions compared below match the text.
    UpdateNow();
    const std::span<const TQuestDiagnostic> mine = shown(); // current after the update
    if (mine.empty()) {
        status(text(kTextNoProblems));
        return;
    }
    // The first problem behind the caret (before it, backwards), else round to the other end.
    const long caret = static_cast<long>(m_editor->caretByte());
    // Compares line start plus byte with the caret, strictly: a problem exactly at the caret is
    // passed over. With the caret at 120 and problems at 100, 120 and 150, forward picks 150 and
    // backward 100; with none past, the first or last problem is taken.
    const auto past = [&](const TQuestDiagnostic& d) {
        const long at = positionOfLine(m_editor, d.Line) + d.Byte;
        return forward ? at > caret : at < caret;
    };
    const TQuestDiagnostic* target = forward ? &mine.front() : &mine.back();
    if (forward) {
        if (const auto it = std::find_if(mine.begin(), mine.end(), past); it != mine.end())
            target = &*it;
    } else if (const auto it = std::find_if(mine.rbegin(), mine.rend(), past); it != mine.rend()) {
        target = &*it;
    }
    JumpTo(target->Line, target->Byte);
    // The problem's message goes to the status line as well.
    status(ProblemMessage(*target));
}

// ---- jumps ----

void TQuestNavigator::JumpTo(int line, int byte) { ShowLineNearTop(*m_editor, line, byte); }

// False when the name is unknown or its location lies in another file; the jump is only within
// this document, to the start of the location's line.
bool TQuestNavigator::JumpToLocation(const std::string& name)
{
    UpdateNow();
    const int loc = Index().FindLocation(name);
    if (loc < 0 || Index().Locations()[static_cast<size_t>(loc)].File != SelfFile())
        return false;
    JumpTo(Index().Locations()[static_cast<size_t>(loc)].Line, 0);
    return true;
}

// The location must be a valid index into Index().Locations(). In another file the form is opened
// or activated and the jump goes by name after that form's update, falling back to the stored line
// when the name is not found there.
bool TQuestNavigator::jumpToIndexLocation(int location)
{
    const TQuestLocation& loc = Index().Locations()[static_cast<size_t>(location)];
    if (loc.File == SelfFile()) {
        JumpTo(loc.Line, 0);
        m_editor->setFocus();
        return true;
    }
    TQuestNavigator* other = activateFile(loc.File);
    if (!other)
        return false;
    if (!other->JumpToLocation(loc.Name))
        other->JumpTo(loc.Line, 0);
    other->m_editor->setFocus();
    return true;
}

// The open forms are tried first, then the services are asked to open the path and the forms are
// looked up again; null, with a status message, when neither gives a navigator.
TQuestNavigator* TQuestNavigator::activateFile(int file)
{
    const QString path = filePath(file);
    TQuestNavigator* target = navigatorOf(file);
    if (!target && EditorServices().OpenDocumentFile) {
        EditorServices().OpenDocumentFile(path);
        target = navigatorOf(file);
    }
    if (!target) {
        status(text(kTextCannotOpen, path));
        return nullptr;
    }
    // The found form's document is activated.
    if (target->m_form.Document)
        target->m_form.Document->Activate();
    return target;
}

bool TQuestNavigator::jumpToReference(int file, int line, int byte)
{
    TQuestNavigator* target = file == SelfFile() ? this : activateFile(file);
    if (!target)
        return false;
    target->JumpTo(line, byte);
    target->m_editor->setFocus();
    return true;
}

void TQuestNavigator::status(const QString& message)
{
    // The message is kept even when no status line service is set.
    m_lastMessage = message;
    if (EditorServices().ShowStatusMessage)
        EditorServices().ShowStatusMessage(message);
}

QString TQuestNavigator::fileName(int file) const
{
    const QString path = filePath(file);
    // For a file with no path, the title of this form's document is used.
    return path.isEmpty() ? (m_form.Document ? m_form.Document->GetTitle() : QString()) : QFileInfo(path).fileName();
}

// Returns the location named at the caret: a reference's resolved target, else the location whose
// head is on the caret's line. Dynamic references give -1; an unresolved one gives its negative
// Resolved value; with reportWhy the reason goes to the status line.
int TQuestNavigator::locationAtCaret(bool reportWhy)
{
    UpdateNow();
    using Sci = QsciScintillaBase;
    const long caret = static_cast<long>(m_editor->caretByte());
    const int line = static_cast<int>(m_editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret)));
    // The caret's byte offset within its line, the unit the index uses.
    const int byte = static_cast<int>(caret - positionOfLine(m_editor, line));
    const int r = Index().ReferenceAt(SelfFile(), line, byte);
    if (r >= 0) {
        const TQuestReference& ref = Index().References()[static_cast<size_t>(r)];
        if (ref.Dynamic) {
            if (reportWhy)
                status(text(kTextDynamic));
            return -1;
        }
        if (ref.Resolved < 0 && reportWhy)
            status(text(kTextNoLocationHere, qs(ref.Target)));
        return ref.Resolved;
    }
    const int head = Index().HeadAt(SelfFile(), line);
    if (head >= 0)
        return Index().Heads()[static_cast<size_t>(head)].Location;
    if (reportWhy)
        status(text(kTextNoTarget));
    return -1;
}

// ---- the commands ----

void TQuestNavigator::GoToDefinition()
{
    // Only references count here: on a location's head line with no reference it reports no
    // target.
    UpdateNow();
    using Sci = QsciScintillaBase;
    const long caret = static_cast<long>(m_editor->caretByte());
    const int line = static_cast<int>(m_editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret)));
    const int r = Index().ReferenceAt(SelfFile(), line, static_cast<int>(caret - positionOfLine(m_editor, line)));
    if (r < 0) {
        status(text(kTextNoTarget));
        return;
    }
    const TQuestReference& ref = Index().References()[static_cast<size_t>(r)];
    if (ref.Dynamic) {
        status(text(kTextDynamic));
        return;
    }
    if (ref.Resolved < 0) {
        status(text(kTextNoLocationHere, qs(ref.Target)));
        return;
    }
    jumpToIndexLocation(ref.Resolved);
}

QListWidget* TQuestNavigator::ReferencesList() const
{
    // Null while no references dialog is open.
    return m_references ? m_references->findChild<QListWidget*>() : nullptr;
}

void TQuestNavigator::FindReferences()
{
    const int loc = locationAtCaret(true);
    if (loc < 0)
        return;
    const std::string& name = Index().Locations()[static_cast<size_t>(loc)].Name;
    const std::vector<int> refs = Index().ReferencesTo(loc);
    if (refs.empty()) {
        status(text(kTextNoReferences, qs(name)));
        return;
    }
    // Only one references dialog at a time: the previous one is deleted before the new one is
    // made.
    delete m_references;
    auto* dialog = new QDialog(&m_form);
    m_references = dialog;
    dialog->setObjectName(QStringLiteral("QuestReferences"));
    // The dialog deletes itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(text(kTextReferencesTitle, qs(name)));
    auto* list = new QListWidget(dialog);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(list);

    // The text of each line, from the open document or else the file.
    std::vector<std::vector<std::string>> fileLines(static_cast<size_t>(Index().FileCount()));
    // Each file that is not open is read and split at most once per call, and only when a
    // reference in it is listed.
    std::vector<bool> read(fileLines.size(), false);
    auto lineText = [&](int file, int line) -> QString {
        // An open document's text is used, so unsaved edits show in the list.
        const TQuestNavigator* nav = file == SelfFile() ? this : navigatorOf(file);
        if (nav)
            return qs(TrimView(nav->m_editor->lineView(line)));
        auto& lines = fileLines[static_cast<size_t>(file)];
        if (!read[static_cast<size_t>(file)]) {
            read[static_cast<size_t>(file)] = true;
            std::string bytes;
            // A file that cannot be read leaves its line list empty, so its rows show no text.
            if (ReadFileBytes(m_quest->Workspace().FilePath(file), bytes)) {
                const std::string t = DecodeText(bytes).text;
                for (std::string_view l : SplitLines(t))
                    lines.emplace_back(l);
            }
        }
        // A line beyond the file's end gives an empty text.
        return line < static_cast<int>(lines.size()) ? qs(TrimView(lines[static_cast<size_t>(line)])) : QString();
    };
    for (int r : refs) {
        const TQuestReference& ref = Index().References()[static_cast<size_t>(r)];
        auto* item = new QListWidgetItem(
            QStringLiteral("%1:%2: %3").arg(fileName(ref.File)).arg(ref.Line + 1).arg(lineText(ref.File, ref.Line)), list);
        // File, line and byte ride on the item, so the jump needs no lookup in the index, which
        // may have changed meanwhile.
        item->setData(Qt::UserRole, ref.File);
        item->setData(Qt::UserRole + 1, ref.Line);
        item->setData(Qt::UserRole + 2, ref.Byte);
    }
    list->setCurrentRow(0);
    connect(list, &QListWidget::itemActivated, dialog, [this, dialog](QListWidgetItem* item) {
        const int file = item->data(Qt::UserRole).toInt();
        const int line = item->data(Qt::UserRole + 1).toInt();
        const int byte = item->data(Qt::UserRole + 2).toInt();
        // The item's values are read before the dialog is closed, as closing sets off its
        // deletion.
        dialog->close();
        jumpToReference(file, line, byte);
    });
    dialog->resize(520, 260);
    dialog->show();
    list->setFocus();
}

void TQuestNavigator::RenameLocation()
{
    const int loc = locationAtCaret(true);
    if (loc < 0)
        return;
    const QString oldName = qs(Index().Locations()[static_cast<size_t>(loc)].Name);

    // A refused name keeps the question open with the reason; the answer is
    // planned again after it, as another document may have changed meanwhile.
    TRenameDialog dialog(&m_form, text(kTextRenameTitle), text(kTextRenameLabel, oldName), oldName,
                         [this, &oldName](const QString& name) {
                             UpdateNow();
                             // The location is looked up again by name on each try, as the update
                             // can renumber it.
                             return renameRefusal(Index().FindLocation(oldName.toStdString()), name);
                         });
    if (UserPrompts().execDialog(dialog) != QDialog::Accepted)
        return;
    // Planned again after the dialog, against an index brought up to date, since the refusal
    // checks ran on earlier text.
    UpdateNow();
    const int again = Index().FindLocation(oldName.toStdString());
    const QString newName = dialog.name();
    const TQuestRename plan = PlanQuestRename(Index(), again, newName.toStdString());
    // The location has gone meanwhile: nothing is renamed and nothing is said.
    if (plan.Error == TQuestRenameError::NoLocation)
        return;
    if (plan.Error != TQuestRenameError::None) {
        // Any other refusal is told in a message box, with the same reason as in the dialog.
        UserPrompts().information(text(kTextRenameTitle), renameRefusal(again, newName));
        return;
    }

    // One undo step per document; files of the project that are not open stay as they are.
    std::vector<TQuestNavigator*> changed;
    // Edits are grouped in runs of the same File; each run becomes one ReplaceInEditor call on
    // that file's editor, and a file whose edits are not adjacent gets one call per run.
    size_t i = 0;
    while (i < plan.Edits.size()) {
        const int file = plan.Edits[i].File;
        size_t j = i;
        while (j < plan.Edits.size() && plan.Edits[j].File == file)
            ++j;
        TQuestNavigator* nav = file == SelfFile() ? this : navigatorOf(file);
        if (nav) {
            TSynEditControl* e = nav->m_editor;
            std::vector<TTextEdit> edits;
            edits.reserve(j - i);
            for (size_t k = i; k < j; ++k) {
                const TQuestEdit& edit = plan.Edits[k];
                // All positions of a run are taken before its replace, so they refer to the text
                // the plan was made on.
                edits.push_back({static_cast<size_t>(positionOfLine(e, edit.Line) + edit.Byte),
                                 static_cast<size_t>(edit.Bytes), edit.Text});
            }
            ReplaceInEditor(*e, std::move(edits));
            changed.push_back(nav);
        }
        i = j;
    }
    // Each changed document is updated, then this one, so the index sees the new name everywhere.
    for (TQuestNavigator* nav : changed)
        nav->UpdateNow();
    UpdateNow();
}

QString TQuestNavigator::renameRefusal(int location, const QString& name) const
{
    // Plans the rename only to read its error; None and NoLocation give an empty reason, which the
    // dialog takes as acceptance.
    switch (PlanQuestRename(Index(), location, name.toStdString()).Error) {
    case TQuestRenameError::None:
    case TQuestRenameError::NoLocation: return {};
    case TQuestRenameError::NameExists: return text(kTextNameExists, name.trimmed());
    case TQuestRenameError::EmptyName: return text(kTextNameEmpty);
    case TQuestRenameError::BadName: return text(kTextNameBad);
    case TQuestRenameError::ChangesReading: return text(kTextRenameChangesReading);
    case TQuestRenameError::MenuPrefix: {
        QString prefix;
        // The prefix comes from the first reference to the location that has one.
        for (const TQuestReference& r : Index().References())
            if (r.Resolved == location && r.PrefixBytes > 0) {
                prefix = qs(r.MenuPrefix());
                break;
            }
        return text(kTextRenameMenuPrefix, prefix);
    }
    }
    return {};
}

void TQuestNavigator::GoToLine()
{
    // At least 1, so the spin box range is valid for an empty text.
    const int count = std::max(1, m_editor->lineCount());
    QDialog dialog(&m_form);
    dialog.setObjectName(QStringLiteral("GoToLine"));
    auto* number = new QSpinBox(&dialog);
    number->setRange(1, count);
    // The caret's line, clamped into the range.
    number->setValue(std::clamp(m_editor->caretPos().line, 1, count));
    number->selectAll();
    if (!askFor(dialog, text(kTextGoToLineTitle), text(kTextGoToLineLabel, QString::number(count)), number))
        return;
    // The box counts from 1, JumpTo from 0.
    JumpTo(number->value() - 1, 0);
    m_editor->setFocus();
}

// ---- completion ----

void TQuestNavigator::Complete() { showCompletion(false); }

void TQuestNavigator::onCharAdded(int ch)
{
    // Only a space or a tab brings completion up without being asked.
    if (ch == ' ' || ch == '\t')
        showCompletion(true);
}

void TQuestNavigator::showCompletion(bool automatic)
{
    using Sci = QsciScintillaBase;
    const long caret = static_cast<long>(m_editor->caretByte());
    const int line = static_cast<int>(m_editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret)));
    // The line's text from its start up to the caret.
    const std::string_view before = m_editor->lineView(line).substr(0, static_cast<size_t>(caret - positionOfLine(m_editor, line)));
    const TQuestCompletion c = QuestCompletionAt(before);
    if (c.Kind == TQuestCompletionKind::None)
        return;
    // Automatic completion is only for location names with nothing typed yet; other kinds wait for
    // Ctrl+Space.
    if (automatic && (c.Kind != TQuestCompletionKind::Locations || !c.Entered.empty()))
        return;

    std::vector<std::string> words;
    if (c.Kind == TQuestCompletionKind::Locations) {
        // On a large text an automatic pop-up uses the index as last synced instead of syncing.
        if (!large() || !automatic)
            UpdateNow();
        for (const TQuestLocation& loc : Index().Locations())
            words.push_back(loc.Name);
    } else if (LanguageTable) {
        words = QuestKeywordWords(KeywordPanelEntries(*LanguageTable));
    }
    // Matches by case-folded prefix, so an entered "ga" offers "Garden".
    const std::string entered = FoldLetterCase(c.Entered);
    QStringList list;
    for (const std::string& w : words)
        if (FoldLetterCase(w).starts_with(entered))
            list.append(qs(w));
    list.sort(Qt::CaseInsensitive);
    // Sorted without regard to case; removeDuplicates drops only exact repeats.
    list.removeDuplicates();
    // Kept even when empty, in which case no list is shown.
    m_lastCompletion = list;
    if (list.isEmpty())
        return;
    // The typed part starts this many bytes before the caret, and it is what the choice replaces.
    m_completionStart = caret - static_cast<long>(c.Entered.size());
    m_editor->SendScintilla(Sci::SCI_AUTOCSETIGNORECASE, 1UL);
    // List id 1 is the one onListSelection accepts.
    m_editor->showUserList(1, list);
}

void TQuestNavigator::onListSelection(const char* chosen, int id)
{
    // Other user lists are left to their own handlers.
    if (id != 1)
        return;
    using Sci = QsciScintillaBase;
    const long caret = static_cast<long>(m_editor->caretByte());
    // The smaller of the two, in case the caret moved before the recorded start.
    const long start = std::min(m_completionStart, caret);
    const std::string t(chosen);
    // The replacement is a single undo step.
    m_editor->beginUndoAction();
    m_editor->SendScintilla(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(start), caret);
    m_editor->SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(t.size()), t.c_str());
    m_editor->endUndoAction();
    // The caret lands just after the inserted name.
    m_editor->SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(start + static_cast<long>(t.size())));
}

// ---- mouse: Ctrl+click and tool tips ----

bool TQuestNavigator::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_editor->viewport())
        return false;
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton && (me->modifiers() & Qt::ControlModifier))
            QTimer::singleShot(0, this, &TQuestNavigator::GoToDefinition);
        return false;
    }
    if (event->type() == QEvent::ToolTip) {
        using Sci = QsciScintillaBase;
        auto* he = static_cast<QHelpEvent*>(event);
        // POSITIONFROMPOINTCLOSE gives -1 when the point is not near text.
        const long pos = m_editor->SendScintilla(Sci::SCI_POSITIONFROMPOINTCLOSE, static_cast<unsigned long>(he->pos().x()),
                                                 static_cast<long>(he->pos().y()));
        if (pos >= 0) {
            const int line = static_cast<int>(m_editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos)));
            const int byte = static_cast<int>(pos - positionOfLine(m_editor, line));
            for (const TQuestDiagnostic& d : shown())
                if (d.Line == line && byte >= d.Byte && byte <= d.Byte + std::max(d.Bytes, 1)) {
                    QToolTip::showText(he->globalPos(), ProblemMessage(d), m_editor->viewport());
                    // Consumed, so the default tool tip does not replace it.
                    return true;
                }
        }
        // With no problem under the mouse, a tool tip left over from before is hidden.
        QToolTip::hideText();
        return false;
    }
    return false;
}
