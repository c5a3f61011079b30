#include "shell/uRunQuestUi.h"

#include "core/uBox.h"
#include "core/uUtils.h"
#include "documents/uEditAppIntfs.h"
#include "projects/uSetProjectFile.h"
#include "shell/uConfig.h"
#include "shell/uRunQuest.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QUrl>

namespace {

TDesktopOpener& desktopOpener()
{
    static TDesktopOpener opener;
    return opener;
}

bool openOnDesktop(const QUrl& url)
{
    if (const TDesktopOpener& opener = desktopOpener())
        return opener(url);
    return QDesktopServices::openUrl(url);
}

std::string utf8(const QString& text) { return text.toStdString(); }

} // namespace

TDesktopOpener SetDesktopOpener(TDesktopOpener opener)
{
    TDesktopOpener previous = std::move(desktopOpener());
    desktopOpener() = std::move(opener);
    return previous;
}

TRunResult StartQuest(const TRunRequest& request)
{
    if (Trim(utf8(request.ActiveFileName)).empty())
        return TRunResult::NotRun;
    const QString target =
        QString::fromStdString(RunTarget(utf8(request.ProjectMainFile), utf8(request.ActiveFileName)));
    const std::string interpreter = Trim(utf8(request.Interpreter));

    if (RunFileExists(interpreter)) {
        const TRunCommand command = RunCommandArguments(interpreter, utf8(request.Options), utf8(target));
        QStringList arguments;
        for (const std::string& argument : command.Arguments)
            arguments << QString::fromStdString(argument);
        // No shell sees the line: blanks and shell characters in a path stay
        // part of that one argument.
        if (!QProcess::startDetached(QString::fromStdString(command.Program), arguments))
            return TRunResult::StartFailed;
        return TRunResult::Started;
    }

    // The desktop opens the file with the program registered for its type; it
    // takes no parameters, so the run options do not reach it. A program or a
    // desktop launcher would be run rather than opened, and the target may come
    // from a project file written by someone else: those are refused.
    const QFileInfo file(target);
    if (file.isExecutable() || file.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0)
        return TRunResult::OpenFailed;
    const QUrl url = QUrl::fromLocalFile(file.absoluteFilePath());
    return openOnDesktop(url) ? TRunResult::Opened : TRunResult::OpenFailed;
}

QString RunFailureText(TRunResult result)
{
    switch (result) {
    case TRunResult::StartFailed:
        return QStringLiteral("Ошибка! Не могу выполнить WinExec!");
    case TRunResult::OpenFailed:
        return QStringLiteral("Ошибка! Немогу выполнить ShellExecute!");
    default:
        return QString();
    }
}

bool RunQuestEnabled()
{
    return DocumentFactory && DocumentFactory->GetCount() > 0 && ActiveDocument &&
           !Trim(utf8(ActiveDocument->GetFileName())).empty();
}

TRunResult RunQuest(const QString& options)
{
    if (!DocumentFactory || !ActiveDocument)
        return TRunResult::NotRun;
    TRunRequest request;
    request.Options = options;
    request.ActiveFileName = ActiveDocument->GetFileName();
    if (fConfig)
        request.Interpreter = fConfig->InterpreterPath();
    if (fSetProjectFile)
        request.ProjectMainFile = fSetProjectFile->MainFile();
    const TRunResult result = StartQuest(request);
    if (const QString message = RunFailureText(result); !message.isEmpty())
        InfoBox(message);
    return result;
}
