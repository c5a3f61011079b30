// Paths compared as the file system compares them: letter case counts, and
// two spellings of one file (through "..", "." or a symbolic link) are one.
#pragma once

#include <string>
#include <string_view>

// The absolute path with every folder part resolved as the file system
// resolves it (symbolic links to folders followed, "." and ".." taken away),
// while the last part keeps its own name, so a symbolic link to a file stays
// the link. Parts that do not exist are kept as written. Empty for empty.
std::string PhysicalPath(std::string_view path);

// The file the path finally names: PhysicalPath with a symbolic link in the
// last part followed too.
std::string CanonicalPath(std::string_view path);

// True when both paths name one file: their canonical paths are equal,
// letter case included.
bool SamePath(std::string_view a, std::string_view b);
