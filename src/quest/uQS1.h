// The qs1 export: every byte of the source through a fixed self-inverse map.
#pragma once

#include "quest/uExport.h"

#include <cstdint>
#include <string>
#include <string_view>

// Bytes 0..31 stay; 32..255 become 287 - b. Applying it twice gives b back.
std::uint8_t EncodeQs1Char(std::uint8_t b);
// The line with every byte mapped.
std::string EncodeQs1Line(std::string_view line);

// game.qst -> game.qs1; a name without extension gets ".qs1" appended.
std::string Qs1TargetName(const std::string& sourceName);

// Reads the source's bytes as they are (to the first NUL), maps every line and
// writes the lines, each followed by CR LF, to Qs1TargetName(fileName). The
// target is replaced only when it has been written completely.
TExportResult ExportQs1(const std::string& fileName);
