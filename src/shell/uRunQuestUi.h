// The Run and Run Debug commands: the interpreter set in the options is
// started without a shell, its output shown in the Output dock.
#pragma once

#include <QString>

#include <functional>

class IRunOutput;

// What one run did.
enum class TRunResult {
    NotRun,              // no active document, or the save before the run was cancelled
    Started,             // the interpreter was started
    StartFailed,         // the interpreter exists but could not be started
    NoInterpreter,       // no interpreter is set in the options
    InterpreterNotFound, // the interpreter set in the options does not exist
};

// The inputs of one run, read at the moment the command runs.
struct TRunRequest {
    QString Interpreter;     // the options dialog's interpreter path
    QString Options;         // empty for Run, the options dialog's run options for Run Debug
    QString ProjectMainFile; // the project's main file, empty when there is none
    QString ActiveFileName;  // the active document's file name; blank: nothing runs
};

// Why a run failed: what could not be run or opened, and the reason in the
// interface language.
struct TRunFailure {
    QString Path;
    QString Reason;
};

// Runs as the request says and shows no message: the interpreter with the
// options split as a shell splits words and the target as one argument, in
// the target's folder; through `output` (which shows what it writes and how it
// ends) when given, else detached. Nothing is saved, and without an existing
// interpreter nothing runs. A failure is described in failure.
TRunResult StartQuest(const TRunRequest& request, TRunFailure* failure = nullptr, IRunOutput* output = nullptr);

// The message for a failed run (what failed, the path, the reason), from the
// language texts; empty for any other result.
QString RunFailureText(TRunResult result, const TRunFailure& failure);

// True when Run and Run Debug are available: there is an active document with
// a window (an untitled one is saved first).
bool RunQuestEnabled();

// RunQuest of the main window: the interpreter path from the options dialog,
// the main file from the project dialog, the active document's file. The
// interpreter reads the quest from disk and starts in the quest's folder. An
// untitled document to run is saved first (the user is asked: save and run,
// or cancel). When any file of the quest (the file to run, the project's
// files, the files its `%include` lines name) is open with unsaved changes,
// the user is asked once with their list: save them all and run, run the
// versions saved on disk, or cancel; nothing is saved without that answer,
// unless the settings say to always save (Options, SaveBeforeRun, which the
// untitled document's question has a check box for). A failure is reported as
// an error.
TRunResult RunQuest(const QString& options, IRunOutput* output = nullptr);

