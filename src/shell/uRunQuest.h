// Running a quest in the external interpreter: what runs and how it is started.
//
// The interpreter is started without a shell: the program is the interpreter
// path and its arguments are the run options split at blanks followed by the
// quest file as one argument, so a path with blanks reaches the interpreter
// whole and nothing in a path is ever read as a command. The one-line form
// (interpreter, options and file joined by blanks) is kept as the record of
// what runs.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// A program and its arguments, as handed to the system without a shell.
struct TRunCommand {
    std::string Program;
    std::vector<std::string> Arguments;

    bool operator==(const TRunCommand&) const = default;
};

void PrintTo(const TRunCommand& command, std::ostream* os);

// The run options trimmed, followed by one blank when any are left: what goes
// between the interpreter and the quest file in the command line.
std::string RunOptionsPrefix(std::string_view options);

// The command line as one text: the trimmed interpreter path, a blank, the
// options prefix and the target, with no quotes anywhere.
std::string RunCommandLine(std::string_view interpreter, std::string_view options,
                           std::string_view target);

// The trimmed interpreter path as the program; the options split at blanks
// (every character of code 32 or less; runs of them make no empty argument);
// then the target, whole and unchanged.
TRunCommand RunCommandArguments(std::string_view interpreter, std::string_view options,
                                std::string_view target);

// True when the path names an existing file (not a folder).
bool RunFileExists(const std::string& path);

// The file to run: the project's main file, trimmed, when it is not empty and
// names an existing file; else the active document's file name exactly as the
// document holds it.
std::string RunTarget(std::string_view projectMainFile, std::string_view activeFileName);
