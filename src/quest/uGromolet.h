// The Gromolet export: a quest source whose lines are hidden in randomly named
// string variables that a new first line defines, so the quest decodes itself.
#pragma once

#include "quest/uExport.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

using TExplodeResult = std::vector<std::string>;

// The pieces between occurrences of `separator`; n separators give n + 1
// pieces, empty ones included; an empty text gives one empty piece.
TExplodeResult ExplodeByChar(char separator, std::string_view text);
// Pieces of `size` characters (UTF-8 code points, never cut inside one) and a
// last piece with the rest; an empty text gives one empty piece. A size below 1
// gives the whole text as one piece.
TExplodeResult ExplodeByLength(int size, std::string_view text);

// A uniformly drawn whole number from low to high inclusive. The generator is
// seeded from the system's entropy and the clock at start, so every run
// differs, unless SeedScrambler fixes the sequence.
int RandomInRange(int low, int high);
void SeedScrambler(std::uint32_t seed);

// The 116 letters variable names are made of, as UTF-8: A..Z, a..z, А..Я, а..я.
const std::vector<std::string_view>& ScrambleAlphabet();

// Names given out during the current export, in order, with a set for the
// uniqueness test so that a large export stays linear.
class TNameList {
public:
    void Clear();
    void Reserve(size_t count);
    bool Contains(const std::string& name) const { return m_index.count(name) != 0; }
    void Add(const std::string& name);
    size_t Count() const { return m_items.size(); }
    const std::vector<std::string>& Items() const { return m_items; }

private:
    std::vector<std::string> m_items;
    std::unordered_set<std::string> m_index;
};

extern TNameList UsedNames;

// Eight letters of ScrambleAlphabet, drawn until the name is not yet in
// UsedNames (letter case counting); the name is added there.
std::string NewScrambleName();

// The export on UTF-8 lines without files: empties UsedNames and returns the
// output lines, "cls" with the sorted definitions first.
std::vector<std::string> GromoletLines(const std::vector<std::string_view>& sourceLines);

// game.qst and game both give game.enc.qst.
std::string GromoletTargetName(const std::string& sourceName);

// Reads the source (to its first NUL) in its code page, Windows-1251 unless it
// is UTF-8, and writes GromoletLines of it, each followed by CR LF, in the same
// code page to GromoletTargetName(fileName). The target is replaced only when
// it has been written completely.
TExportResult ExportGromolet(const std::string& fileName);
