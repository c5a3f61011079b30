// The outline of a quest document: its location head lines and the inventory
// items it gives with "inv+", computed from its lines. Texts are UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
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

// What an update of a TOutlineIndex changed: Locations rows [LocationRow,
// LocationRow + RemovedLocations) of the outline before were replaced by rows
// [LocationRow, LocationRow + AddedLocations) of the outline now.
struct TOutlineChange {
    size_t LocationRow = 0;
    size_t RemovedLocations = 0;
    size_t AddedLocations = 0;
    bool InventoryChanged = false;
    bool LocationsChanged() const { return RemovedLocations > 0 || AddedLocations > 0; }
};

// The outline of a text kept up to date line by line: every location and
// every inventory item remembers the line (from 0) it was found on, so an
// edit of a few lines is scanned again in those lines only. The outline is
// always the one ScanOutline gives for the text.
class TOutlineIndex {
public:
    // Scans a whole text; every row of the outline counts as changed.
    TOutlineChange Scan(std::string_view text);
    // Lines [first, first + oldCount) of the text scanned so far are now the
    // lines of `lines` (split as ScanOutline splits them; their number is the
    // number of line breaks plus one); the lines behind them move with them.
    TOutlineChange Update(int first, int oldCount, std::string_view lines);
    const TOutline& Outline() const { return m_outline; }
    // The line each location stands on, in the order of Outline().Locations.
    const std::vector<int>& LocationLines() const { return m_locationLines; }

private:
    struct TItem {
        int line;
        int spelling; // in m_spellings
    };
    // The number of a name's spelling, kept from now on.
    int spellingOf(std::string_view name);
    static std::vector<TItem> itemsOf(const std::vector<std::pair<int, int>>& found);
    void rebuildInventory();

    TOutline m_outline;
    std::vector<int> m_locationLines;
    std::vector<TItem> m_items; // every item given, in order, repeats included
    // Every spelling of a name seen, and the number of its name with the
    // letter case folded: a text names a few thousand items a hundred
    // thousand times.
    std::vector<std::string> m_spellings;
    std::vector<int> m_spellingKey;
    std::unordered_map<std::string, int> m_spellingNumbers;
    std::unordered_map<std::string, int> m_keyNumbers;
};

// The Keywords panel: rebuilds the language's keyword list, then gives each
// entry's text before the first "|", trimmed, without the empty ones. Nothing
// when no language file is loaded.
std::vector<std::string> KeywordPanelEntries(TLang& lang);
