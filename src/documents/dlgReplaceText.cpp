/*
 * Extends the search dialog with a "Replace with" row holding a history combo box. The row goes in
 * the second row of the inherited grid, and the accessors expose its text and history. FormShow
 * applies the base texts, then the replace title and label; accept records both combos' texts in
 * their histories before closing.
 */
#include "documents/dlgReplaceText.h"

#include "core/untLang.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLayout>

TTextReplaceDialog::TTextReplaceDialog(QWidget* parent) : TTextSearchDialog(parent)
{
    setObjectName(QStringLiteral("TextReplaceDialog"));
    setWindowTitle(QStringLiteral("Replace text"));
    Label2 = new QLabel(QStringLiteral("&Replace with:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    cbReplaceText = MakeHistoryCombo(this, QStringLiteral("cbReplaceText"));
    Label2->setBuddy(cbReplaceText);
    m_grid->addWidget(Label2, 1, 0);
    m_grid->addWidget(cbReplaceText, 1, 1);
    // Tab moves from the search text straight to the replacement text.
    setTabOrder(cbSearchText, cbReplaceText);
}

QString TTextReplaceDialog::replaceText() const { return cbReplaceText->currentText(); }
void TTextReplaceDialog::setReplaceText(const QString& value) { cbReplaceText->setEditText(value); }
QStringList TTextReplaceDialog::replaceHistory() const { return ComboHistory(cbReplaceText); }
void TTextReplaceDialog::setReplaceHistory(const QStringList& entries) { SetComboHistory(cbReplaceText, entries); }

void TTextReplaceDialog::FormShow()
{
    // Base texts first, so the replace title overrides the search one.
    TTextSearchDialog::FormShow();
    setWindowTitle(WindowTitleText(QString::fromStdString(LangText(260))));
    Label2->setText(QString::fromStdString(LangText(523)));
}

void TTextReplaceDialog::accept()
{
    AddTextToHistory(cbSearchText);
    AddTextToHistory(cbReplaceText);
    // QDialog::accept is called directly, bypassing TTextSearchDialog::accept, so both histories
    // are updated here before the dialog closes.
    QDialog::accept();
}
