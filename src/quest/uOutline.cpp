#include "quest/uOutline.h"

#include "core/untLang.h"
#include "core/uUtils.h"
#include "quest/uTextCase.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <unordered_set>

namespace {

// At most this many parts holding "inv+ " are examined on one line.
constexpr int kMaxInventoryParts = 256;

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Offset of the first "inv+ " in `s` with A..Z read as a..z, or npos. Looks
// for the rare "+ " first so that ordinary lines cost one memchr.
size_t findInvPlus(std::string_view s)
{
    size_t from = 0;
    for (;;) {
        const size_t p = s.find('+', from);
        if (p == std::string_view::npos)
            return p;
        if (p >= 3 && p + 1 < s.size() && s[p + 1] == ' ' && lowerAscii(s[p - 3]) == 'i'
            && lowerAscii(s[p - 2]) == 'n' && lowerAscii(s[p - 1]) == 'v')
            return p - 3;
        from = p + 1;
    }
}

// The piece of `s` after the first `sep` up to the next one (or the end).
std::string_view secondPiece(std::string_view s, size_t first, char sep)
{
    const size_t next = s.find(sep, first + 1);
    return s.substr(first + 1, next == std::string_view::npos ? std::string_view::npos
                                                               : next - first - 1);
}

// Finds the location heads and the inventory items of lines and hands them
// to a sink: sink.location(text) and sink.item(name).
template <typename Sink>
class TOutlineScanner {
public:
    explicit TOutlineScanner(Sink& sink) : m_sink(sink) {}

    void scanLine(std::string_view line)
    {
        const std::string_view t = TrimView(line);
        if (t.empty())
            return;
        if (t.front() == ':')
            m_sink.location(t);
        const size_t at = findInvPlus(t);
        if (at != std::string_view::npos)
            scanInventory(t.substr(at));
    }

private:
    void scanInventory(std::string_view s)
    {
        int examined = 0;
        size_t start = 0;
        for (;;) {
            const size_t amp = s.find('&', start);
            const std::string_view part =
                s.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
            if (findInvPlus(part) != std::string_view::npos) {
                takeItem(part);
                if (++examined >= kMaxInventoryParts)
                    return;
            }
            if (amp == std::string_view::npos)
                return;
            start = amp + 1;
        }
    }

    void takeItem(std::string_view part)
    {
        std::string_view q = TrimView(part);
        if (const size_t semi = q.find(';'); semi != std::string_view::npos)
            q = q.substr(0, semi);
        // The command's four characters go, wherever "inv+ " stood in the part.
        q = q.substr(Utf8Offset(q, 4));
        std::string_view name = q;
        if (const size_t comma = q.find(','); comma != std::string_view::npos)
            name = secondPiece(q, comma, ','); // a count before the comma is skipped
        name = TrimView(name);
        if (name.empty())
            return;
        if (name.find('#') != std::string_view::npos) {
            if (const size_t blank = name.find(' '); blank != std::string_view::npos)
                name = TrimView(secondPiece(name, blank, ' '));
        }
        m_sink.item(name);
    }

    Sink& m_sink;
};

// Collects a whole outline: items in order of first appearance.
class TOutlineSink {
public:
    explicit TOutlineSink(TOutline& out) : m_out(out) {}
    void location(std::string_view text) { m_out.Locations.emplace_back(text); }
    void item(std::string_view name)
    {
        m_key.clear();
        AppendFoldedLetterCase(name, m_key);
        if (m_seen.insert(m_key).second)
            m_out.Inventory.emplace_back(name);
    }

private:
    TOutline& m_out;
    std::unordered_set<std::string> m_seen; // folded names already listed
    std::string m_key;
};

// Calls scan(line) for every line of the text; lines end at CR LF, a lone CR
// or a lone LF. The empty line after a final line break is not visited.
template <typename Scan>
void forEachLine(std::string_view text, Scan&& scan)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    // The next CR and the next LF, each searched again only once passed, so a
    // file with one kind of line break costs one memchr pass for the other.
    auto next = [end](const char* from, char c) {
        const void* hit = std::memchr(from, c, static_cast<size_t>(end - from));
        return hit ? static_cast<const char*>(hit) : end;
    };
    const char* cr = next(p, '\r');
    const char* lf = next(p, '\n');
    while (p < end) {
        if (cr < p)
            cr = next(p, '\r');
        if (lf < p)
            lf = next(p, '\n');
        const char* br = cr < lf ? cr : lf;
        scan(std::string_view(p, static_cast<size_t>(br - p)));
        if (br == end)
            break;
        p = br + 1;
        if (*br == '\r' && p < end && *p == '\n')
            ++p;
    }
}

} // namespace

TOutline ScanOutline(std::string_view text)
{
    TOutline out;
    TOutlineSink sink(out);
    TOutlineScanner scanner(sink);
    forEachLine(text, [&](std::string_view line) { scanner.scanLine(line); });
    return out;
}

TOutline ScanOutlineLines(const std::vector<std::string>& lines)
{
    TOutline out;
    TOutlineSink sink(out);
    TOutlineScanner scanner(sink);
    for (const std::string& line : lines)
        scanner.scanLine(line);
    return out;
}

namespace {

// Collects the locations and items of lines with the line each stands on;
// an item is kept as the number `spelling` gives its name.
struct TLineSink {
    std::function<int(std::string_view)> spelling;
    int line = 0;
    std::vector<std::string> locations;
    std::vector<int> locationLines;
    std::vector<std::pair<int, int>> items;
    void location(std::string_view text)
    {
        locations.emplace_back(text);
        locationLines.push_back(line);
    }
    void item(std::string_view name) { items.emplace_back(line, spelling(name)); }

    // Scans the lines of `text`, the first of them numbered `first`; gives
    // the number of lines.
    int scan(std::string_view text, int first)
    {
        TOutlineScanner scanner(*this);
        line = first;
        forEachLine(text, [&](std::string_view l) {
            scanner.scanLine(l);
            ++line;
        });
        return line - first;
    }
};

// The number of lines of `text` as forEachLine splits it, counting an empty
// last line after a final line break (and one line for an empty text).
int lineCount(std::string_view text)
{
    int count = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            ++count;
    }
    return count;
}

} // namespace

TOutlineChange TOutlineIndex::Scan(std::string_view text)
{
    TOutlineChange change;
    m_spellings.clear();
    m_spellingKey.clear();
    m_spellingNumbers.clear();
    m_keyNumbers.clear();
    TLineSink sink;
    sink.spelling = [this](std::string_view name) { return spellingOf(name); };
    sink.scan(text, 0);
    // A list that did not change is not reported (rebuilding a list of a
    // hundred thousand rows costs time).
    if (sink.locations != m_outline.Locations) {
        change.RemovedLocations = m_outline.Locations.size();
        change.AddedLocations = sink.locations.size();
        m_outline.Locations = std::move(sink.locations);
    }
    m_locationLines = std::move(sink.locationLines);
    m_items = itemsOf(sink.items);
    std::vector<std::string> before = std::move(m_outline.Inventory);
    rebuildInventory();
    change.InventoryChanged = m_outline.Inventory != before;
    return change;
}

TOutlineChange TOutlineIndex::Update(int first, int oldCount, std::string_view lines)
{
    TOutlineChange change;
    first = std::max(first, 0);
    oldCount = std::max(oldCount, 0);
    const int end = first + oldCount; // the first line behind the old ones
    TLineSink sink;
    sink.spelling = [this](std::string_view name) { return spellingOf(name); };
    sink.scan(lines, first);
    const int shift = lineCount(lines) - oldCount;

    // Locations: the rows of the old lines go, the new ones come in their place.
    const auto lineBegin = std::lower_bound(m_locationLines.begin(), m_locationLines.end(), first);
    const auto lineEnd = std::lower_bound(lineBegin, m_locationLines.end(), end);
    const auto row = static_cast<size_t>(lineBegin - m_locationLines.begin());
    const auto removed = static_cast<size_t>(lineEnd - lineBegin);
    const bool same = removed == sink.locations.size()
                      && std::equal(sink.locations.begin(), sink.locations.end(),
                                    m_outline.Locations.begin() + static_cast<std::ptrdiff_t>(row));
    if (shift != 0)
        for (auto it = lineEnd; it != m_locationLines.end(); ++it)
            *it += shift;
    if (same) {
        std::copy(sink.locationLines.begin(), sink.locationLines.end(), lineBegin);
    } else {
        auto& locations = m_outline.Locations;
        const auto at = locations.begin() + static_cast<std::ptrdiff_t>(row);
        locations.erase(at, at + static_cast<std::ptrdiff_t>(removed));
        locations.insert(locations.begin() + static_cast<std::ptrdiff_t>(row),
                         std::make_move_iterator(sink.locations.begin()), std::make_move_iterator(sink.locations.end()));
        const auto lineAt = m_locationLines.erase(lineBegin, lineEnd);
        m_locationLines.insert(lineAt, sink.locationLines.begin(), sink.locationLines.end());
        change.LocationRow = row;
        change.RemovedLocations = removed;
        change.AddedLocations = sink.locations.size();
    }

    // Items: the same; the inventory is listed again only when an item of
    // the old or the new lines may change it.
    const auto byLine = [](const TItem& item, int line) { return item.line < line; };
    const auto itemBegin = std::lower_bound(m_items.begin(), m_items.end(), first, byLine);
    const auto itemEnd = std::lower_bound(itemBegin, m_items.end(), end, byLine);
    if (shift != 0)
        for (auto it = itemEnd; it != m_items.end(); ++it)
            it->line += shift;
    if (itemBegin != itemEnd || !sink.items.empty()) {
        const std::vector<TItem> items = itemsOf(sink.items);
        const auto at = m_items.erase(itemBegin, itemEnd);
        m_items.insert(at, items.begin(), items.end());
        std::vector<std::string> before = std::move(m_outline.Inventory);
        rebuildInventory();
        change.InventoryChanged = m_outline.Inventory != before;
    }
    return change;
}

int TOutlineIndex::spellingOf(std::string_view name)
{
    const auto [it, added] = m_spellingNumbers.try_emplace(std::string(name), static_cast<int>(m_spellings.size()));
    if (added) {
        m_spellings.emplace_back(name);
        std::string key;
        AppendFoldedLetterCase(name, key);
        m_spellingKey.push_back(m_keyNumbers.try_emplace(std::move(key), static_cast<int>(m_keyNumbers.size())).first->second);
    }
    return it->second;
}

std::vector<TOutlineIndex::TItem> TOutlineIndex::itemsOf(const std::vector<std::pair<int, int>>& found)
{
    std::vector<TItem> items;
    items.reserve(found.size());
    for (const auto& [line, spelling] : found)
        items.push_back({line, spelling});
    return items;
}

void TOutlineIndex::rebuildInventory()
{
    m_outline.Inventory.clear();
    std::vector<char> seen(m_keyNumbers.size(), 0);
    for (const TItem& item : m_items) {
        char& listed = seen[static_cast<size_t>(m_spellingKey[static_cast<size_t>(item.spelling)])];
        if (!listed) {
            listed = 1;
            m_outline.Inventory.push_back(m_spellings[static_cast<size_t>(item.spelling)]);
        }
    }
}

std::vector<std::string> KeywordPanelEntries(TLang& lang)
{
    lang.BuildKeywordList();
    std::vector<std::string> entries;
    if (!lang.LangLoaded)
        return entries;
    for (const std::string& entry : lang.LangKeywords) {
        std::string keyword = Trim(BeforeSeparator(entry, "|"));
        if (!keyword.empty())
            entries.push_back(std::move(keyword));
    }
    return entries;
}
