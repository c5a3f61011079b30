// The search dialog: search text with its history, the options and the
// direction. The caller fills it from the search settings, runs it and reads
// it back after OK.
#pragma once

#include <QDialog>
#include <QStringList>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// A caption from the language table made fit for a window title: accelerator
// marks removed ("&&" stays as one "&") and a trailing ellipsis dropped.
QString WindowTitleText(const QString& caption);

// Puts the combo box's edit text on top of its list: an empty text changes
// nothing, an entry equal to it in other letter case goes, and the text is
// put back into the edit field.
void AddTextToHistory(QComboBox* combo);

class TTextSearchDialog : public QDialog {
    Q_OBJECT

public:
    explicit TTextSearchDialog(QWidget* parent = nullptr);

    // Controls
    QLabel* Label1;
    QComboBox* cbSearchText;
    QGroupBox* gbSearchOptions;
    QCheckBox* cbSearchCaseSensitive;
    QCheckBox* cbSearchWholeWords;
    QCheckBox* cbSearchFromCursor;
    QCheckBox* cbSearchSelectedOnly;
    QCheckBox* cbRegularExpression;
    QGroupBox* rgSearchDirection;
    QRadioButton* rbForward;
    QRadioButton* rbBackward;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    bool backwards() const;
    void setBackwards(bool value);
    bool caseSensitive() const;
    void setCaseSensitive(bool value);
    bool fromCaret() const;
    void setFromCaret(bool value);
    bool selectedOnly() const;
    void setSelectedOnly(bool value);
    bool wholeWords() const;
    void setWholeWords(bool value);
    bool regularExpression() const;
    void setRegularExpression(bool value);
    QString text() const;
    void setText(const QString& value);
    // The first 10 entries of the list; writing replaces the list and keeps
    // the edit text.
    QStringList history() const;
    void setHistory(const QStringList& entries);

    // Loads the texts from the language table; runs on every showing.
    virtual void FormShow();

    // OK: the texts go on top of their histories, then the dialog closes.
    void accept() override;

protected:
    void showEvent(QShowEvent* e) override;
    // Row 1 of the grid is free for the replace dialog's second combo box.
    QGridLayout* m_grid;

private:
    QButtonGroup* m_direction;
};

// Shared by the search and replace dialogs.
QComboBox* MakeHistoryCombo(QWidget* parent, const QString& name);
void SetComboHistory(QComboBox* combo, const QStringList& entries);
QStringList ComboHistory(const QComboBox* combo);
