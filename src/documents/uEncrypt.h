// The export dialog: a quest file on disk is exported as a qs1 file or as a
// self-decoding scrambled quest.
#pragma once

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;

class TfEncrypt : public QDialog {
    Q_OBJECT
public:
    // The methods in the order of the radio group.
    enum TMethod { emQs1 = 0, emQs2 = 1, emQs3 = 2, emGromolet = 3 };

    explicit TfEncrypt(QWidget* parent = nullptr);
    ~TfEncrypt() override;

    QLineEdit* Edit1;          // full name of the source file
    QToolButton* SpeedButton1; // browse
    QGroupBox* RG;             // the method
    QButtonGroup* RGItems;     // its four radio buttons, ids as TMethod
    QPushButton* cmdEncrypt;
    QPushButton* cmdClose;

    int ItemIndex() const;
    void SetItemIndex(int index);

    void FormShow();
    void SpeedButton1Click();
    // The group's title and the method captions from the language table
    // (qs2 and qs3 are marked as not available and cannot be chosen).
    void LoadMethodTexts();
    // Exports the named file by the chosen method. An empty name or a file
    // that does not exist does nothing; qs2 and qs3 say that they are not
    // available; a finished export shows language text 662, a failed one its reason.
    void cmdEncryptClick();

protected:
    void showEvent(QShowEvent* event) override;
};

// The one export dialog; made at start-up.
extern TfEncrypt* fEncrypt;
