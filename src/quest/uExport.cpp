/*
 * Helpers both exports use: reading a source up to its first NUL byte, and replacing a file name's
 * extension through std::filesystem.
 */
#include "quest/uExport.h"

#include "core/uCodePage.h"

#include <filesystem>

bool ReadExportSource(const std::string& fileName, std::string& bytes, std::string& error)
{
    if (!ReadFileBytes(fileName, bytes, &error))
        return false;
    if (const size_t nul = bytes.find('\0'); nul != std::string::npos)
        bytes.resize(nul);
    return true;
}

std::string ChangeFileExtension(const std::string& fileName, std::string_view extension)
{
    std::filesystem::path p(fileName);
    p.replace_extension(std::filesystem::path(extension));
    return p.string();
}
