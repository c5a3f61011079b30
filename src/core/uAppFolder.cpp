#include "core/uAppFolder.h"

#include <filesystem>

std::string AppFolder;

void SetAppFolderFromProgram(const std::string& programPath)
{
    std::string folder = std::filesystem::path(programPath).parent_path().string();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    AppFolder = folder;
}

std::string LanguageFolder() { return AppFolder + "data/languages/"; }
