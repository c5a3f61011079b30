// The program folder and the files kept beside the program.
#pragma once

#include <string>

// Folder of the program file, always ending with "/".
extern std::string AppFolder;

// Sets AppFolder from the program file's full path (a relative path is taken
// from the current folder).
void SetAppFolderFromProgram(const std::string& programPath);
// Sets AppFolder to a folder (QCoreApplication::applicationDirPath in the UI).
void SetAppFolder(const std::string& folder);
// The folder of the program's data (languages, help), ending with "/":
// AppFolder + "data/" beside the program (the build folder, a copy unpacked
// anywhere), else AppFolder + "../share/zakedit/" of an installed program when
// that exists, else AppFolder + "data/".
std::string DataFolder();
// An installed program: no data folder beside it, and "../share/zakedit" there.
bool IsInstalledProgram();
// DataFolder() + "languages/".
std::string LanguageFolder();

// The settings file's name without folder.
inline constexpr const char* kSettingsFileName = "ZAKEdit.ini";

// The user's configuration folder, used for the settings file when the program
// folder cannot be written. The model cannot ask the desktop for it, so the user
// interface sets it at start (QStandardPaths::AppConfigLocation); empty when unset.
void SetConfigFolderFallback(const std::string& folder);
const std::string& ConfigFolderFallback();

// The settings file. An installed program (see IsInstalledProgram) keeps it in
// the configuration folder, moving a file found beside the program there once.
// Otherwise the program is called zakedit, so its "own name with .ini"
// and AppFolder + "ZAKEdit.ini" are taken as one file: AppFolder + "ZAKEdit.ini"
// when that file can be written (it exists and is writable, or it is missing and
// the folder is writable); otherwise the same name in the configuration folder,
// which is created when missing. Without a configuration folder the program
// folder's name is kept, and writing it reports the error.
std::string SettingsFileName();
