// The file identity rule of core/uPathCompare.h for paths the windows hold
// as QString: the path goes to the rule in the file system's own encoding.
#pragma once

#include <QString>

#include <string>
#include <string_view>

// The path in the file system's encoding (QFile::encodeName), and back.
std::string LocalPath(const QString& path);
QString FromLocalPath(std::string_view path);

// True when both paths name one file (SamePath: letter case counts, links
// and "." or ".." resolved).
bool SameFile(const QString& a, const QString& b);
bool SameFile(const QString& a, std::string_view b);

// The key two spellings of one file share (CanonicalPath); empty for empty.
QString FileIdentity(const QString& path);
