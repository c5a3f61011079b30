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

    void FormShow();
    // Closes the dialog; a selected file other than the current one becomes the
    // language: stored in the settings file, loaded, and announced.
    void cmdOKClick();

signals:
    // The language table holds a new language; the main window re-texts itself
    // and the open documents.
    void languageChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The one language dialog; made at start-up.
extern TfrmSelLang* frmSelLang;
