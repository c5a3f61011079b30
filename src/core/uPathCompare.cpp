/*
 * Makes a path absolute and then resolves it through std::filesystem. When a step fails, it falls
 * back to a purely textual form, so each function returns a path even for files that do not exist.
 */
#include "core/uPathCompare.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

fs::path absoluteOf(std::string_view path)
{
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(std::string(path)), ec);
    return ec ? fs::path(std::string(path)) : p;
}

fs::path resolved(const fs::path& p)
{
    std::error_code ec;
    fs::path r = fs::weakly_canonical(p, ec);
    // weakly_canonical resolves the leading parts that exist, symbolic links included, and
    // normalizes the rest.
    return ec ? p.lexically_normal() : r;
}

} // namespace

std::string PhysicalPath(std::string_view path)
{
    if (path.empty())
        return {};
    const fs::path absolute = absoluteOf(path);
    fs::path name = absolute.filename();
    fs::path folder = absolute.parent_path();
    // "a/.." and "a/." in the last part are folders, not names to keep.
    if (name.empty() || name == "." || name == "..")
        return resolved(absolute).string();
    // Example: "/d/sub/../link" resolves "/d/sub/.." to "/d" and appends "link" without following
    // it.
    return (resolved(folder) / name).string();
}

std::string CanonicalPath(std::string_view path)
{
    if (path.empty())
        return {};
    return resolved(absoluteOf(path)).string();
}

bool SamePath(std::string_view a, std::string_view b)
{
    // Two empty paths match; an empty and a non-empty path never do.
    if (a.empty() || b.empty())
        return a.empty() && b.empty();
    return CanonicalPath(a) == CanonicalPath(b);
}
