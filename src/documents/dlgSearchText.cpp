/*
 * Builds the text search dialog and the history combo helpers that the replace dialog shares. Each
 * combo's drop-down list is the history and its edit field is the current text. SetComboHistory
 * swaps the list without losing the edit text, ComboHistory reads at most kSearchHistoryLimit
 * entries back, and AddTextToHistory runs on OK through accept. The caller sets the options and
 * history through the setters, runs the dialog and, after OK, reads text(), the options and
 * history(). Each showing reloads the captions from the language table, so the constructor's
 * English captions, except OK's, stand only until then.
 */
#include "documents/dlgSearchText.h"

#include "core/untLang.h"
#include "documents/uSearchEngine.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <string>
#include <vector>

namespace {

// Language texts come back as std::string and the controls take QString.
QString langText(int number) { return QString::fromStdString(LangText(number)); }

// Creates a check box owned by parent and gives it an object name, as every control of the dialog
// has.
QCheckBox* makeCheck(QWidget* parent, const QString& name, const QString& caption)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

} // namespace

// Strips accelerator marks and a trailing ellipsis. Traced: "&Find..." gives "Find", "Save &&
// Exit…" gives "Save & Exit", and a lone "&" at the very end is dropped. Blanks are trimmed before
// the ellipsis test and again after it, so "Search ..." ends as "Search".
QString WindowTitleText(const QString& caption)
{
    QString title;
    title.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // A single "&" is skipped; for "&&" the index moves past the second mark, which is kept as
        // text.
        if (caption[i] == QLatin1Char('&')) {
            if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&'))
                title += caption[++i];
            continue;
        }
        title += caption[i];
    }
    // Trimming first lets an ellipsis followed by trailing blanks still be found.
    title = title.trimmed();
    if (title.endsWith(QStringLiteral("...")))
        title.chop(3);
    else if (title.endsWith(QChar(0x2026)))
        title.chop(1);
    return title.trimmed();
}

// Whatever its entries, the field keeps at least 289 pixels and room for 20 characters.
QComboBox* MakeHistoryCombo(QWidget* parent, const QString& name)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(true);
    // The history is kept by AddTextToHistory alone. With duplicates allowed,
    // Enter does not swap a typed text for a list entry that differs only in
    // letter case. No inline completion: a typed "cat" must not turn into a
    // "category" of the history behind the person's back.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setDuplicatesEnabled(true);
    combo->setCompleter(nullptr);
    combo->setMinimumWidth(289);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(20);
    return combo;
}

// Replaces the list while keeping the user's text. Refilling an editable combo would otherwise put
// the first entry into its edit field; setting no current index and then the saved text undoes
// that. An empty list leaves the combo with no entries but with the text kept.
void SetComboHistory(QComboBox* combo, const QStringList& entries)
{
    const QString text = combo->currentText();
    combo->clear();
    combo->addItems(entries);
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
}

// Returns entries in list order, cut off after kSearchHistoryLimit.
QStringList ComboHistory(const QComboBox* combo)
{
    QStringList entries;
    const int count = std::min(combo->count(), kSearchHistoryLimit);
    for (int i = 0; i < count; ++i)
        entries << combo->itemText(i);
    return entries;
}

void AddTextToHistory(QComboBox* combo)
{
    const QString text = combo->currentText();
    // An empty text leaves the history as it is.
    if (text.isEmpty())
        return;
    // The entries go to AddToSearchHistory as std::string, which reorders the vector in place; the
    // result is then written back through SetComboHistory.
    std::vector<std::string> entries;
    entries.reserve(static_cast<size_t>(combo->count()));
    for (int i = 0; i < combo->count(); ++i)
        entries.push_back(combo->itemText(i).toStdString());
    AddToSearchHistory(entries, text.toStdString());
    QStringList list;
    for (const std::string& e : entries)
        list << QString::fromStdString(e);
    SetComboHistory(combo, list);
    // The edit text is set once more after the rebuild, so the field shows exactly what was typed
    // and not a list entry in other letter case.
    combo->setEditText(text);
}

// Builds the controls with English captions and lays them out: the text row in a grid, the options
// and direction boxes side by side, and the buttons at the bottom right.
TTextSearchDialog::TTextSearchDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TextSearchDialog"));
    setWindowTitle(QStringLiteral("Search Text"));

    Label1 = new QLabel(QStringLiteral("&Search for:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    cbSearchText = MakeHistoryCombo(this, QStringLiteral("cbSearchText"));
    Label1->setBuddy(cbSearchText);

    gbSearchOptions = new QGroupBox(QStringLiteral("Options"), this);
    gbSearchOptions->setObjectName(QStringLiteral("gbSearchOptions"));
    cbSearchCaseSensitive = makeCheck(gbSearchOptions, QStringLiteral("cbSearchCaseSensitive"),
                                      QStringLiteral("C&ase sensitivity"));
    cbSearchWholeWords = makeCheck(gbSearchOptions, QStringLiteral("cbSearchWholeWords"),
                                   QStringLiteral("&Whole words only"));
    cbSearchFromCursor = makeCheck(gbSearchOptions, QStringLiteral("cbSearchFromCursor"),
                                   QStringLiteral("Search from &caret"));
    cbSearchSelectedOnly = makeCheck(gbSearchOptions, QStringLiteral("cbSearchSelectedOnly"),
                                     QStringLiteral("&Selected text only"));
    cbRegularExpression = makeCheck(gbSearchOptions, QStringLiteral("cbRegularExpression"),
                                    QStringLiteral("&Regular expression"));
    auto* options = new QVBoxLayout(gbSearchOptions);
    for (QCheckBox* box : {cbSearchCaseSensitive, cbSearchWholeWords, cbSearchFromCursor,
                           cbSearchSelectedOnly, cbRegularExpression})
        options->addWidget(box);
    gbSearchOptions->setMinimumWidth(217);

    rgSearchDirection = new QGroupBox(QStringLiteral("Direction"), this);
    rgSearchDirection->setObjectName(QStringLiteral("rgSearchDirection"));
    rbForward = new QRadioButton(QStringLiteral("&Forward"), rgSearchDirection);
    rbForward->setObjectName(QStringLiteral("rbForward"));
    rbBackward = new QRadioButton(QStringLiteral("&Backward"), rgSearchDirection);
    rbBackward->setObjectName(QStringLiteral("rbBackward"));
    m_direction = new QButtonGroup(this);
    // These ids are what backwards() reads: 1 means Backward. Forward starts checked.
    m_direction->addButton(rbForward, 0);
    m_direction->addButton(rbBackward, 1);
    rbForward->setChecked(true);
    auto* direction = new QVBoxLayout(rgSearchDirection);
    direction->addWidget(rbForward);
    direction->addWidget(rbBackward);
    rgSearchDirection->setMinimumWidth(154);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // As the default button, OK answers Enter, which therefore also goes through accept and the
    // history.
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &TTextSearchDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TTextSearchDialog::reject);

    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(7);
    m_grid->addWidget(Label1, 0, 0);
    m_grid->addWidget(cbSearchText, 0, 1);
    m_grid->setColumnStretch(1, 1);

    auto* right = new QVBoxLayout;
    right->addWidget(rgSearchDirection);
    right->addStretch();
    auto* groups = new QHBoxLayout;
    groups->addWidget(gbSearchOptions, 1);
    groups->addLayout(right);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(m_grid);
    layout->addSpacing(4);
    layout->addLayout(groups);
    layout->addLayout(buttons);
    // The dialog takes the size its layouts ask for and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool TTextSearchDialog::backwards() const { return m_direction->checkedId() == 1; }
// Checking one button of the exclusive group unchecks the other.
void TTextSearchDialog::setBackwards(bool value) { (value ? rbBackward : rbForward)->setChecked(true); }
bool TTextSearchDialog::caseSensitive() const { return cbSearchCaseSensitive->isChecked(); }
void TTextSearchDialog::setCaseSensitive(bool value) { cbSearchCaseSensitive->setChecked(value); }
bool TTextSearchDialog::fromCaret() const { return cbSearchFromCursor->isChecked(); }
void TTextSearchDialog::setFromCaret(bool value) { cbSearchFromCursor->setChecked(value); }
bool TTextSearchDialog::selectedOnly() const { return cbSearchSelectedOnly->isChecked(); }
void TTextSearchDialog::setSelectedOnly(bool value) { cbSearchSelectedOnly->setChecked(value); }
bool TTextSearchDialog::wholeWords() const { return cbSearchWholeWords->isChecked(); }
void TTextSearchDialog::setWholeWords(bool value) { cbSearchWholeWords->setChecked(value); }
bool TTextSearchDialog::regularExpression() const { return cbRegularExpression->isChecked(); }
void TTextSearchDialog::setRegularExpression(bool value) { cbRegularExpression->setChecked(value); }
// currentText is the edit field's text, which need not be in the history.
QString TTextSearchDialog::text() const { return cbSearchText->currentText(); }
void TTextSearchDialog::setText(const QString& value) { cbSearchText->setEditText(value); }
QStringList TTextSearchDialog::history() const { return ComboHistory(cbSearchText); }
void TTextSearchDialog::setHistory(const QStringList& entries) { SetComboHistory(cbSearchText, entries); }

// Captions are loaded before the base class shows the dialog. The text field then takes the focus
// with its content selected, so typing replaces the previous search text.
void TTextSearchDialog::showEvent(QShowEvent* e)
{
    FormShow();
    QDialog::showEvent(e);
    cbSearchText->setFocus();
    cbSearchText->lineEdit()->selectAll();
}

// Each text comes from the language table by number, and OK keeps its constructor caption. The
// title passes through WindowTitleText to lose accelerator marks and an ellipsis.
void TTextSearchDialog::FormShow()
{
    setWindowTitle(WindowTitleText(langText(254)));
    btnCancel->setText(langText(100));
    Label1->setText(langText(520));
    rgSearchDirection->setTitle(langText(521));
    gbSearchOptions->setTitle(langText(522));
    cbSearchCaseSensitive->setText(langText(524));
    cbSearchWholeWords->setText(langText(525));
    cbSearchFromCursor->setText(langText(526));
    cbSearchSelectedOnly->setText(langText(527));
    cbRegularExpression->setText(langText(528));
    rbForward->setText(langText(531));
    rbBackward->setText(langText(532));
}

// The history is updated before the dialog closes, so history() read after OK already holds the
// new text.
void TTextSearchDialog::accept()
{
    AddTextToHistory(cbSearchText);
    QDialog::accept();
}
