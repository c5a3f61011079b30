// The outline of a quest document: its location head lines and the inventory
// items it gives with "inv+", computed from its lines. Texts are UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class TLang;

struct TOutline {
    std::vector<std::string> Locations; // trimmed head lines, in line order, duplicates kept
    std::vector<std::string> Inventory; // item names in order of first appearance, no two equal
                                        // when Latin and Cyrillic letter case is ignored
    bool operator==(const TOutline&) const = default;
};

// Scans a whole text; lines end at CR LF, a lone CR or a lone LF. The text is
// read in place, never copied line by line.
TOutline ScanOutline(std::string_view text);
TOutline ScanOutlineLines(const std::vector<std::string>& lines);

// The Keywords panel: rebuilds the language's keyword list, then gives each
// entry's text before the first "|", trimmed, without the empty ones. Nothing
// when no language file is loaded.
std::vector<std::string> KeywordPanelEntries(TLang& lang);
