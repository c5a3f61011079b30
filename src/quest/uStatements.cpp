/*
 * Text helpers for quest lines that work on UTF-8 bytes. They decode code points, tell word
 * characters apart, match lower-case ASCII keywords case-insensitively at whole-word boundaries,
 * and split lines into links, statements and include directives. Positions are byte offsets into
 * the given view, and from/to ranges are clipped to its size. Link spans written as [[ ]] are
 * skipped when looking for separators, so an "&" or "," inside a link never splits a statement.
 * ReadQuestStatements builds on IsQuestWordAt and FindOutsideLinks, and FindQuestLinks reads the
 * [[text|target|items]] forms.
 */
#include "quest/uStatements.h"

#include <algorithm>
#include <array>

namespace {

// Lowers ASCII only; bytes of multibyte UTF-8 pass through unchanged, so only ASCII letters
// compare without case.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only space and tab count; line breaks do not.
bool isSpace(char c) { return c == ' ' || c == '\t'; }

} // namespace

char32_t QuestCodePointAt(std::string_view s, size_t i)
{
    // i must be below s.size(). The lead byte decides the length, and continuation bytes missing
    // past the end read as 0. Bytes below 0xC0, stray continuation bytes included, are returned as
    // they are. For example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    const auto b = static_cast<unsigned char>(s[i]);
    auto cont = [&](size_t k) -> char32_t {
        return (i + k < s.size()) ? (static_cast<unsigned char>(s[i + k]) & 0x3F) : 0;
    };
    if (b < 0xC0)
        return b;
    if (b < 0xE0)
        return ((b & 0x1F) << 6) | cont(1);
    if (b < 0xF0)
        return ((b & 0x0F) << 12) | (cont(1) << 6) | cont(2);
    return ((b & 0x07) << 18) | (cont(1) << 12) | (cont(2) << 6) | cont(3);
}

// Letters (of any script), digits and "_". Outside ASCII, everything is taken
// for a letter except the Latin-1 signs, × and ÷, and the punctuation and
// symbol blocks, which is what quest texts hold.
bool IsQuestWordCodePoint(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    // 0x80 to 0xBF covers the C1 controls and the Latin-1 signs.
    if (c <= 0xBF || c == 0xD7 || c == 0xF7)
        return false;
    if ((c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xE000 && c <= 0xF8FF))
        return false;
    return true;
}

bool QuestWordBefore(std::string_view s, size_t i)
{
    if (i == 0 || i > s.size())
        return false;
    // Steps back over continuation bytes to the lead byte of the code point that ends before i.
    // For example, in "aé" with i 3, k moves from 2 to 1 and é is decoded, so the result is true.
    size_t k = i - 1;
    while (k > 0 && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80)
        --k;
    return IsQuestWordCodePoint(QuestCodePointAt(s, k));
}

bool QuestWordAt(std::string_view s, size_t i) { return i < s.size() && IsQuestWordCodePoint(QuestCodePointAt(s, i)); }

bool StartsWithNoCase(std::string_view s, std::string_view word)
{
    if (s.size() < word.size())
        return false;
    // Only s is lowered, so word must already be lower case to match.
    for (size_t i = 0; i < word.size(); ++i)
        if (lowerAscii(s[i]) != word[i])
            return false;
    return true;
}

bool IsQuestWordAt(std::string_view s, size_t pos, std::string_view word)
{
    // pos equal to s.size() is allowed but then matches nothing, because StartsWithNoCase fails on
    // the empty rest.
    return pos <= s.size() && StartsWithNoCase(s.substr(pos), word) && !QuestWordBefore(s, pos)
           && !QuestWordAt(s, pos + word.size());
}

size_t FindQuestWord(std::string_view s, std::string_view word, size_t from, size_t to)
{
    to = std::min(to, s.size());
    if (word.empty() || to < word.size())
        return std::string_view::npos;
    // The first byte is checked cheaply before the full match.
    const char first = word[0];
    for (size_t i = from; i + word.size() <= to; ++i)
        if (lowerAscii(s[i]) == first && IsQuestWordAt(s.substr(0, to), i, word))
            return i;
    return std::string_view::npos;
}

size_t FindOutsideLinks(std::string_view s, char c, size_t from, size_t to)
{
    to = std::min(to, s.size());
    for (size_t i = from; i < to; ++i) {
        if (s[i] == '[' && i + 1 < to && s[i + 1] == '[') {
            const size_t close = s.find("]]", i + 2);
            // A link is skipped only when its "]]" closes within to; otherwise its "[" is read as
            // an ordinary character.
            if (close != std::string_view::npos && close + 2 <= to) {
                // The loop's ++i then lands just past the "]]".
                i = close + 1;
                continue;
            }
        }
        if (s[i] == c)
            return i;
    }
    return std::string_view::npos;
}

bool IsQuestStatementWord(std::string_view word)
{
    static constexpr std::array<std::string_view, 29> kWords{
        "goto", "proc", "p", "pln", "print", "println", "cls", "clsb", "clsl", "clst", "inv+", "inv-",
        "invkill", "perkill", "varkill", "instr", "input", "anykey", "pause", "music", "play", "image",
        "save", "quit", "end", "forget_procs", "tokens", "if", "btn"};
    // 12 is the length of the longest entry, which rules out long words before copying.
    if (word.empty() || word.size() > 12)
        return false;
    std::string lower(word);
    for (char& c : lower)
        c = lowerAscii(c);
    return std::find(kWords.begin(), kWords.end(), lower) != kWords.end();
}

std::vector<TQuestLinkSpan> FindQuestLinks(std::string_view text)
{
    std::vector<TQuestLinkSpan> links;
    size_t pos = 0;
    // Trims spaces and tabs from [b, e) and returns the new bounds, which may be empty.
    auto trimmed = [&](size_t b, size_t e) {
        while (b < e && isSpace(text[b]))
            ++b;
        while (e > b && isSpace(text[e - 1]))
            --e;
        return std::pair<size_t, size_t>(b, e);
    };
    while (true) {
        const size_t open = text.find("[[", pos);
        if (open == std::string_view::npos)
            break;
        const size_t close = text.find("]]", open + 2);
        // An unclosed "[[" ends the scan, so no link after it is found.
        if (close == std::string_view::npos)
            break;
        TQuestLinkSpan link;
        link.Begin = open;
        link.End = close + 2;
        const size_t inner = open + 2;
        // The search stops at close, so a "|" after the link is not taken.
        const size_t bar = text.substr(0, close).find('|', inner);
        if (bar == std::string_view::npos) {
            link.TextBegin = link.TargetBegin = inner;
            link.TextEnd = link.TargetEnd = close;
        } else {
            link.TextBegin = inner;
            link.TextEnd = bar;
            const size_t bar2 = text.substr(0, close).find('|', bar + 1);
            if (bar2 == std::string_view::npos) {
                link.TargetBegin = bar + 1;
                link.TargetEnd = close;
            } else {
                // Two bars make a menu: the target lies between them and the items after the
                // second bar are split by commas, trimmed, and dropped when empty. For example,
                // "[[Take|use|a, ,b]]" has target "use" and items "a" and "b".
                link.Menu = true;
                link.TargetBegin = bar + 1;
                link.TargetEnd = bar2;
                size_t b = bar2 + 1;
                while (true) {
                    size_t comma = text.substr(0, close).find(',', b);
                    const size_t e = comma == std::string_view::npos ? close : comma;
                    const auto item = trimmed(b, e);
                    if (item.first < item.second)
                        link.Items.push_back(item);
                    if (comma == std::string_view::npos)
                        break;
                    b = comma + 1;
                }
            }
        }
        links.push_back(std::move(link));
        pos = close + 2;
    }
    return links;
}

std::string_view QuestFirstWord(std::string_view statement)
{
    // Splits at the first space only, not a tab; with no space the whole statement is returned.
    return statement.substr(0, statement.find(' '));
}

bool IsQuestStatementTarget(std::string_view target)
{
    // Any "&" or "=" makes the target a statement, as in "a=1".
    if (target.find('&') != std::string_view::npos || target.find('=') != std::string_view::npos)
        return true;
    size_t b = 0;
    while (b < target.size() && isSpace(target[b]))
        ++b;
    const std::string_view rest = target.substr(b);
    // The first word ends at a space or tab, so " goto room" checks "goto" and returns true.
    return IsQuestStatementWord(rest.substr(0, rest.find_first_of(" \t")));
}

void ReadQuestStatements(std::string_view code, std::vector<TQuestStatement>& out, size_t from, size_t to)
{
    to = std::min(to, code.size());
    const std::string_view s = code.substr(0, to);
    size_t pos = from;
    while (pos < to) {
        while (pos < to && isSpace(s[pos]))
            ++pos;
        if (pos >= to)
            break;
        // A "btn" followed by a comma outside links forms a button: its target runs from just
        // after "btn", untrimmed, up to the comma, and the statement runs to the next "&" outside
        // links or to the end. Without such a comma it is read as an ordinary statement.
        if (IsQuestWordAt(s, pos, "btn")) {
            const size_t comma = FindOutsideLinks(s, ',', pos + 3);
            if (comma != std::string_view::npos) {
                size_t end = FindOutsideLinks(s, '&', comma + 1);
                if (end == std::string_view::npos)
                    end = to;
                TQuestStatement st;
                st.Begin = pos;
                st.End = end;
                st.Button = true;
                st.TargetBegin = pos + 3;
                st.TargetEnd = comma;
                out.push_back(st);
                // pos may go one past to, which ends the loop.
                pos = end + 1;
                continue;
            }
        }
        // The end: "&" outside "[[ ]]" or a whole word then / else.
        size_t end = to, next = to;
        for (size_t i = pos; i < to; ++i) {
            if (s[i] == '[' && i + 1 < to && s[i + 1] == '[') {
                const size_t close = s.find("]]", i + 2);
                if (close != std::string_view::npos) {
                    i = close + 1;
                    continue;
                }
            }
            if (s[i] == '&') {
                end = i;
                next = i + 1;
                break;
            }
            // "then" and "else" end a statement only as whole words, and the keyword belongs to
            // neither side. For example, "if a then p x & goto b" gives "if a ", "p x " and "goto
            // b", with trailing spaces kept.
            if ((s[i] == 't' || s[i] == 'T' || s[i] == 'e' || s[i] == 'E')
                && (IsQuestWordAt(s, i, "then") || IsQuestWordAt(s, i, "else"))) {
                end = i;
                next = i + 4;
                break;
            }
        }
        TQuestStatement st;
        st.Begin = pos;
        st.End = end;
        out.push_back(st);
        pos = next;
    }
}

TQuestIncludeLine ParseQuestInclude(std::string_view line)
{
    TQuestIncludeLine inc;
    size_t b = 0;
    while (b < line.size() && isSpace(line[b]))
        ++b;
    if (!StartsWithNoCase(line.substr(b), "%include"))
        return inc;
    size_t p = b + 8;
    // "%include" must be followed by a space, a tab, ";" or the end, so "%includes" is rejected.
    if (p < line.size() && !isSpace(line[p]) && line[p] != ';')
        return inc;
    // A ";" starts a comment, so the path ends there.
    const size_t semi = line.find(';', p);
    size_t e = semi == std::string_view::npos ? line.size() : semi;
    while (p < e && isSpace(line[p]))
        ++p;
    while (e > p && isSpace(line[e - 1]))
        --e;
    // Present is set even for an empty path, as in "%include" alone, which gives Bytes 0.
    inc.Present = true;
    // Byte and Bytes locate the trimmed path in the line, while Path has backslashes turned into
    // "/". For example, "  %INCLUDE  lib\a.qst ; x" gives Byte 12, Bytes 9 and Path "lib/a.qst".
    inc.Byte = p;
    inc.Bytes = e - p;
    inc.Path.assign(line.substr(p, e - p));
    std::replace(inc.Path.begin(), inc.Path.end(), '\\', '/');
    return inc;
}
