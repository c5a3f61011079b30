#include "shell/uRunQuestUi.h"

#include "core/uAppFolder.h"
#include "core/uAsk.h"
#include "core/uIniFile.h"
#include "core/uPathCompare.h"
#include "core/uUtils.h"
#include "core/untLang.h"
#include "documents/uEditorText.h"
#include "documents/uEditAppIntfs.h"
#include "projects/uSetProjectFile.h"
#include "shell/uConfig.h"
#include "shell/uRunQuest.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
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
QString lang(int number) { return QString::fromStdString(LangText(number)); }

constexpr int kCannotOpenText = 1054;
constexpr int kSaveQuestionText = 1056;
constexpr int kSaveAndRunText = 1057;
constexpr int kAlwaysSaveText = 1058;
constexpr int kStartFailedText = 1059;
constexpr int kOpenFailedText = 1060;
constexpr int kRunnableText = 1061;
constexpr int kNoOpenerText = 1062;
constexpr int kMissingFileText = 1063;
constexpr const char* kOptionsSection = "Options";
constexpr const char* kSaveBeforeRunKey = "SaveBeforeRun";

} // namespace

TDesktopOpener SetDesktopOpener(TDesktopOpener opener)
{
    TDesktopOpener previous = std::move(desktopOpener());
    desktopOpener() = std::move(opener);
    return previous;
}

bool OpenOnDesktop(const QUrl& url) { return openOnDesktop(url); }

void ReportCannotOpen(const QString& what)
{
    UserPrompts().error(QApplication::applicationDisplayName(),
                        QString::fromStdString(FormatText(LangText(kCannotOpenText), utf8(what))));
}

TRunResult StartQuest(const TRunRequest& request, TRunFailure* failure)
{
    TRunFailure unused;
    TRunFailure& why = failure ? *failure : unused;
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
        QProcess process;
        process.setProgram(QString::fromStdString(command.Program));
        process.setArguments(arguments);
        if (!process.startDetached()) {
            why.Path = process.program();
            why.Reason = process.errorString();
            return TRunResult::StartFailed;
        }
        return TRunResult::Started;
    }

    // The desktop opens the file with the program registered for its type; it
    // takes no parameters, so the run options do not reach it. A program, a
    // script or a desktop launcher would be run rather than opened, and the
    // target may come from a project file written by someone else: those are
    // refused. The executable bit alone says nothing (every file has it on
    // some file systems).
    const QFileInfo file(target);
    why.Path = file.absoluteFilePath();
    if (!file.exists()) {
        why.Reason = lang(kMissingFileText);
        return TRunResult::OpenFailed;
    }
    if (IsRunnableFile(QFile::encodeName(why.Path).toStdString())) {
        why.Reason = lang(kRunnableText);
        return TRunResult::OpenFailed;
    }
    if (!openOnDesktop(QUrl::fromLocalFile(why.Path))) {
        why.Reason = lang(kNoOpenerText);
        return TRunResult::OpenFailed;
    }
    return TRunResult::Opened;
}

QString RunFailureText(TRunResult result, const TRunFailure& failure)
{
    int text = 0;
    switch (result) {
    case TRunResult::StartFailed: text = kStartFailedText; break;
    case TRunResult::OpenFailed: text = kOpenFailedText; break;
    default: return QString();
    }
    // Without a language file the message still says what failed and where.
    std::string format = LangText(text);
    if (format.empty())
        format = text == kStartFailedText ? "The interpreter \"%s\" could not be started."
                                          : "The desktop could not open \"%s\".";
    QString message = QString::fromStdString(FormatText(format, utf8(failure.Path)));
    if (!failure.Reason.isEmpty())
        message += QStringLiteral("\n\n") + failure.Reason;
    return message;
}

bool RunQuestEnabled() { return DocumentFactory && ActiveDocument && ActiveDocument->HasWindow(); }

namespace {

// The open document that shows the file to run, or null.
std::shared_ptr<IDocument> documentToRun(const QString& projectMainFile)
{
    const std::string mainFile = Trim(utf8(projectMainFile));
    if (!RunFileExists(mainFile))
        return ActiveDocument;
    for (int i = 0; DocumentFactory && i < DocumentFactory->GetCount(); ++i) {
        const std::shared_ptr<IDocument> doc = DocumentFactory->GetDocument(i);
        if (doc && doc->HasWindow() && SamePath(utf8(doc->GetFileName()), mainFile))
            return doc;
    }
    return nullptr;
}

// Saves the document to run when it has unsaved changes or no file yet,
// asking first unless the settings say to always save. False when the run
// should not go on.
bool saveBeforeRun(const std::shared_ptr<IDocument>& doc)
{
    if (!doc || (!doc->GetModified() && !Trim(utf8(doc->GetFileName())).empty()))
        return true;
    const auto actions = std::dynamic_pointer_cast<IFileActions>(doc);
    if (!actions)
        return false;
    TIniFile settings(SettingsFileName());
    if (!settings.ReadBool(kOptionsSection, kSaveBeforeRunKey, false)) {
        bool always = false;
        const TAskAnswer answer = UserPrompts().questionWithCheck(
            QApplication::applicationDisplayName(),
            QString::fromStdString(FormatText(LangText(kSaveQuestionText), utf8(doc->GetTitle()))),
            lang(kSaveAndRunText), lang(kAlwaysSaveText), always, askYes | askCancel);
        if (answer != TAskAnswer::Yes)
            return false;
        if (always)
            if (const TIniError error = settings.WriteBool(kOptionsSection, kSaveBeforeRunKey, true))
                UserPrompts().error(QApplication::applicationDisplayName(), QString::fromStdString(*error));
    }
    actions->DoSave();
    // A cancelled save dialog or a failed write leaves it unsaved: no run.
    return doc->HasWindow() && !doc->GetModified() && !Trim(utf8(doc->GetFileName())).empty();
}

} // namespace

TRunResult RunQuest(const QString& options)
{
    if (!RunQuestEnabled())
        return TRunResult::NotRun;
    const std::shared_ptr<IDocument> active = ActiveDocument;
    TRunRequest request;
    request.Options = options;
    if (fConfig)
        request.Interpreter = fConfig->InterpreterPath();
    if (fSetProjectFile)
        request.ProjectMainFile = fSetProjectFile->MainFile();
    if (!saveBeforeRun(documentToRun(request.ProjectMainFile)))
        return TRunResult::NotRun;
    request.ActiveFileName = active->GetFileName();
    TRunFailure failure;
    const TRunResult result = StartQuest(request, &failure);
    if (const QString message = RunFailureText(result, failure); !message.isEmpty())
        UserPrompts().error(QApplication::applicationDisplayName(), message);
    return result;
}
