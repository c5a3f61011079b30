// The language dialog: lists the language files beside the program and makes
// the chosen one current at once.
#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

class TfrmSelLang : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelLang(QWidget* parent = nullptr);

    QLabel* Label1;
    QListWidget* LB;
    QPushButton* cmdOK;
    QPushButton* cmdCancel; // closes without a change, as Escape does

    void FormShow();
    // The language file of a row (the list shows the languages' names).
    QString FileNameAt(int row) const;
    // Selects the row of a language file; false when it is not listed.
    bool SelectFile(const QString& fileName);
    // Closes the dialog; a selected file other than the current one becomes the
    // language: stored in the settings file, loaded, and announced.
    void cmdOKClick();

signals:
    // The language table holds a new language; the main window re-texts itself
    // and the open documents.
    void languageChanged();

protected:
    void showEvent(QShowEvent* event) override;
};

// The language's own name, as its file gives it (text 3020: "English",
// "Русский"); the file's name without ".lng" when it gives none.
QString LanguageDisplayName(const QString& folder, const QString& fileName);

// The one language dialog; made at start-up.
extern TfrmSelLang* frmSelLang;
