#include "shell/uRunQuestUi.h"

#include "core/uAppFolder.h"
#include "core/uAsk.h"
#include "core/uHints.h"
#include "core/uIniFile.h"
#include "core/uPathCompare.h"
#include "core/uSameFile.h"
#include "core/uUtils.h"
#include "core/untLang.h"
#include "core/uCodePage.h"
#include "documents/frmEditor.h"
#include "documents/uDocumentQuest.h"
#include "documents/uEditorText.h"
#include "documents/uEditAppIntfs.h"
#include "documents/uSynEditControl.h"
#include "quest/uQuestIndex.h"
#include "projects/uSetProjectFile.h"
#include "shell/uConfig.h"
#include "shell/uRunOutput.h"
#include "shell/uRunQuest.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string utf8(const QString& text) { return text.toStdString(); }
QString lang(int number) { return QString::fromStdString(LangText(number)); }

constexpr int kSaveQuestionText = 1056;
constexpr int kSaveAndRunText = 1057;
constexpr int kAlwaysSaveText = 1058;
constexpr int kStartFailedText = 1059;
constexpr int kUnsavedQuestText = 1800;
constexpr int kSaveAllAndRunText = 1801;
constexpr int kRunSavedText = 1802;
constexpr int kCancelText = 1803;
constexpr const char* kOptionsSection = "Options";
constexpr const char* kSaveBeforeRunKey = "SaveBeforeRun";

} // namespace

TRunResult StartQuest(const TRunRequest& request, TRunFailure* failure, IRunOutput* output)
{
    TRunFailure unused;
    TRunFailure& why = failure ? *failure : unused;
    if (Trim(utf8(request.ActiveFileName)).empty())
        return TRunResult::NotRun;
    const QString target =
        QString::fromStdString(RunTarget(utf8(request.ProjectMainFile), utf8(request.ActiveFileName)));
    const std::string interpreter = Trim(utf8(request.Interpreter));
    if (interpreter.empty())
        return TRunResult::NoInterpreter;
    if (!RunFileExists(interpreter)) {
        why.Path = QString::fromStdString(interpreter);
        return TRunResult::InterpreterNotFound;
    }
    const TRunCommand command = RunCommandArguments(interpreter, utf8(request.Options), utf8(target));
    QStringList arguments;
    for (const std::string& argument : command.Arguments)
        arguments << QString::fromStdString(argument);
    // No shell sees the line: blanks and shell characters in a path stay
    // part of that one argument. The quest's relative media and includes are
    // found from its folder.
    const QString program = QString::fromStdString(command.Program);
    const QString folder = QFileInfo(target).absolutePath();
    if (output) {
        output->Start(program, arguments, folder);
        return TRunResult::Started;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(folder);
    if (!process.startDetached()) {
        why.Path = process.program();
        why.Reason = process.errorString();
        return TRunResult::StartFailed;
    }
    return TRunResult::Started;
}

QString RunFailureText(TRunResult result, const TRunFailure& failure)
{
    switch (result) {
    case TRunResult::NoInterpreter:
        // Where to set one, in the words of the menu.
        return QString::fromStdString(FormatText(
            LangTextOr(3030, "No interpreter is set to run the quest. Choose one in \"%s\", or play the quest in the Play pane (F5)."),
            DialogTitleOf(lang(323).isEmpty() ? QStringLiteral("Settings") : lang(323)).toStdString()));
    case TRunResult::InterpreterNotFound:
        return QString::fromStdString(
            FormatText(LangTextOr(3031, "The interpreter \"%s\" was not found."), utf8(failure.Path)));
    case TRunResult::StartFailed: {
        QString message = QString::fromStdString(
            FormatText(LangTextOr(kStartFailedText, "The interpreter \"%s\" could not be started."), utf8(failure.Path)));
        if (!failure.Reason.isEmpty())
            message += QStringLiteral("\n\n") + failure.Reason;
        return message;
    }
    default: return QString();
    }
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
        if (doc && doc->HasWindow() && SameFile(doc->GetFileName(), mainFile))
            return doc;
    }
    return nullptr;
}

// Saves an untitled document to run (the interpreter needs a file), asking
// first unless the settings say to always save. False when the run should
// not go on.
bool saveUntitledBeforeRun(const std::shared_ptr<IDocument>& doc)
{
    if (!doc || !Trim(utf8(doc->GetFileName())).empty())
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

// The open document showing a file, or null.
std::shared_ptr<IDocument> documentOf(const std::string& path)
{
    for (int i = 0; DocumentFactory && i < DocumentFactory->GetCount(); ++i) {
        const std::shared_ptr<IDocument> doc = DocumentFactory->GetDocument(i);
        if (doc && doc->HasWindow() && !Trim(utf8(doc->GetFileName())).empty()
            && SameFile(doc->GetFileName(), path))
            return doc;
    }
    return nullptr;
}

// The files the interpreter reads for the quest: the file to run, the
// project's files when it is one of them, and every file an `%include` names
// (in the text as the editor holds it where the file is open), each once: the
// quest workspace's files.
std::vector<std::string> questFiles(const std::string& target)
{
    TDocumentQuest* quest = EditorServices().Quest;
    if (!quest)
        return {target};
    quest->SyncFile(QuestPathName(target));
    return quest->Workspace().FilePaths();
}

// The open documents of the quest's files with unsaved changes. When any,
// asks once with their list: save them all and run, run what the files on
// disk hold, or cancel (unless the settings say to always save). False when
// the run should not go on.
bool settleUnsavedQuestFiles(const std::string& target)
{
    std::vector<std::shared_ptr<IDocument>> unsaved;
    for (const std::string& file : questFiles(target))
        if (const std::shared_ptr<IDocument> doc = documentOf(file); doc && doc->GetModified())
            if (std::find(unsaved.begin(), unsaved.end(), doc) == unsaved.end())
                unsaved.push_back(doc);
    if (unsaved.empty())
        return true;
    // The settings may say to always save (the untitled document's question sets it).
    if (!TIniFile(SettingsFileName()).ReadBool(kOptionsSection, kSaveBeforeRunKey, false)) {
        QStringList names;
        for (const auto& doc : unsaved)
            names << doc->GetFileName();
        enum { SaveAll, RunSaved, Cancel };
        const int answer = UserPrompts().choose(
            QApplication::applicationDisplayName(),
            lang(kUnsavedQuestText) + QStringLiteral("\n\n") + names.join(QLatin1Char('\n')),
            {lang(kSaveAllAndRunText), lang(kRunSavedText), lang(kCancelText)}, Cancel);
        if (answer == RunSaved)
            return true; // the files as they are on disk
        if (answer != SaveAll)
            return false;
    }
    for (const auto& doc : unsaved) {
        if (const auto actions = std::dynamic_pointer_cast<IFileActions>(doc))
            actions->DoSave();
        // A failed write leaves it unsaved: no run.
        if (!doc->HasWindow() || doc->GetModified())
            return false;
    }
    return true;
}

} // namespace

TRunResult RunQuest(const QString& options, IRunOutput* output)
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
    if (!saveUntitledBeforeRun(documentToRun(request.ProjectMainFile)))
        return TRunResult::NotRun;
    request.ActiveFileName = active->GetFileName();
    if (Trim(utf8(request.ActiveFileName)).empty())
        return TRunResult::NotRun;
    if (!settleUnsavedQuestFiles(RunTarget(utf8(request.ProjectMainFile), utf8(request.ActiveFileName))))
        return TRunResult::NotRun;
    TRunFailure failure;
    const TRunResult result = StartQuest(request, &failure, output);
    if (const QString message = RunFailureText(result, failure); !message.isEmpty())
        UserPrompts().error(QApplication::applicationDisplayName(), message);
    return result;
}
