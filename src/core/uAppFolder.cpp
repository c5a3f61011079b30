#include "core/uAppFolder.h"

#include <filesystem>

#include <unistd.h>

std::string AppFolder;

namespace {

std::string configFolder;

std::string withSeparator(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

bool writable(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

} // namespace

void SetAppFolderFromProgram(const std::string& programPath)
{
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(programPath, ec);
    if (ec)
        full = programPath;
    AppFolder = withSeparator(full.parent_path().string());
}

void SetAppFolder(const std::string& folder)
{
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(folder.empty() ? "." : folder, ec);
    AppFolder = withSeparator(ec ? folder : full.lexically_normal().string());
}

std::string DataFolder()
{
    std::error_code ec;
    const std::string beside = AppFolder + "data/";
    if (std::filesystem::is_directory(beside, ec))
        return beside;
    const std::filesystem::path installed =
        (std::filesystem::path(AppFolder) / "../share/zakedit").lexically_normal();
    if (std::filesystem::is_directory(installed, ec))
        return withSeparator(installed.string());
    return beside;
}

std::string LanguageFolder() { return DataFolder() + "languages/"; }

void SetConfigFolderFallback(const std::string& folder) { configFolder = folder; }

const std::string& ConfigFolderFallback() { return configFolder; }

std::string SettingsFileName()
{
    const std::string beside = AppFolder + kSettingsFileName;
    std::error_code ec;
    const bool exists = std::filesystem::exists(beside, ec);
    // Writing replaces the file through a temporary file in the same folder, so
    // the folder must be writable too.
    if (writable(AppFolder.empty() ? "." : AppFolder) && (!exists || writable(beside)))
        return beside;
    if (configFolder.empty())
        return beside;
    std::filesystem::create_directories(configFolder, ec);
    return withSeparator(configFolder) + kSettingsFileName;
}
