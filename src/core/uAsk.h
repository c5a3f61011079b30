// Every question the program asks a person goes through IUserPrompts, so that
// tests can answer without a modal loop. The default answerer shows Qt dialogs.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

// YesToAll and NoToAll answer the same question for the documents still to come.
enum class TAskAnswer { Yes, No, Cancel, YesToAll, NoToAll };

// Buttons of a question, combined with |.
enum TAskButton : unsigned { askYes = 1, askNo = 2, askCancel = 4, askYesToAll = 8, askNoToAll = 16 };
constexpr unsigned askYesNoCancel = askYes | askNo | askCancel;

class IUserPrompts {
public:
    virtual ~IUserPrompts() = default;

    // A question with a question icon. Closing the box answers Cancel (or No
    // when there is no Cancel button).
    virtual TAskAnswer question(const QString& caption, const QString& text,
                                unsigned buttons = askYesNoCancel) = 0;
    // A question whose Yes button reads yesText, with a check box (checkText)
    // under the text; `checked` holds its state on entry and on return. The
    // default asks the plain question and leaves the box unchecked.
    virtual TAskAnswer questionWithCheck(const QString& caption, const QString& text, const QString& yesText,
                                         const QString& checkText, bool& checked, unsigned buttons = askYes | askCancel);
    // A question whose two answers the caller names: `yesText` (the default
    // button) answers Yes, `noText` No. The box cannot be closed otherwise;
    // an answerer that gives no answer returns Cancel. The default shows a
    // Qt message box.
    virtual TAskAnswer choice(const QString& caption, const QString& text, const QString& yesText,
                              const QString& noText);
    // A question whose answers the caller names, in order (the first is the
    // default button): the index of the one chosen, or `escapeAnswer` when
    // the box is closed otherwise. The default shows a Qt message box.
    virtual int choose(const QString& caption, const QString& text, const QStringList& answers, int escapeAnswer);
    // A message box with one OK button.
    virtual void information(const QString& caption, const QString& text) = 0;
    // The application's general error report.
    virtual void error(const QString& caption, const QString& text) = 0;
    // A dialog of the program's own, prepared and placed by the caller (the
    // search and replace dialogs, the replace confirmation): shown modally,
    // its result code is the answer. The default runs the dialog.
    virtual int execDialog(QDialog& dialog);
    // File dialogs. `filter` is in Qt form ("Quests (*.qst);;All files (*)");
    // `path` holds the proposal on entry and the choice on return. A dialog
    // that is cancelled returns false and leaves `path` alone.
    virtual bool openFileName(const QString& title, const QString& filter, QString& path) = 0;
    // An open dialog taking several existing files, starting in `folder`;
    // false when cancelled. Unless overridden, one file through openFileName.
    virtual bool openFileNames(const QString& title, const QString& filter, const QString& folder,
                               QStringList& paths);
    virtual bool saveFileName(const QString& title, const QString& filter,
                              const QString& defaultSuffix, QString& path) = 0;
    // The colour dialog, opened with `color`; on OK `color` holds the choice.
    // The default shows Qt's colour dialog.
    virtual bool chooseColor(QColor& color);
};

// The answerer in use: the one installed with SetUserPrompts, else the Qt dialogs.
IUserPrompts& UserPrompts();
// Installs an answerer (not owned) and returns the previous one; nullptr
// restores the Qt dialogs.
IUserPrompts* SetUserPrompts(IUserPrompts* prompts);

// Turns a filter of "description|pattern" pairs ("ZAK files (*.qst)|*.qst|All
// files (*.*)|*.*") into the form the Qt file dialogs take.
QString QtFileFilter(const QString& pairs);

// The parent for dialogs: the active window, if any.
QWidget* DialogParent();
