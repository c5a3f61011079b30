#include "documents/uSearchEngine.h"

#include "core/uUtils.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>

TSearchSettings SearchSettings;

namespace {

// ---- Case folding -------------------------------------------------------

// Simple case folding of U+0080..U+052F as runs: every `step`-th code point
// from first to last folds to itself plus delta.
struct TFoldRun {
    char16_t first;
    char16_t last;
    int delta;
    int step;
};

constexpr TFoldRun kFoldRuns[] = {
    {0x00B5, 0x00B5, 775, 1},  {0x00C0, 0x00D6, 32, 1},   {0x00D8, 0x00DE, 32, 1},
    {0x0100, 0x012E, 1, 2},    {0x0132, 0x0136, 1, 2},    {0x0139, 0x0147, 1, 2},
    {0x014A, 0x0176, 1, 2},    {0x0178, 0x0178, -121, 1}, {0x0179, 0x017D, 1, 2},
    {0x0181, 0x0181, 210, 1},  {0x0182, 0x0184, 1, 2},    {0x0186, 0x0186, 206, 1},
    {0x0187, 0x0187, 1, 1},    {0x0189, 0x018A, 205, 1},  {0x018B, 0x018B, 1, 1},
    {0x018E, 0x018E, 79, 1},   {0x018F, 0x018F, 202, 1},  {0x0190, 0x0190, 203, 1},
    {0x0191, 0x0191, 1, 1},    {0x0193, 0x0193, 205, 1},  {0x0194, 0x0194, 207, 1},
    {0x0196, 0x0196, 211, 1},  {0x0197, 0x0197, 209, 1},  {0x0198, 0x0198, 1, 1},
    {0x019C, 0x019C, 211, 1},  {0x019D, 0x019D, 213, 1},  {0x019F, 0x019F, 214, 1},
    {0x01A0, 0x01A4, 1, 2},    {0x01A6, 0x01A6, 218, 1},  {0x01A7, 0x01A7, 1, 1},
    {0x01A9, 0x01A9, 218, 1},  {0x01AC, 0x01AC, 1, 1},    {0x01AE, 0x01AE, 218, 1},
    {0x01AF, 0x01AF, 1, 1},    {0x01B1, 0x01B2, 217, 1},  {0x01B3, 0x01B5, 1, 2},
    {0x01B7, 0x01B7, 219, 1},  {0x01B8, 0x01B8, 1, 1},    {0x01BC, 0x01BC, 1, 1},
    {0x01C4, 0x01C4, 2, 1},    {0x01C5, 0x01C5, 1, 1},    {0x01C7, 0x01C7, 2, 1},
    {0x01C8, 0x01C8, 1, 1},    {0x01CA, 0x01CA, 2, 1},    {0x01CB, 0x01DB, 1, 2},
    {0x01DE, 0x01EE, 1, 2},    {0x01F1, 0x01F1, 2, 1},    {0x01F2, 0x01F4, 1, 2},
    {0x01F6, 0x01F6, -97, 1},  {0x01F7, 0x01F7, -56, 1},  {0x01F8, 0x021E, 1, 2},
    {0x0220, 0x0220, -130, 1}, {0x0222, 0x0232, 1, 2},    {0x023B, 0x023B, 1, 1},
    {0x023D, 0x023D, -163, 1}, {0x0241, 0x0241, 1, 1},    {0x0243, 0x0243, -195, 1},
    {0x0244, 0x0244, 69, 1},   {0x0245, 0x0245, 71, 1},   {0x0246, 0x024E, 1, 2},
    {0x0345, 0x0345, 116, 1},  {0x0370, 0x0372, 1, 2},    {0x0376, 0x0376, 1, 1},
    {0x037F, 0x037F, 116, 1},  {0x0386, 0x0386, 38, 1},   {0x0388, 0x038A, 37, 1},
    {0x038C, 0x038C, 64, 1},   {0x038E, 0x038F, 63, 1},   {0x0391, 0x03A1, 32, 1},
    {0x03A3, 0x03AB, 32, 1},   {0x03C2, 0x03C2, 1, 1},    {0x03CF, 0x03CF, 8, 1},
    {0x03D0, 0x03D0, -30, 1},  {0x03D1, 0x03D1, -25, 1},  {0x03D5, 0x03D5, -15, 1},
    {0x03D6, 0x03D6, -22, 1},  {0x03D8, 0x03EE, 1, 2},    {0x03F0, 0x03F0, -54, 1},
    {0x03F1, 0x03F1, -48, 1},  {0x03F4, 0x03F4, -60, 1},  {0x03F5, 0x03F5, -64, 1},
    {0x03F7, 0x03F7, 1, 1},    {0x03F9, 0x03F9, -7, 1},   {0x03FA, 0x03FA, 1, 1},
    {0x03FD, 0x03FF, -130, 1}, {0x0400, 0x040F, 80, 1},   {0x0410, 0x042F, 32, 1},
    {0x0460, 0x0480, 1, 2},    {0x048A, 0x04BE, 1, 2},    {0x04C0, 0x04C0, 15, 1},
    {0x04C1, 0x04CD, 1, 2},    {0x04D0, 0x052E, 1, 2},
};

constexpr char32_t kFoldLimit = 0x530;

struct TFoldTable {
    char16_t map[kFoldLimit];
};

constexpr TFoldTable MakeFoldTable()
{
    TFoldTable table{};
    for (char32_t c = 0; c < kFoldLimit; ++c)
        table.map[c] = static_cast<char16_t>(c);
    for (char32_t c = 'A'; c <= 'Z'; ++c)
        table.map[c] = static_cast<char16_t>(c + 32);
    for (const TFoldRun& run : kFoldRuns)
        for (int c = run.first; c <= run.last; c += run.step)
            table.map[c] = static_cast<char16_t>(c + run.delta);
    return table;
}

constexpr TFoldTable kFold = MakeFoldTable();

// Folding must keep every character's UTF-8 length so that byte offsets into
// a folded line hold for the line itself.
constexpr bool FoldKeepsLengths()
{
    for (char32_t c = 0; c < kFoldLimit; ++c) {
        const char32_t f = kFold.map[c];
        if ((c < 0x80) != (f < 0x80) || f >= 0x800)
            return false;
    }
    return true;
}
static_assert(FoldKeepsLengths());

// Writes the folded form of src to dst, which has room for src.size() bytes.
void FoldInto(std::string_view src, char* dst)
{
    const size_t n = src.size();
    size_t i = 0;
    while (i < n) {
        const auto b = static_cast<unsigned char>(src[i]);
        if (b < 0x80) {
            dst[i] = static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
            ++i;
            continue;
        }
        if (b >= 0xC2 && b <= 0xDF && i + 1 < n
            && (static_cast<unsigned char>(src[i + 1]) & 0xC0) == 0x80) {
            char32_t c = (char32_t(b & 0x1F) << 6) | (static_cast<unsigned char>(src[i + 1]) & 0x3F);
            if (c < kFoldLimit)
                c = kFold.map[c];
            dst[i] = static_cast<char>(0xC0 | (c >> 6));
            dst[i + 1] = static_cast<char>(0x80 | (c & 0x3F));
            i += 2;
            continue;
        }
        dst[i] = src[i];
        ++i;
    }
}

// ---- UTF-8 decoding for the whole-word test -------------------------------

constexpr char32_t kInvalid = 0xFFFD;

// The code point that starts at byte i; kInvalid for a broken sequence.
char32_t DecodeAt(std::string_view s, size_t i, size_t* length = nullptr)
{
    const auto b = static_cast<unsigned char>(s[i]);
    size_t len = 1;
    char32_t c = kInvalid;
    if (b < 0x80) {
        c = b;
    } else if (b >= 0xC2 && b <= 0xF4) {
        len = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (i + len <= s.size()) {
            c = b & (0x7F >> len);
            for (size_t k = 1; k < len; ++k) {
                const auto t = static_cast<unsigned char>(s[i + k]);
                if ((t & 0xC0) != 0x80) {
                    c = kInvalid;
                    break;
                }
                c = (c << 6) | (t & 0x3F);
            }
        }
    }
    if (length)
        *length = len;
    return c;
}

// The code point that ends right before byte i (i > 0).
char32_t DecodeBefore(std::string_view s, size_t i)
{
    size_t j = i - 1;
    while (j > 0 && i - j < 4 && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80)
        --j;
    size_t len = 0;
    const char32_t c = DecodeAt(s, j, &len);
    return j + len == i ? c : kInvalid;
}

struct TCodeRange {
    char32_t first;
    char32_t last;
};

constexpr TCodeRange kWordRanges[] = {
#include "documents/uSearchWordChars.inc"
};

// ---- Line breaks in replacement texts -------------------------------------

// Number of line breaks (CR LF, CR, LF) in text and the byte length of its
// part after the last one.
int CountLineBreaks(std::string_view text, size_t* tail)
{
    int breaks = 0;
    size_t lastEnd = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            ++breaks;
            lastEnd = i + 1;
        }
    }
    *tail = text.size() - lastEnd;
    return breaks;
}

std::vector<std::string> SplitAtLineBreaks(std::string_view text)
{
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            parts.emplace_back();
        } else {
            parts.back() += text[i];
        }
    }
    return parts;
}

// ---- Scope ----------------------------------------------------------------

// Where matches may lie: lines firstLine..lastLine; on the first line from
// firstColumn, on the last up to lastColumn (bytes); or, for a column-mode
// selection, between the character columns leftChar and rightChar of every
// line.
struct TScope {
    int firstLine = 0;
    int lastLine = -1;
    size_t firstColumn = 0;
    size_t lastColumn = SIZE_MAX;
    bool columns = false;
    int leftChar = 0;
    int rightChar = 0;
};

TSearchPos ClampPos(TSearchPos pos, int lineCount)
{
    if (pos.line < 0)
        return {0, 0};
    if (pos.line >= lineCount)
        return {lineCount - 1, INT_MAX};
    return {pos.line, std::max(pos.column, 0)};
}

// Where a search that goes on from the caret starts (forwards) or ends
// (backwards): behind the selection or before it, so that a repeated search
// never takes the match it selected last again, whichever end the caret is at.
TSearchPos ContinueFrom(const TSearchRequest& request, bool backwards)
{
    const TSearchSelection& sel = request.selection;
    if (sel.mode == TSearchSelectionMode::Column || sel.IsEmpty())
        return request.caret;
    return backwards ? std::min(sel.start, sel.end) : std::max(sel.start, sel.end);
}

// Narrows the scope to start at `from` (forwards) or end at it (backwards).
void ClipScope(TScope& scope, TSearchPos from, bool backwards)
{
    if (backwards) {
        const TSearchPos last{scope.lastLine, static_cast<int>(std::min<size_t>(scope.lastColumn, INT_MAX))};
        if (from < last) {
            scope.lastLine = from.line;
            scope.lastColumn = static_cast<size_t>(from.column);
        }
    } else {
        const TSearchPos first{scope.firstLine, static_cast<int>(std::min<size_t>(scope.firstColumn, INT_MAX))};
        if (first < from) {
            scope.firstLine = from.line;
            scope.firstColumn = static_cast<size_t>(from.column);
        }
    }
}

TScope MakeScope(const TSearchRequest& request, TSynSearchOptions options, int lineCount)
{
    TScope scope;
    const bool backwards = options.Has(TSynSearchOption::Backwards);
    if (options.Has(TSynSearchOption::SelectedOnly)) {
        const TSearchSelection& sel = request.scope ? *request.scope : request.selection;
        TSearchPos s = ClampPos(std::min(sel.start, sel.end), lineCount);
        TSearchPos e = ClampPos(std::max(sel.start, sel.end), lineCount);
        scope.firstLine = s.line;
        scope.lastLine = e.line;
        switch (sel.mode) {
        case TSearchSelectionMode::Normal:
            scope.firstColumn = static_cast<size_t>(s.column);
            scope.lastColumn = static_cast<size_t>(e.column);
            break;
        case TSearchSelectionMode::Line:
            break;
        case TSearchSelectionMode::Column:
            scope.columns = true;
            scope.leftChar = std::max(0, std::min(sel.start.column, sel.end.column));
            scope.rightChar = std::max(0, std::max(sel.start.column, sel.end.column));
            break;
        }
        // A repeated search in a remembered selection goes on from the match.
        if (request.scope && !options.Has(TSynSearchOption::EntireScope))
            ClipScope(scope, ClampPos(ContinueFrom(request, backwards), lineCount), backwards);
        return scope;
    }
    scope.firstLine = 0;
    scope.lastLine = lineCount - 1;
    if (!options.Has(TSynSearchOption::EntireScope))
        ClipScope(scope, ClampPos(ContinueFrom(request, backwards), lineCount), backwards);
    return scope;
}

// A byte offset that does not split a UTF-8 sequence.
bool OnCharacterBoundary(std::string_view line, size_t at)
{
    return at == 0 || at >= line.size() || (static_cast<unsigned char>(line[at]) & 0xC0) != 0x80;
}

} // namespace

// ---- Printing ---------------------------------------------------------------

void PrintTo(TSynSearchOptions options, std::ostream* os)
{
    static const std::pair<TSynSearchOption, const char*> names[] = {
        {TSynSearchOption::MatchCase, "MatchCase"},
        {TSynSearchOption::WholeWord, "WholeWord"},
        {TSynSearchOption::Backwards, "Backwards"},
        {TSynSearchOption::EntireScope, "EntireScope"},
        {TSynSearchOption::SelectedOnly, "SelectedOnly"},
        {TSynSearchOption::Replace, "Replace"},
        {TSynSearchOption::ReplaceAll, "ReplaceAll"},
        {TSynSearchOption::Prompt, "Prompt"},
        {TSynSearchOption::RegularExpression, "RegularExpression"},
    };
    *os << '{';
    const char* sep = "";
    for (const auto& [option, name] : names) {
        if (options.Has(option)) {
            *os << sep << name;
            sep = ", ";
        }
    }
    *os << '}';
}

void PrintTo(const TSearchPos& pos, std::ostream* os)
{
    *os << '(' << pos.line << ", " << pos.column << ')';
}

void PrintTo(const TSearchMatch& match, std::ostream* os)
{
    *os << "line " << match.line << " column " << match.column << " length " << match.length;
}

void PrintTo(const TReplacement& replacement, std::ostream* os)
{
    *os << "line " << replacement.line << " column " << replacement.column << " length "
        << replacement.length << " by \"" << replacement.text << '"';
}

// ---- Characters -------------------------------------------------------------

std::string FoldCase(std::string_view text)
{
    std::string result(text.size(), '\0');
    FoldInto(text, result.data());
    return result;
}

char32_t FoldCodePoint(char32_t c)
{
    return c < kFoldLimit ? kFold.map[c] : c;
}

bool IsWordCharacter(char32_t c)
{
    if (c < 0x80)
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    const auto* end = std::end(kWordRanges);
    const auto* it = std::upper_bound(std::begin(kWordRanges), end, c,
                                      [](char32_t v, const TCodeRange& r) { return v < r.first; });
    return it != std::begin(kWordRanges) && c <= std::prev(it)->last;
}

// ---- TSearchSelection -------------------------------------------------------

bool TSearchSelection::IsEmpty() const
{
    if (mode == TSearchSelectionMode::Column)
        return start.column == end.column;
    return start == end;
}

// ---- TSearchPattern ---------------------------------------------------------

struct TSearchPattern::TRegex {
    pcre2_code* code = nullptr;
    pcre2_match_data* data = nullptr;
    ~TRegex()
    {
        pcre2_match_data_free(data);
        pcre2_code_free(code);
    }
};

TSearchPattern::TSearchPattern() = default;
TSearchPattern::~TSearchPattern() = default;

bool TSearchPattern::Compile(std::string_view text, TSynSearchOptions options, std::string* error)
{
    m_regex.reset();
    m_matchCase = options.Has(TSynSearchOption::MatchCase);
    m_wholeWord = options.Has(TSynSearchOption::WholeWord);
    m_needle.clear();
    if (!options.Has(TSynSearchOption::RegularExpression)) {
        m_needle = m_matchCase ? std::string(text) : FoldCase(text);
        return true;
    }

    // \C would match one byte of a character, and a replacement there would
    // break the text's UTF-8.
    uint32_t flags = PCRE2_UTF | PCRE2_UCP | PCRE2_NEVER_BACKSLASH_C;
#ifdef PCRE2_MATCH_INVALID_UTF
    flags |= PCRE2_MATCH_INVALID_UTF; // a broken byte in a line is no reason to stop
#endif
    if (!m_matchCase)
        flags |= PCRE2_CASELESS;
    int code = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                                         flags, &code, &offset, nullptr);
    if (!compiled) {
        if (error) {
            PCRE2_UCHAR message[256];
            pcre2_get_error_message(code, message, sizeof message);
            *error = reinterpret_cast<const char*>(message);
            *error += " at offset ";
            *error += std::to_string(Utf8Length(text.substr(0, std::min<size_t>(offset, text.size()))));
        }
        return false;
    }
    // The JIT is only a speed-up: without it pcre2_match interprets.
    pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE);
    m_regex = std::make_unique<TRegex>();
    m_regex->code = compiled;
    m_regex->data = pcre2_match_data_create_from_pattern(compiled, nullptr);
    if (!m_regex->data) {
        m_regex.reset();
        if (error)
            *error = "out of memory";
        return false;
    }
    return true;
}

bool TSearchPattern::Accept(std::string_view line, size_t start, size_t end) const
{
    if (!m_wholeWord)
        return true;
    if (start > 0 && IsWordCharacter(DecodeBefore(line, start)))
        return false;
    if (end < line.size() && IsWordCharacter(DecodeAt(line, end)))
        return false;
    return true;
}

void TSearchPattern::ExpandGroups(std::string_view line, std::string_view replaceText,
                                  std::string& out) const
{
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(m_regex->data);
    const uint32_t pairs = pcre2_get_ovector_count(m_regex->data);
    out.clear();
    for (size_t i = 0; i < replaceText.size(); ++i) {
        const char c = replaceText[i];
        if (c == '$' && i + 1 < replaceText.size()) {
            const char next = replaceText[i + 1];
            if (next == '$') {
                out += '$';
                ++i;
                continue;
            }
            if (next >= '0' && next <= '9') {
                const auto group = static_cast<uint32_t>(next - '0');
                // A group that did not take part in the match gives nothing.
                if (group < pairs && ovector[2 * group] != PCRE2_UNSET
                    && ovector[2 * group] <= ovector[2 * group + 1])
                    out.append(line.substr(ovector[2 * group], ovector[2 * group + 1] - ovector[2 * group]));
                ++i;
                continue;
            }
        }
        out += c;
    }
}

std::string TSearchPattern::FilterBytes() const
{
    if (m_regex || m_needle.empty())
        return {};
    // One character of the needle stands for it: its last byte, in each form
    // that folds to it, must be in every line with a match. The most common
    // letters of English and Russian text are passed over when the needle has
    // another character, so that fewer lines hold the bytes.
    constexpr std::u32string_view kCommon = U"etaoinsrhl \u043E\u0435\u0430\u0438\u043D\u0442\u0441\u0432\u043B\u0440";
    std::string best;
    bool bestCommon = true;
    for (size_t i = 0; i < m_needle.size();) {
        size_t length = 1;
        const char32_t c = DecodeAt(m_needle, i, &length);
        std::string bytes;
        if (c == kInvalid && !m_matchCase) {
            // A broken byte may meet a folded character's bytes: no filter from it.
        } else if (c == kInvalid || length > 2 || m_matchCase) {
            bytes.assign(1, m_needle[i + length - 1]);
        } else {
            // Folding keeps every character's length, so a character and all
            // that fold to it share their length; their last bytes are taken.
            for (char32_t v = (c < 0x80 ? 0 : 0x80); v < (c < 0x80 ? 0x80 : kFoldLimit); ++v) {
                if (kFold.map[v] != c)
                    continue;
                const char last = static_cast<char>(c < 0x80 ? v : 0x80 | (v & 0x3F));
                if (bytes.find(last) == std::string::npos)
                    bytes += last;
            }
        }
        const bool common = kCommon.find(c) != std::u32string_view::npos;
        if (!bytes.empty() && bytes.size() <= 2 && (best.empty() || (bestCommon && !common))) {
            best = bytes;
            bestCommon = common;
        }
        i += length;
    }
    return best;
}

void TSearchPattern::FindInLine(std::string_view line, std::vector<TLineMatch>& matches)
{
    Find(line, matches, nullptr, nullptr);
}

void TSearchPattern::FindInLine(std::string_view line, std::vector<TLineMatch>& matches,
                                std::string_view replaceText, std::vector<std::string>& replacements)
{
    Find(line, matches, &replaceText, &replacements);
}

void TSearchPattern::Find(std::string_view line, std::vector<TLineMatch>& matches,
                          const std::string_view* replaceText, std::vector<std::string>* replacements)
{
    matches.clear();
    if (replacements)
        replacements->clear();
    m_matchError.clear();

    if (!m_regex) {
        if (m_needle.empty())
            return;
        std::string_view hay = line;
        if (!m_matchCase) {
            m_folded.resize(line.size());
            FoldInto(line, m_folded.data());
            hay = m_folded;
        }
        const size_t n = m_needle.size();
        size_t pos = 0;
        while ((pos = hay.find(m_needle, pos)) != std::string_view::npos) {
            if (!Accept(line, pos, pos + n)) {
                ++pos;
                continue;
            }
            matches.push_back({pos, pos + n});
            if (replacements)
                replacements->emplace_back(*replaceText);
            pos += n;
        }
        return;
    }

    const auto* subject = reinterpret_cast<PCRE2_SPTR>(line.data());
    const size_t length = line.size();
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(m_regex->data);
    size_t start = 0;
    uint32_t flags = 0;
    // Moves on by one character (not byte) after an empty match or a match
    // that is not a whole word.
    auto nextChar = [&](size_t at) {
        if (at >= length)
            return length + 1;
        size_t len = 1;
        DecodeAt(line, at, &len);
        return at + len;
    };
    while (start <= length) {
        const int rc = pcre2_match(m_regex->code, subject, length, start, flags, m_regex->data, nullptr);
        if (rc < 0 && rc != PCRE2_ERROR_NOMATCH) {
            PCRE2_UCHAR message[256];
            pcre2_get_error_message(rc, message, sizeof message);
            m_matchError = reinterpret_cast<const char*>(message);
            return;
        }
        if (rc < 0) {
            if (flags == 0)
                break;
            // No non-empty match right at an empty one: go on one character later.
            flags = 0;
            start = nextChar(start);
            continue;
        }
        const size_t s = ovector[0];
        const size_t e = std::max(ovector[0], ovector[1]);
        // A match always starts and ends between characters (a lookbehind
        // cannot move its start inside one in UTF mode; checked all the same
        // because a broken byte sequence in the line must never be split).
        if (!Accept(line, s, e) || !OnCharacterBoundary(line, s) || !OnCharacterBoundary(line, e)) {
            flags = 0;
            start = nextChar(s);
            continue;
        }
        matches.push_back({s, e});
        if (replacements) {
            replacements->emplace_back();
            ExpandGroups(line, *replaceText, replacements->back());
        }
        start = e;
        flags = s == e ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0;
    }
}

// ---- The run ----------------------------------------------------------------

struct TSearchRun::TState {
    const ITextLines& lines;
    const TSearchRequest& request;
    const TSearchCallbacks& callbacks;
    TSearchOutcome outcome;
    bool finished = false;

    TSearchPattern pattern;
    TScope scope;
    bool backwards = false;
    bool replacing = false;
    bool replaceAll = false;
    bool prompt = false;
    bool regex = false;
    bool literalSame = false;
    bool applyAtOnce = false;

    int step = 0;
    int lineTotal = 0;
    // Lines added before the current one by replacements holding line breaks
    // (forward runs only; a backward run never comes back to a changed part).
    int lineShift = 0;
    std::string filter; // bytes one of which every line with a match holds
    // The first kSeekTrial looks ahead, and the lines they covered.
    static constexpr int kSeekTrial = 512;
    int seeks = 0;
    long seekedLines = 0;
    std::chrono::steady_clock::duration matching{};
    std::chrono::steady_clock::duration inCallbacks{};
    size_t bytesRead = 0; // lines searched, with one byte for each line's break

    std::vector<TLineMatch> found;
    std::vector<std::string> replacementTexts;
    std::vector<size_t> taken;
    std::vector<char> same; // regular expressions: found text equals its replacement

    TState(const ITextLines& l, const TSearchRequest& r, const TSearchCallbacks& c)
        : lines(l), request(r), callbacks(c)
    {
    }

    void Start();
    // Searches the next line; false when the run has ended.
    bool NextLine();
};

void TSearchRun::TState::Start()
{
    finished = true;
    if (request.searchText.empty())
        return;
    TSynSearchOptions options = request.options;
    if (request.selection.IsEmpty() && !request.scope)
        options = options.Without(TSynSearchOption::SelectedOnly);
    if (!pattern.Compile(request.searchText, options, &outcome.error))
        return;
    const int lineCount = lines.Count();
    if (lineCount <= 0)
        return;

    backwards = options.Has(TSynSearchOption::Backwards);
    replacing = options.Has(TSynSearchOption::Replace) || options.Has(TSynSearchOption::ReplaceAll);
    replaceAll = options.Has(TSynSearchOption::ReplaceAll);
    prompt = options.Has(TSynSearchOption::Prompt);
    regex = pattern.IsRegularExpression();
    // Replacing a literal text by itself changes nothing: no question is asked.
    literalSame = !regex && request.searchText == request.replaceText;
    applyAtOnce = static_cast<bool>(callbacks.replace);
    scope = MakeScope(request, options, lineCount);
    lineTotal = std::max(0, scope.lastLine - scope.firstLine + 1);
    finished = lineTotal == 0;
    // Replacing shifts the lines read against the lines counted; only a search looks ahead.
    if (!replacing)
        filter = pattern.FilterBytes();
}

bool TSearchRun::TState::NextLine()
{
    if (!filter.empty()) {
        // Lines that cannot hold a match are passed over without reading them.
        const int from = backwards ? scope.lastLine - step : scope.firstLine + step;
        const int to = backwards ? scope.firstLine : scope.lastLine;
        const int next = lines.SeekLine(from, to, filter);
        const int skipped = backwards ? from - next : next - from;
        step += skipped;
        // Where most lines hold the bytes, looking ahead costs more than it saves.
        seekedLines += skipped + 1;
        if (++seeks == kSeekTrial && seekedLines < 4 * kSeekTrial)
            filter.clear();
        if (step >= lineTotal)
            return true;
    }
    const int line = backwards ? scope.lastLine - step : scope.firstLine + step;
    ++step;
    const int readLine = applyAtOnce ? line + lineShift : line;
    if (readLine >= lines.Count())
        return false;
    const std::string_view text = lines.Line(readLine);
    bytesRead += text.size() + 1;
    // Only a regular expression's matching is timed: a literal text is found
    // in time in proportion to the line, and reading the clock for each of a
    // million short lines would cost more than matching them.
    const auto before = regex ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
    if (replacing)
        pattern.FindInLine(text, found, request.replaceText, replacementTexts);
    else
        pattern.FindInLine(text, found);
    if (regex)
        matching += std::chrono::steady_clock::now() - before;
    if (!pattern.MatchError().empty()) {
        outcome.error = pattern.MatchError() + " in line " + std::to_string(line + 1);
        return false;
    }
    if (matching > request.timeLimit) {
        outcome.stopped = TSearchStop::TimeLimit;
        return false;
    }
    if (found.empty())
        return true;

    size_t left = 0;
    size_t right = SIZE_MAX;
    if (scope.columns) {
        left = Utf8Offset(text, scope.leftChar);
        right = Utf8Offset(text, scope.rightChar);
    }
    if (line == scope.firstLine)
        left = std::max(left, scope.firstColumn);
    if (line == scope.lastLine)
        right = std::min(right, scope.lastColumn);
    taken.clear();
    for (size_t i = 0; i < found.size(); ++i)
        if (found[i].start >= left && found[i].end <= right)
            taken.push_back(i);
    if (taken.empty())
        return true;
    if (backwards)
        std::reverse(taken.begin(), taken.end());
    if (replacing && regex) {
        same.assign(found.size(), 0);
        for (size_t i : taken)
            same[i] = text.substr(found[i].start, found[i].end - found[i].start) == replacementTexts[i];
    }
    // From here on `text` is not read: the callbacks may change the lines.

    long colShift = 0; // bytes added before later matches of this line (forward)
    for (size_t i : taken) {
        const TLineMatch& m = found[i];
        const TSearchMatch match{line + lineShift, static_cast<int>(static_cast<long>(m.start) + colShift),
                                 static_cast<int>(m.end - m.start)};
        ++outcome.count;
        outcome.selStart = {match.line, match.column};
        outcome.selEnd = {match.line, match.column + match.length};
        outcome.caret = backwards ? outcome.selStart : outcome.selEnd;
        if (!replacing)
            return false;

        TReplaceAction action = TReplaceAction::Replace;
        if (prompt) {
            if (regex ? same[i] != 0 : literalSame)
                action = TReplaceAction::Skip;
            else if (callbacks.confirm) {
                const auto asked = std::chrono::steady_clock::now();
                action = callbacks.confirm(match, replacementTexts[i]);
                inCallbacks += std::chrono::steady_clock::now() - asked;
            }
        }
        if (action == TReplaceAction::Cancel)
            return false;
        if (action == TReplaceAction::Replace || action == TReplaceAction::ReplaceAll) {
            if (action == TReplaceAction::ReplaceAll)
                prompt = false;
            TReplacement replacement{match.line, match.column, match.length, std::move(replacementTexts[i])};
            size_t tail = 0;
            const int breaks = CountLineBreaks(replacement.text, &tail);
            TSearchPos caret{match.line, match.column};
            if (!backwards) {
                if (breaks == 0) {
                    caret.column += static_cast<int>(replacement.text.size());
                    colShift += static_cast<long>(replacement.text.size()) - match.length;
                } else {
                    caret = {match.line + breaks, static_cast<int>(tail)};
                    lineShift += breaks;
                    colShift = static_cast<long>(tail) - static_cast<long>(m.end);
                }
            }
            outcome.selStart = outcome.selEnd = outcome.caret = caret;
            ++outcome.replaced;
            if (applyAtOnce)
                callbacks.replace(replacement);
            else
                outcome.replacements.push_back(std::move(replacement));
        }
        if (!replaceAll)
            return false;
    }
    return true;
}

TSearchRun::TSearchRun(const ITextLines& lines, const TSearchRequest& request, const TSearchCallbacks& callbacks)
    : m_state(std::make_unique<TState>(lines, request, callbacks))
{
    m_state->Start();
}

TSearchRun::~TSearchRun() = default;

bool TSearchRun::Continue(std::chrono::steady_clock::duration slice)
{
    TState& s = *m_state;
    // The slice is checked after each line of a regular expression, and
    // otherwise after every kClockLines lines or kClockBytes bytes.
    constexpr int kClockLines = 64;
    constexpr size_t kClockBytes = 64 * 1024;
    const auto start = std::chrono::steady_clock::now();
    const auto waitedBefore = s.inCallbacks;
    int unclockedLines = 0;
    size_t clockedBytes = s.bytesRead;
    while (!s.finished) {
        if (s.step >= s.lineTotal || !s.NextLine()) {
            s.finished = true;
            break;
        }
        if (!s.regex && ++unclockedLines < kClockLines && s.bytesRead - clockedBytes < kClockBytes)
            continue;
        unclockedLines = 0;
        clockedBytes = s.bytesRead;
        if (std::chrono::steady_clock::now() - start - (s.inCallbacks - waitedBefore) >= slice)
            break;
    }
    return s.finished;
}

void TSearchRun::Cancel()
{
    if (m_state->finished)
        return;
    m_state->finished = true;
    m_state->outcome.stopped = TSearchStop::Cancelled;
}

bool TSearchRun::Finished() const { return m_state->finished; }
int TSearchRun::LinesDone() const { return m_state->step; }
int TSearchRun::LinesTotal() const { return m_state->lineTotal; }
const TSearchOutcome& TSearchRun::Outcome() const { return m_state->outcome; }

TSearchOutcome FindAndReplaceInLines(const ITextLines& lines, const TSearchRequest& request,
                                     const TSearchCallbacks& callbacks)
{
    TSearchRun run(lines, request, callbacks);
    run.Continue(std::chrono::steady_clock::duration::max());
    return run.Outcome();
}

TSearchPos CaretAfterNotFound(const TSearchSelection& selection, bool backwards)
{
    return backwards ? std::min(selection.start, selection.end) : std::max(selection.start, selection.end);
}

void ApplyReplacement(std::vector<std::string>& lines, const TReplacement& replacement)
{
    if (replacement.line < 0 || static_cast<size_t>(replacement.line) >= lines.size())
        return;
    std::string& line = lines[static_cast<size_t>(replacement.line)];
    const size_t column = std::min(static_cast<size_t>(std::max(replacement.column, 0)), line.size());
    const size_t length = std::min(static_cast<size_t>(std::max(replacement.length, 0)), line.size() - column);
    std::vector<std::string> parts = SplitAtLineBreaks(replacement.text);
    if (parts.size() == 1) {
        line.replace(column, length, parts.front());
        return;
    }
    const std::string rest = line.substr(column + length);
    line.resize(column);
    line += parts.front();
    parts.back() += rest;
    lines.insert(lines.begin() + replacement.line + 1, std::make_move_iterator(parts.begin() + 1),
                 std::make_move_iterator(parts.end()));
}

// ---- Settings and history ---------------------------------------------------

void AddToSearchHistory(std::vector<std::string>& history, std::string_view text)
{
    if (text.empty())
        return;
    const std::string folded = FoldCase(text);
    std::erase_if(history, [&](const std::string& entry) { return FoldCase(entry) == folded; });
    history.insert(history.begin(), std::string(text));
    if (history.size() > static_cast<size_t>(kSearchHistoryLimit))
        history.resize(static_cast<size_t>(kSearchHistoryLimit));
}

TSynSearchOptions RunSearchOptions(const TSearchSettings& settings, bool replace, bool backwards,
                                   bool continueFromCaret)
{
    TSynSearchOptions options;
    if (replace)
        options |= TSynSearchOption::Replace | TSynSearchOption::ReplaceAll | TSynSearchOption::Prompt;
    if (backwards)
        options |= TSynSearchOption::Backwards;
    if (settings.caseSensitive)
        options |= TSynSearchOption::MatchCase;
    if (!continueFromCaret)
        options |= TSynSearchOption::EntireScope;
    if (settings.selectedOnly)
        options |= TSynSearchOption::SelectedOnly;
    if (settings.wholeWords)
        options |= TSynSearchOption::WholeWord;
    if (settings.regularExpression)
        options |= TSynSearchOption::RegularExpression;
    return options;
}

std::string EscapeRegularExpression(std::string_view text)
{
    std::string result;
    result.reserve(text.size() + 8);
    for (char c : text) {
        if (std::string_view("\\^$.|?*+()[]{}#-/").find(c) != std::string_view::npos)
            result += '\\';
        result += c;
    }
    return result;
}

std::string InventorySearchText(std::string_view itemName, bool regularExpression)
{
    std::string text = "inv+ ";
    text += itemName;
    return regularExpression ? EscapeRegularExpression(text) : text;
}
