#include "quest/uOutline.h"

#include "core/untLang.h"
#include "core/uUtils.h"
#include "quest/uTextCase.h"

#include <cstring>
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

class TOutlineScanner {
public:
    explicit TOutlineScanner(TOutline& out) : m_out(out) {}

    void scanLine(std::string_view line)
    {
        const std::string_view t = TrimView(line);
        if (t.empty())
            return;
        if (t.front() == ':')
            m_out.Locations.emplace_back(t);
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
        addItem(name);
    }

    void addItem(std::string_view name)
    {
        m_key.clear();
        AppendFoldedLetterCase(name, m_key);
        if (m_seen.insert(m_key).second)
            m_out.Inventory.emplace_back(name);
    }

    TOutline& m_out;
    std::unordered_set<std::string> m_seen; // folded names already listed
    std::string m_key;
};

} // namespace

TOutline ScanOutline(std::string_view text)
{
    TOutline out;
    TOutlineScanner scanner(out);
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
        scanner.scanLine(std::string_view(p, static_cast<size_t>(br - p)));
        if (br == end)
            break;
        p = br + 1;
        if (*br == '\r' && p < end && *p == '\n')
            ++p;
    }
    return out;
}

TOutline ScanOutlineLines(const std::vector<std::string>& lines)
{
    TOutline out;
    TOutlineScanner scanner(out);
    for (const std::string& line : lines)
        scanner.scanLine(line);
    return out;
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
