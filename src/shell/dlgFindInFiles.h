// The search dialog of Find in Files and Replace in Files: the search text
// (and the replacement), the options, and what a run searches.
#pragma once

// moc cannot read the C++20 library headers the model pulls in.
#ifndef Q_MOC_RUN
#include "documents/uFindInFiles.h"
#endif

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QPushButton;

// The search dialog of Find in Files and Replace in Files.
class TFindInFilesDialog : public QDialog {
    Q_OBJECT

public:
    TFindInFilesDialog(bool replace, QWidget* parent = nullptr);

    QComboBox* cbSearchText;
    QComboBox* cbReplaceText; // null for Find in Files
    QCheckBox* cbCaseSensitive;
    QCheckBox* cbWholeWords;
    QCheckBox* cbRegularExpression;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    // Filled from the program's search settings; `text` first when not empty.
    void LoadSettings(const QString& text);
    // Writes the texts, their histories and the options back.
    void StoreSettings() const;
    TFindInFilesRequest Request() const;

private:
    bool m_replace;
};
