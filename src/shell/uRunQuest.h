// Running a quest in the external interpreter: what runs and how it is started.
//
// The interpreter is started without a shell: the program is the interpreter
// path and its arguments are the run options split into words as a shell
// would split them (quotes and backslashes, nothing expanded) followed by the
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

// The run options split into words as a POSIX shell splits a command line,
// without running anything: blanks (every character of code 32 or less)
// separate words; 'single quotes' keep everything up to the next single quote;
// "double quotes" keep everything, a backslash in them escaping only \, ", $
// and `; outside quotes a backslash keeps the next character. Quotes join the
// word they are in ("-s \"my save\"" gives -s and my save; "" gives an empty
// word). A quote left open runs to the end of the text. No variable, wildcard
// or command is expanded: $, *, ; and the rest are plain characters.
std::vector<std::string> SplitRunOptions(std::string_view options);

// The trimmed interpreter path as the program; the options split by
// SplitRunOptions; then the target, whole and unchanged.
TRunCommand RunCommandArguments(std::string_view interpreter, std::string_view options,
                                std::string_view target);

// True when the path names an existing file (not a folder).
bool RunFileExists(const std::string& path);

// True when the desktop would run the file rather than open it: an ELF
// program, a script starting with "#!", or a desktop launcher (".desktop", any
// case). The executable bit alone does not count: on FAT, NTFS and many
// network folders every file has it. A file that cannot be read, or is not a
// regular file, counts as runnable, so that nothing unknown is handed over.
bool IsRunnableFile(const std::string& path);

// The file to run: the project's main file, trimmed, when it is not empty and
// names an existing file; else the active document's file name exactly as the
// document holds it.
std::string RunTarget(std::string_view projectMainFile, std::string_view activeFileName);
