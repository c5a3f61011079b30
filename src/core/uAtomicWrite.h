// The safe file writer: a file written whole or not at all.
#pragma once

#include <string>
#include <string_view>

// Writes a file so that a failed write leaves the old file as it was.
//
// A symbolic link is followed: its target gets the bytes and the link stays.
// Normally the bytes go to a temporary file in the target's folder that is
// renamed over the target once complete, keeping the target's mode and, as far
// as the process may, its owner, group and extended attributes. The file is
// instead written in place, after a backup copy that is removed on success,
// when it has other hard links, when its owner or group could not be kept, or
// when its folder cannot take a temporary file; a failed in-place write puts
// the backup's bytes back (or keeps the backup and names it in the error).
bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* error = nullptr);
