// The Run and Run Debug commands: the interpreter is started without a shell,
// or, when it is missing, the quest file goes to the desktop's default opener.
#pragma once

#include <QString>

#include <functional>

class QUrl;

// What one run did.
enum class TRunResult {
    NotRun,      // no active document with a file name
    Started,     // the interpreter was started
    StartFailed, // the interpreter exists but could not be started
    Opened,      // the interpreter is missing; the desktop opened the file
    OpenFailed,  // the interpreter is missing and the desktop could not open the file
};

// The inputs of one run, read at the moment the command runs.
struct TRunRequest {
    QString Interpreter;     // the options dialog's interpreter path
    QString Options;         // empty for Run, the options dialog's run options for Run Debug
    QString ProjectMainFile; // the project's main file, empty when there is none
    QString ActiveFileName;  // the active document's file name; blank: nothing runs
};

// Runs as the request says and shows no message: the interpreter with the
// options split at blanks and the target as one argument, or the target handed
// to the desktop when the interpreter file does not exist (never a file that
// the desktop would run: an executable file or a desktop launcher). Nothing is
// saved.
TRunResult StartQuest(const TRunRequest& request);

// The message for a failed run ("Ошибка! ..."), empty for any other result.
QString RunFailureText(TRunResult result);

// True when Run and Run Debug are available: a document is open, there is an
// active document and its file name is not blank.
bool RunQuestEnabled();

// RunQuest of the main window: the interpreter path from the options dialog,
// the main file from the project dialog, the active document's file; a failure
// is reported with InfoBox.
TRunResult RunQuest(const QString& options);

// The desktop's default opener (QDesktopServices::openUrl). Tests put their own
// in its place; an empty function restores the desktop's. Returns the previous one.
using TDesktopOpener = std::function<bool(const QUrl& url)>;
TDesktopOpener SetDesktopOpener(TDesktopOpener opener);
