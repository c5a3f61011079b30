// The project file (.qsproj): an INI file with the main file in section
// "Project" and the project's files, in order, under the keys "0" to "1000" of
// section "Files".
#pragma once

#include "core/uIniFile.h"

#include <ostream>
#include <string>
#include <vector>

// The highest entry number that is read: a project holds at most 1001 files.
inline constexpr int kProjectMaxEntry = 1000;

// A project as it is held in memory.
struct TProject {
    std::vector<std::string> Files; // full paths, in the user's order
    std::string MainFile;           // empty when the project has none

    bool operator==(const TProject&) const = default;
};

void PrintTo(const TProject& project, std::ostream* os);

// Reads the main file (as stored) and the entries 0 to 1000 of "Files" in
// ascending number, trimmed; blank entries are skipped and gaps close up.
// Every other key is ignored.
TProject ProjectFromIni(const TIniDocument& doc);

// Writes the project into the document: "MainFile" always (empty when there is
// none), each file under the key of its position, then, for a list of at most
// 1000 entries, deletes the keys from the list's length up to "1000" so that
// nothing of an earlier, longer list survives. Other sections and keys stay.
// A path that would change the file's structure (a line break) is refused and
// the document is left as it was.
[[nodiscard]] TIniError ProjectToIni(const TProject& project, TIniDocument& doc);

// How a project file names a file: relative to the project file's folder for
// a file inside it (so the folder can be moved or shared), else the full path.
std::string StoredProjectPath(const std::string& projectFolder, const std::string& path);
// The full path of an entry as stored: relative ones start from the folder,
// full ones are taken as they are.
std::string ProjectPathFromStored(const std::string& projectFolder, const std::string& stored);

// Reads a project file, entries and main file as full paths. A missing,
// unreadable or empty file gives an empty project, without a message.
TProject LoadProjectFile(const std::string& fileName);

// Writes the project into the file in one go (files inside its folder as
// relative paths), keeping what the program does not know of the file. Returns the message to show when the file cannot be read
// back first, a path is refused, or the file cannot be written; the file is
// then left as it was.
[[nodiscard]] TIniError SaveProjectFile(const std::string& fileName, const TProject& project);

// Makes an empty (zero-byte) project file, replacing a file of that name.
[[nodiscard]] TIniError CreateEmptyProjectFile(const std::string& fileName);
