/*
 * Implements the prompt interface with Qt dialogs, plus the switch that lets another answerer take
 * their place. UserPrompts returns the installed answerer, else one TQtPrompts built on first use;
 * SetUserPrompts swaps the pointer and returns the previous one so a caller can put it back. The
 * base class gives Qt or fallback defaults for the optional questions, while TQtPrompts turns the
 * button bit mask into message box buttons and the clicked button back into TAskAnswer. Every
 * dialog is parented to the active window through DialogParent.
 */
#include "core/uAsk.h"

#include "core/untLang.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace {

// The default answerer: each method builds a modal box or file dialog on the stack and blocks in
// exec until it closes.
class TQtPrompts final : public IUserPrompts {
public:
    TAskAnswer question(const QString& caption, const QString& text, unsigned buttons) override
    {
        // Starts with no buttons and adds one per set bit, so askYes | askCancel shows only Yes
        // and Cancel.
        QMessageBox::StandardButtons qb;
        if (buttons & askYes)
            qb |= QMessageBox::Yes;
        if (buttons & askNo)
            qb |= QMessageBox::No;
        if (buttons & askYesToAll)
            qb |= QMessageBox::YesToAll;
        if (buttons & askNoToAll)
            qb |= QMessageBox::NoToAll;
        if (buttons & askCancel)
            qb |= QMessageBox::Cancel;
        QMessageBox box(QMessageBox::Question, caption, text, qb, DialogParent());
        // The two "to all" answers in the interface language.
        for (const auto& [button, number] : {std::pair{QMessageBox::YesToAll, 1502}, std::pair{QMessageBox::NoToAll, 1503}})
            if (QAbstractButton* b = box.button(button); b && !LangText(number).empty())
                b->setText(QString::fromStdString(LangText(number)));
        // Cancel, Escape and closing the window all give a result outside these four cases and
        // fall through to the final return.
        switch (box.exec()) {
        case QMessageBox::Yes: return TAskAnswer::Yes;
        case QMessageBox::No: return TAskAnswer::No;
        case QMessageBox::YesToAll: return TAskAnswer::YesToAll;
        case QMessageBox::NoToAll: return TAskAnswer::NoToAll;
        default: break;
        }
        // Without a Cancel button, any other way of closing counts as No.
        return (buttons & askCancel) ? TAskAnswer::Cancel : TAskAnswer::No;
    }

    TAskAnswer questionWithCheck(const QString& caption, const QString& text, const QString& yesText,
                                 const QString& checkText, bool& checked, unsigned buttons) override
    {
        // Buttons are added one at a time so that Yes can carry the caller's text; Escape maps to
        // Cancel only when that button is requested.
        QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, DialogParent());
        QPushButton* yes = (buttons & askYes) ? box.addButton(yesText, QMessageBox::YesRole) : nullptr;
        QPushButton* no = (buttons & askNo) ? box.addButton(QMessageBox::No) : nullptr;
        if (buttons & askCancel)
            box.setEscapeButton(box.addButton(QMessageBox::Cancel));
        if (yes)
            box.setDefaultButton(yes);
        // The check box is a child of the box, so it lives until the box leaves scope, after its
        // state has been read.
        auto* check = new QCheckBox(checkText, &box);
        check->setChecked(checked);
        box.setCheckBox(check);
        box.exec();
        // The check box state is written back whatever the answer, Cancel included.
        checked = check->isChecked();
        if (yes && box.clickedButton() == yes)
            return TAskAnswer::Yes;
        if (no && box.clickedButton() == no)
            return TAskAnswer::No;
        return (buttons & askCancel) ? TAskAnswer::Cancel : TAskAnswer::No;
    }

    void information(const QString& caption, const QString& text) override
    {
        QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, DialogParent());
        box.exec();
    }

    void error(const QString& caption, const QString& text) override
    {
        QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, DialogParent());
        box.exec();
    }

    bool openFileName(const QString& title, const QString& filter, QString& path) override
    {
        QFileDialog dlg(DialogParent(), title, QString(), filter);
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(QFileDialog::ExistingFile);
        propose(dlg, path);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return false;
        path = dlg.selectedFiles().constFirst();
        return true;
    }

    bool openFileNames(const QString& title, const QString& filter, const QString& folder,
                       QStringList& paths) override
    {
        QFileDialog dlg(DialogParent(), title, folder, filter);
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(QFileDialog::ExistingFiles);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return false;
        paths = dlg.selectedFiles();
        return true;
    }

    bool saveFileName(const QString& title, const QString& filter, const QString& defaultSuffix,
                      QString& path) override
    {
        QFileDialog dlg(DialogParent(), title, QString(), filter);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        dlg.setDefaultSuffix(defaultSuffix);
        // The overwrite question is the caller's (it has its own wording).
        dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
        propose(dlg, path);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return false;
        path = dlg.selectedFiles().constFirst();
        return true;
    }

private:
    // Selects the proposed file in the dialog. A bare name such as "notes.txt" has the folder ".",
    // so the starting folder is kept and only the name is selected; "/tmp/a.qst" opens /tmp with
    // a.qst selected.
    static void propose(QFileDialog& dlg, const QString& path)
    {
        if (path.isEmpty())
            return;
        const QFileInfo info(path);
        if (!info.path().isEmpty() && info.path() != QStringLiteral("."))
            dlg.setDirectory(info.path());
        dlg.selectFile(info.fileName());
    }
};

TQtPrompts& qtPrompts()
{
    // A function-local static, built on the first call and kept for the rest of the run.
    static TQtPrompts prompts;
    return prompts;
}

// Not owned. Null means the Qt dialogs are in use.
IUserPrompts* g_installed = nullptr;

} // namespace

bool IUserPrompts::openFileNames(const QString& title, const QString& filter, const QString& folder,
                                 QStringList& paths)
{
    // A trailing slash makes the folder the proposal with no file name, so the single-file dialog
    // starts there; this fallback returns at most one file.
    QString path = folder.isEmpty() ? QString() : folder + QLatin1Char('/');
    if (!openFileName(title, filter, path))
        return false;
    paths = QStringList{path};
    return true;
}

bool IUserPrompts::chooseColor(QColor& color)
{
    // An invalid colour means the dialog was cancelled, and `color` is left as it was.
    const QColor chosen = QColorDialog::getColor(color, DialogParent());
    if (!chosen.isValid())
        return false;
    color = chosen;
    return true;
}

IUserPrompts& UserPrompts() { return g_installed ? *g_installed : qtPrompts(); }

IUserPrompts* SetUserPrompts(IUserPrompts* prompts)
{
    IUserPrompts* previous = g_installed;
    g_installed = prompts;
    return previous;
}

QString QtFileFilter(const QString& pairs)
{
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList entries;
    // Reads the parts in pairs, so an odd last part with no pattern is dropped. "ZAK files
    // (*.qst)|*.qst|All files (*.*)|*.*" becomes "ZAK files (*.qst);;All files (*)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        QString patterns = parts[i + 1].trimmed();
        // Qt takes the patterns of one entry separated by spaces, so "*.qst;*.txt" becomes "*.qst
        // *.txt".
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        if (patterns == QStringLiteral("*.*"))
            patterns = QStringLiteral("*");
        // Qt reads the patterns from the last parentheses, so a description
        // that already shows them is replaced by one that shows the real ones.
        QString shown = description;
        const qsizetype open = shown.lastIndexOf(QLatin1Char('('));
        if (shown.endsWith(QLatin1Char(')')) && open >= 0)
            shown = shown.left(open).trimmed();
        // An empty description shows the patterns in its place, for example "*.qst (*.qst)".
        entries << QStringLiteral("%1 (%2)").arg(shown.isEmpty() ? patterns : shown, patterns);
    }
    return entries.join(QStringLiteral(";;"));
}

QWidget* DialogParent() { return QApplication::activeWindow(); }

int IUserPrompts::execDialog(QDialog& dialog) { return dialog.exec(); }

TAskAnswer IUserPrompts::questionWithCheck(const QString& caption, const QString& text, const QString&,
                                           const QString&, bool& checked, unsigned buttons)
{
    // The fallback never shows a check box, so it reports it as unchecked.
    checked = false;
    return question(caption, text, buttons);
}

TAskAnswer IUserPrompts::choice(const QString& caption, const QString& text, const QString& yesText,
                                const QString& noText)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, DialogParent());
    QPushButton* yes = box.addButton(yesText, QMessageBox::AcceptRole);
    // Only these two buttons are added, so closing the box any other way leaves clickedButton as
    // neither of them, and the answer is Cancel.
    QPushButton* no = box.addButton(noText, QMessageBox::DestructiveRole);
    box.setDefaultButton(yes);
    box.exec();
    if (box.clickedButton() == yes)
        return TAskAnswer::Yes;
    return box.clickedButton() == no ? TAskAnswer::No : TAskAnswer::Cancel;
}

int IUserPrompts::choose(const QString& caption, const QString& text, const QStringList& answers, int escapeAnswer)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, DialogParent());
    QList<QPushButton*> buttons;
    for (const QString& answer : answers)
        buttons << box.addButton(answer, QMessageBox::AcceptRole);
    if (!buttons.isEmpty())
        box.setDefaultButton(buttons.constFirst());
    if (escapeAnswer >= 0 && escapeAnswer < buttons.size())
        box.setEscapeButton(buttons[escapeAnswer]);
    box.exec();
    // A close that clicks none of the added buttons gives a null cast, indexOf then returns -1,
    // and escapeAnswer is returned as given even when it is not a valid index.
    const qsizetype chosen = buttons.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
    return chosen >= 0 ? static_cast<int>(chosen) : escapeAnswer;
}
