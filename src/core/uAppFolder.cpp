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

namespace {

std::string installedDataFolder()
{
    return withSeparator((std::filesystem::path(AppFolder) / "../share/zakedit").lexically_normal().string());
}

} // namespace

bool IsInstalledProgram()
{
    std::error_code ec;
    return !std::filesystem::is_directory(AppFolder + "data/", ec) &&
           std::filesystem::is_directory(installedDataFolder(), ec);
}

std::string DataFolder()
{
    const std::string beside = AppFolder + "data/";
    return IsInstalledProgram() ? installedDataFolder() : beside;
}

std::string LanguageFolder() { return DataFolder() + "languages/"; }

void SetConfigFolderFallback(const std::string& folder) { configFolder = folder; }

const std::string& ConfigFolderFallback() { return configFolder; }

namespace {

// Moves a settings file left beside an installed program into the
// configuration folder, once: an existing file there is never replaced. The
// copy goes through a temporary name so a half-written file is never taken for
// the settings; the old file is removed when the program folder allows it.
void moveSettingsIntoConfigFolder(const std::string& beside, const std::string& target)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(beside, ec) || std::filesystem::exists(target, ec))
        return;
    const std::string temporary = target + ".moving";
    std::filesystem::remove(temporary, ec);
    if (!std::filesystem::copy_file(beside, temporary, ec) || ec) {
        std::filesystem::remove(temporary, ec);
        return;
    }
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return;
    }
    std::filesystem::remove(beside, ec);
}

} // namespace

std::string SettingsFileName()
{
    const std::string beside = AppFolder + kSettingsFileName;
    std::error_code ec;
    if (!configFolder.empty() && IsInstalledProgram()) {
        // An installed program's folder is shared by every user (and often on
        // PATH): the settings belong to the user's configuration folder.
        std::filesystem::create_directories(configFolder, ec);
        const std::string target = withSeparator(configFolder) + kSettingsFileName;
        moveSettingsIntoConfigFolder(beside, target);
        return target;
    }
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
