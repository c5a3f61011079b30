// The program folder and the files kept beside the program.
#pragma once

#include <string>

// Folder of the program file, always ending with "/".
extern std::string AppFolder;

// Sets AppFolder from the program file's full path (argv[0] resolved by the caller).
void SetAppFolderFromProgram(const std::string& programPath);
// AppFolder + "data/languages/".
std::string LanguageFolder();
