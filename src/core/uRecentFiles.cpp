/*
 * Keeps the recent paths in a vector, newest at the front, and moves them to and from the settings
 * file's MRUFiles section. Adding goes through removal first, so the list holds one entry per file
 * as SamePath judges it. Loading replays the stored keys through AddRecentFile, so a file read
 * from disk obeys the same length limit and duplicate rule.
 */
#include "core/uRecentFiles.h"

#include "core/uPathCompare.h"

#include <algorithm>

namespace {

constexpr const char* kSection = "MRUFiles";

std::string keyName(int n) { return "MRUFile" + std::to_string(n); }

} // namespace

void TRecentFiles::AddRecentFile(std::string_view path)
{
    if (path.empty())
        return;
    // Removing first means adding a path that is already listed moves it to the top instead of
    // listing it twice.
    RemoveRecentFile(path);
    m_files.insert(m_files.begin(), std::string(path));
    // The oldest entry is the one cut. For example, five entries plus a new one make six, and the
    // resize keeps the newest five.
    if (m_files.size() > static_cast<size_t>(kMaxEntries))
        m_files.resize(kMaxEntries);
}

void TRecentFiles::RemoveRecentFile(std::string_view path)
{
    std::erase_if(m_files, [&](const std::string& f) { return SamePath(f, path); });
}

std::string TRecentFiles::RecentFile(int index) const
{
    if (index < 0 || index >= RecentFileCount())
        return {};
    return m_files[static_cast<size_t>(index)];
}

void TRecentFiles::LoadRecentFiles(const TIniFile& ini)
{
    // Each key read is added on top and the list is cut to kMaxEntries, so only the five
    // lowest-numbered non-empty keys survive. With all twenty keys set, the list ends as MRUFile1
    // to MRUFile5.
    for (int n = kStoredKeys; n >= 1; --n) {
        const std::string path = ini.ReadString(kSection, keyName(n), "");
        if (!path.empty())
            AddRecentFile(path);
    }
}

TIniError TRecentFiles::SaveRecentFiles(TIniFile& ini) const
{
    // Deleting the keys past the list's end stops a later load from bringing back entries that
    // have since been removed.
    for (int i = 1; i <= kStoredKeys; ++i) {
        const TIniError err = i <= RecentFileCount()
                                  ? ini.WriteString(kSection, keyName(i), RecentFile(i - 1))
                                  : ini.DeleteKey(kSection, keyName(i));
        if (err)
            return err;
    }
    return std::nullopt;
}
