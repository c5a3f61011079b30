// The recent-files list: at most five full paths, newest first. Paths are
// matched as the file system matches them (SamePath: letter case counts, two
// spellings of one file are one entry).
#pragma once

#include "core/uIniFile.h"

#include <string>
#include <string_view>
#include <vector>

class TRecentFiles {
public:
    static constexpr int kMaxEntries = 5;
    // The settings file keeps this many keys for the list (MRUFile1..MRUFile20).
    static constexpr int kStoredKeys = 20;

    // Puts the path on top, removing any equal entry; an empty path is ignored.
    void AddRecentFile(std::string_view path);
    void RemoveRecentFile(std::string_view path);
    int RecentFileCount() const { return static_cast<int>(m_files.size()); }
    // The entry at the zero-based index, or the empty text outside the list.
    std::string RecentFile(int index) const;

    // Reads section MRUFiles from MRUFile20 down to MRUFile1, adding every
    // non-empty one, so MRUFile1 ends on top.
    void LoadRecentFiles(const TIniFile& ini);
    // Writes MRUFile1..MRUFile20: entry i-1 when it exists, else deletes the key.
    // Stops at the first failed write and returns its error.
    [[nodiscard]] TIniError SaveRecentFiles(TIniFile& ini) const;

private:
    std::vector<std::string> m_files;
};
