/*
 * Builds the Find in Files or Replace in Files dialog as one grid: an editable search combo, a
 * replacement combo only in replace mode, three option check boxes, a scope note and the OK and
 * Cancel buttons. LoadSettings fills the widgets from the shared SearchSettings, StoreSettings
 * writes their state back and adds the texts to their histories, and Request turns the same widget
 * state into a TFindInFilesRequest. In find mode the replacement combo stays null, so each method
 * that touches it tests it first.
 */
#include "shell/dlgFindInFiles.h"

#include "core/untLang.h"
#include "documents/dlgSearchText.h"
#include "documents/uSearchEngine.h"
#include "shell/uFindInFilesTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// QString::fromStdString reads the bytes as UTF-8.
QString qs(const std::string& s) { return QString::fromStdString(s); }

} // namespace

TFindInFilesDialog::TFindInFilesDialog(bool replace, QWidget* parent) : QDialog(parent), m_replace(replace)
{
    // The two modes get different object names, so anything that looks the dialog up by name can
    // tell them apart.
    setObjectName(replace ? QStringLiteral("ReplaceInFilesDialog") : QStringLiteral("FindInFilesDialog"));
    setWindowTitle(WindowTitleText(FindInFilesText(replace ? kReplaceInFilesText : kFindInFilesText)));
    auto* grid = new QGridLayout(this);
    auto* searchLabel = new QLabel(QString::fromStdString(LangText(520)), this);
    cbSearchText = new QComboBox(this);
    cbSearchText->setObjectName(QStringLiteral("cbSearchText"));
    cbSearchText->setEditable(true);
    cbSearchText->setMinimumWidth(320);
    // The buddy lets the label's mnemonic move focus into the combo.
    searchLabel->setBuddy(cbSearchText);
    grid->addWidget(searchLabel, 0, 0);
    grid->addWidget(cbSearchText, 0, 1);
    // The member has no initializer, so find mode must set it to null here; the other methods test
    // it for null to know the mode.
    cbReplaceText = nullptr;
    // The rows after the search text move down by one in replace mode: in find mode the options
    // sit on rows 1 to 3, the scope on 4 and the buttons on 5; in replace mode they sit on 2 to 4,
    // 5 and 6.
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
    // Each check box goes in column 1, under the combos, and the post-increment moves to the next
    // free row.
    grid->addWidget(cbCaseSensitive, row++, 1);
    grid->addWidget(cbWholeWords, row++, 1);
    grid->addWidget(cbRegularExpression, row++, 1);
    auto* scope = new QLabel(FindInFilesText(kScopeText), this);
    scope->setWordWrap(true);
    grid->addWidget(scope, row++, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // As the default button, OK is pressed by Enter even while a combo has focus.
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QString::fromStdString(LangText(100)), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, row, 0, 1, 2);
    // The buttons only close the dialog; the caller reads the result afterwards through
    // StoreSettings or Request.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The history entries are appended first and the edit text is set last, so the text below wins
// over whichever item the combo picked when it was filled.
void TFindInFilesDialog::LoadSettings(const QString& text)
{
    for (const std::string& h : SearchSettings.history)
        cbSearchText->addItem(qs(h));
    // A non-empty `text` from the caller takes precedence over the last stored search text; the
    // replacement always comes from the settings.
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
    // The text is stored before it goes into the history, so the history receives exactly the text
    // that was saved.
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

// Reads the widgets directly, not SearchSettings, so the request is correct whether or not
// StoreSettings has run.
TFindInFilesRequest TFindInFilesDialog::Request() const
{
    TFindInFilesRequest request;
    request.searchText = cbSearchText->currentText().toStdString();
    if (cbReplaceText)
        request.replaceText = cbReplaceText->currentText().toStdString();
    request.replace = m_replace;
    // Options begin from a default-constructed request, and each checked box ORs in its flag.
    if (cbCaseSensitive->isChecked())
        request.options |= TSynSearchOption::MatchCase;
    if (cbWholeWords->isChecked())
        request.options |= TSynSearchOption::WholeWord;
    if (cbRegularExpression->isChecked())
        request.options |= TSynSearchOption::RegularExpression;
    return request;
}
