// The replace dialog: the search dialog with a replacement text and its history.
#pragma once

#include "documents/dlgSearchText.h"

class TTextReplaceDialog : public TTextSearchDialog {
    Q_OBJECT

public:
    explicit TTextReplaceDialog(QWidget* parent = nullptr);

    QLabel* Label2;
    QComboBox* cbReplaceText;

    QString replaceText() const;
    void setReplaceText(const QString& value);
    QStringList replaceHistory() const;
    void setReplaceHistory(const QStringList& entries);

    void FormShow() override;
    void accept() override;
};
