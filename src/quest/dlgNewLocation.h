// The small dialog that asks for the name of a new location or procedure.
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

// The name entered last (trimmed, UTF-8); emptied each time the dialog is shown,
// so it stays empty when the dialog is cancelled. The commands read it after
// the dialog has closed.
extern std::string NewLocName;

class TfrmNewLocation : public QDialog {
    Q_OBJECT

public:
    explicit TfrmNewLocation(QWidget* parent = nullptr);

    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* cmdOK;
    QPushButton* cmdCancel; // leaves the name empty, as Escape does

    void FormShow();
    void cmdOKClick();

protected:
    void showEvent(QShowEvent* e) override;
};

// The one dialog, made on first use as a child of `owner`'s window (centred on
// it) and reused; made again if that window has gone.
TfrmNewLocation* NewLocationDialog(QWidget* owner);
