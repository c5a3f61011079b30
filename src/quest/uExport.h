// What the two export encoders share: their result and the reading of a source.
#pragma once

#include <string>
#include <string_view>

// The outcome of an export: the file written, or why nothing was written.
struct TExportResult {
    bool ok = false;
    std::string targetPath;
    std::string error;

    bool operator==(const TExportResult&) const = default;
};

// Reads the source's bytes up to, not including, its first NUL byte (the
// exports ignore everything behind one). Returns false and the reason when the
// file cannot be read.
bool ReadExportSource(const std::string& fileName, std::string& bytes, std::string& error);

// The source's name with the extension of its file name (not of a folder)
// replaced by `extension`, or with `extension` appended when it has none.
std::string ChangeFileExtension(const std::string& fileName, std::string_view extension);
