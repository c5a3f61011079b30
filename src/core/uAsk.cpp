#include "core/uAsk.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace {

class TQtPrompts final : public IUserPrompts {
public:
    TAskAnswer question(const QString& caption, const QString& text, unsigned buttons) override
    {
        QMessageBox::StandardButtons qb;
        if (buttons & askYes)
            qb |= QMessageBox::Yes;
        if (buttons & askNo)
            qb |= QMessageBox::No;
        if (buttons & askCancel)
            qb |= QMessageBox::Cancel;
        QMessageBox box(QMessageBox::Question, caption, text, qb, DialogParent());
        switch (box.exec()) {
        case QMessageBox::Yes: return TAskAnswer::Yes;
        case QMessageBox::No: return TAskAnswer::No;
        default: break;
        }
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
    static TQtPrompts prompts;
    return prompts;
}

IUserPrompts* g_installed = nullptr;

} // namespace

bool IUserPrompts::chooseColor(QColor& color)
{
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
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        QString patterns = parts[i + 1].trimmed();
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        if (patterns == QStringLiteral("*.*"))
            patterns = QStringLiteral("*");
        // Qt reads the patterns from the last parentheses, so a description
        // that already shows them is replaced by one that shows the real ones.
        QString shown = description;
        const qsizetype open = shown.lastIndexOf(QLatin1Char('('));
        if (shown.endsWith(QLatin1Char(')')) && open >= 0)
            shown = shown.left(open).trimmed();
        entries << QStringLiteral("%1 (%2)").arg(shown.isEmpty() ? patterns : shown, patterns);
    }
    return entries.join(QStringLiteral(";;"));
}

QWidget* DialogParent() { return QApplication::activeWindow(); }

int IUserPrompts::execDialog(QDialog& dialog) { return dialog.exec(); }

TAskAnswer IUserPrompts::choice(const QString& caption, const QString& text, const QString& yesText,
                                const QString& noText)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, DialogParent());
    QPushButton* yes = box.addButton(yesText, QMessageBox::AcceptRole);
    QPushButton* no = box.addButton(noText, QMessageBox::DestructiveRole);
    box.setDefaultButton(yes);
    box.exec();
    if (box.clickedButton() == yes)
        return TAskAnswer::Yes;
    return box.clickedButton() == no ? TAskAnswer::No : TAskAnswer::Cancel;
}
