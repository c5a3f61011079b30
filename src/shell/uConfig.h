// The options dialog: the interpreter path, the options Run Debug passes to it,
// autosave, the new-version check and where keywords are coloured. Its fields are the live settings for the
// whole run; other parts read them straight from here, whether or not they
// were stored. The settings file keeps them between runs (section Options).
#pragma once

#include <QDialog>
#include <QSpinBox>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The minutes field with its arrows: the value changes only through the arrows
// (and the arrow keys), never by typing.
class TMinutesSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit TMinutesSpinBox(QWidget* parent = nullptr);
    // The read-only text field that shows the minutes.
    QLineEdit* edit() const { return lineEdit(); }
};

class TfConfig : public QDialog {
    Q_OBJECT
public:
    // Re-arms the main window's autosave timer: running when `on`, every
    // `minutes` minutes, the interval starting afresh.
    using TAutoSaveTimer = std::function<void(bool on, int minutes)>;

    static constexpr int kMinMinutes = 5;
    static constexpr int kMaxMinutes = 45;

    // Reads section Options of the settings file into the fields, then arms the
    // timer through autoSaveTimer (which may be empty).
    explicit TfConfig(TAutoSaveTimer autoSaveTimer, QWidget* parent = nullptr);
    ~TfConfig() override;

    QLabel* Label1;
    QLineEdit* eZAK;
    QToolButton* SpeedButton1;
    QLabel* Label2;
    QLineEdit* eCmd;
    QCheckBox* AutoSaveCheckBox;
    QLabel* Label3;
    TMinutesSpinBox* UpDown1;
    QLineEdit* eTime; // UpDown1's text field
    QLabel* Label4;
    QCheckBox* CheckNewVersionCheckBox;
    // Keywords coloured only where they are statements (on by default).
    QCheckBox* StatementKeywordsCheckBox;
    QPushButton* bOK;
    QPushButton* bCancel;

    // The live values, blanks around the texts removed.
    QString InterpreterPath() const;
    QString RunDebugOptions() const;
    bool CheckNewVersion() const;
    bool StatementKeywords() const;

    // The timer follows the autosave box and the minutes.
    void ApplyAutoSaveSettings();

    void FormCreate();
    // Texts from the language table; the fields are not read again.
    void FormShow();
    // With a non-empty interpreter path: stores the five keys and re-arms the
    // timer. The dialog closes either way.
    void bOKClick();
    // Browses for the interpreter with the command module's dlgZAKPath.
    void SpeedButton1Click();

signals:
    // After OK has stored the options: the editors follow the choice at once.
    void statementKeywordsChanged(bool on);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void storeOptions();

    TAutoSaveTimer m_autoSaveTimer;
};

// The one options dialog; made at start-up, null before and after.
extern TfConfig* fConfig;
