/*
 * Holds an INI file as a list of lines, each with the exact break that followed it, so a write
 * changes only the lines it must and ToBytes gives back every other byte. Lookups scan the lines
 * in order and decide again at each header whether the scan is inside the wanted section. TIniFile
 * builds a fresh document from disk on every call. Its reads never fail and fall back to defaults.
 * Its writes load the file, edit it with SetValue or DeleteKey, and save the whole file through
 * WriteFileAtomic.
 */
#include "core/uIniFile.h"

#include "core/uAtomicWrite.h"
#include "core/uUtils.h"

#include <cstdint>
#include <filesystem>
#include <utility>

namespace {

// The section name of a header line ("[name]"), or nothing for any other line.
std::optional<std::string_view> sectionOf(std::string_view line)
{
    const std::string_view t = TrimView(line);
    // Only the first non-blank character decides. A missing "]" still makes a header, and text
    // after "]" is dropped: "[ Main ] x" gives "Main".
    if (t.empty() || t.front() != '[')
        return std::nullopt;
    std::string_view name = t.substr(1);
    const size_t close = name.find(']');
    if (close != std::string_view::npos)
        name = name.substr(0, close);
    return TrimView(name);
}

// The key of an entry line, or nothing for comments and lines without "=".
std::optional<std::string_view> keyOf(std::string_view line)
{
    const std::string_view t = TrimView(line);
    if (t.empty() || t.front() == ';' || t.front() == '[')
        return std::nullopt;
    // The "=" is searched in the untrimmed line. "=x" gives an empty key, which findKey never
    // matches and Keys skips.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return TrimView(line.substr(0, eq));
}

std::string valueOf(std::string_view line)
{
    // Callers pass only lines that findKey found, which hold "=". Without one, npos + 1 would wrap
    // to 0 and the whole line would become the value.
    const std::string_view v = TrimView(line.substr(line.find('=') + 1));
    return std::string(v.substr(0, Utf8Offset(v, kIniMaxValueLength)));
}

bool hasLineBreak(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// A lone CR break followed by an empty line that ends in LF would read back as
// one CR LF break, losing the empty line.
template <class Line>
bool fusesWithNext(std::string_view brk, const std::vector<Line>& lines, size_t next)
{
    return brk == "\r" && next < lines.size() && lines[next].text.empty() &&
           !lines[next].brk.empty() && lines[next].brk.front() == '\n';
}

} // namespace

std::optional<int> ParseIniInteger(std::string_view text)
{
    std::string_view s = TrimView(text);
    bool negative = false;
    // Only one sign, and only before the hex mark: "-$10" reads as -16, while "$-10" is refused.
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    bool hex = false;
    if (!s.empty() && s.front() == '$') {
        hex = true;
        s.remove_prefix(1);
    } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        hex = true;
        s.remove_prefix(2);
    }
    // A sign or hex mark with no digits after it is refused.
    if (s.empty())
        return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        if (hex ? !isHex(c) : !(c >= '0' && c <= '9'))
            return std::nullopt;
        v = v * (hex ? 16 : 10) + static_cast<std::uint64_t>(hex ? hexValue(c) : c - '0');
        // Checking after every digit keeps v below 2^36, far from 64-bit overflow, and refuses
        // anything wider than 32 bits.
        if (v > 0xFFFFFFFFull)
            return std::nullopt;
    }
    if (hex) {
        // Hex texts cover the whole 32-bit range: $FFFFFFFF is -1.
        const auto bits = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
        // A minus on hex negates modulo 2^32: "-$1" gives 0xFFFFFFFF, that is -1, and "-$FFFFFFFF"
        // gives 1.
        return negative ? static_cast<int>(0u - static_cast<std::uint32_t>(bits)) : bits;
    }
    if (negative) {
        // Decimal allows one more unit of magnitude when negative: "-2147483648" is INT_MIN, but
        // "2147483648" is refused.
        if (v > 0x80000000ull)
            return std::nullopt;
        return static_cast<int>(-static_cast<std::int64_t>(v));
    }
    if (v > 0x7FFFFFFFull)
        return std::nullopt;
    return static_cast<int>(v);
}

// ---------------------------------------------------------------------------
// TIniDocument

TIniDocument TIniDocument::FromBytes(std::string_view bytes)
{
    TIniDocument doc;
    TDecodedText decoded = DecodeText(bytes);
    doc.m_format = decoded.format;
    const std::string& t = decoded.text;
    size_t start = 0;
    // Breaks are CR LF, a lone CR or a lone LF. For example, "a\r\nb\rc" gives ("a", CR LF), ("b",
    // CR), ("c", no break).
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c != '\r' && c != '\n')
            continue;
        size_t len = 1;
        if (c == '\r' && i + 1 < t.size() && t[i + 1] == '\n')
            len = 2;
        doc.m_lines.push_back({t.substr(start, i - start), t.substr(i, len)});
        i += len - 1;
        start = i + 1;
    }
    // Text after the last break becomes a line with no break. A file that ends in a break gets no
    // empty last line, so only a file without a final break has a last line whose break is empty.
    if (start < t.size())
        doc.m_lines.push_back({t.substr(start), std::string()});
    // Empty input takes the new-file format, whatever DecodeText reported.
    if (bytes.empty())
        doc.m_format = TTextFormat{};
    return doc;
}

std::string TIniDocument::ToBytes() const
{
    std::string text;
    // With no edits, this rebuilds the decoded text exactly.
    for (const Line& l : m_lines) {
        text += l.text;
        text += l.brk;
    }
    // The file's own code page unless its bytes would read back as other text
    // (Windows-1251 bytes that pass for UTF-8): then UTF-8.
    TTextFormat format = m_format;
    return EncodeOwnText(text, format);
}

int TIniDocument::findKey(std::string_view section, std::string_view key) const
{
    const std::string_view wantSection = TrimView(section);
    const std::string_view wantKey = TrimView(key);
    // Names are trimmed before matching; a blank name matches nothing.
    if (wantSection.empty() || wantKey.empty())
        return -1;
    bool inSection = false;
    // Each header resets inSection, so sections of the same name spread through the file are
    // searched in order, and the first match wins.
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const std::string& line = m_lines[i].text;
        if (const auto s = sectionOf(line)) {
            inSection = SameTextAscii(*s, wantSection);
            continue;
        }
        if (!inSection)
            continue;
        if (const auto k = keyOf(line); k && SameTextAscii(*k, wantKey))
            return static_cast<int>(i);
    }
    return -1;
}

std::optional<std::string> TIniDocument::Value(std::string_view section, std::string_view key) const
{
    const int i = findKey(section, key);
    if (i < 0)
        return std::nullopt;
    return valueOf(m_lines[static_cast<size_t>(i)].text);
}

std::vector<std::string> TIniDocument::Keys(std::string_view section) const
{
    std::vector<std::string> keys;
    const std::string_view want = TrimView(section);
    bool inSection = false;
    for (const Line& l : m_lines) {
        if (const auto s = sectionOf(l.text)) {
            inSection = SameTextAscii(*s, want);
            continue;
        }
        if (!inSection)
            continue;
        const auto k = keyOf(l.text);
        if (!k || k->empty())
            continue;
        // Duplicates are dropped by ASCII case-insensitive comparison, keeping the first spelling.
        // The check is a linear scan per key.
        bool seen = false;
        for (const std::string& have : keys)
            seen = seen || SameTextAscii(have, *k);
        if (!seen)
            keys.emplace_back(*k);
    }
    return keys;
}

bool TIniDocument::HasSection(std::string_view section) const
{
    const std::string_view want = TrimView(section);
    for (const Line& l : m_lines)
        if (const auto s = sectionOf(l.text); s && SameTextAscii(*s, want))
            return true;
    return false;
}

TIniError TIniDocument::SetValue(std::string_view section, std::string_view key, std::string_view value)
{
    const std::string_view sec = TrimView(section);
    const std::string_view k = TrimView(key);
    if (sec.empty() || k.empty())
        return std::string("A settings entry needs a section and a key name.");
    // Line breaks are checked in the raw text, since trimming would hide one at either end.
    if (hasLineBreak(section) || sec.find(']') != std::string_view::npos)
        return "The section name " + quoted(sec) + " cannot be stored: it holds a line break or \"]\".";
    if (hasLineBreak(key) || k.find('=') != std::string_view::npos || k.front() == '[' || k.front() == ';')
        return "The key name " + quoted(k) + " cannot be stored: it holds a line break or \"=\", "
               "or starts with \"[\" or \";\".";
    // The value is not trimmed when stored, but valueOf trims it, so "  x" reads back as "x".
    if (hasLineBreak(value))
        return "The value of " + std::string(k) + " in section " + std::string(sec) +
               " holds a line break and cannot be stored.";
    for (std::string_view part : {sec, k, value})
        if (!IsValidUtf8(part))
            return "The value of " + std::string(k) + " in section " + std::string(sec) +
                   " is not valid text and cannot be stored.";
    // The switch to UTF-8 without a BOM applies to the whole file, since ToBytes encodes every
    // line with m_format.
    if (m_format.encoding == TTextEncoding::Windows1251 &&
        !(FitsCp1251(sec) && FitsCp1251(k) && FitsCp1251(value))) {
        m_format.encoding = TTextEncoding::Utf8;
        m_format.bom = false;
    }

    std::string entry = std::string(k) + "=" + std::string(value);
    // New lines use the file's own break style as recorded in m_format.
    const std::string newBreak(LineBreakText(m_format.lineBreak));
    if (const int i = findKey(sec, k); i >= 0) {
        // Only the text changes; the line keeps its original break.
        m_lines[static_cast<size_t>(i)].text = std::move(entry);
        return std::nullopt;
    }

    // After the last non-blank line of the first section of that name.
    int header = -1;
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (const auto s = sectionOf(m_lines[i].text); s && SameTextAscii(*s, sec)) {
            header = static_cast<int>(i);
            break;
        }
    if (header >= 0) {
        size_t last = static_cast<size_t>(header);
        // Blank lines at the end of a section stay after the new entry. When the section holds
        // only blank lines, the entry goes right after the header.
        for (size_t i = last + 1; i < m_lines.size() && !sectionOf(m_lines[i].text); ++i)
            if (!TrimView(m_lines[i].text).empty())
                last = i;
        // With lone CR breaks, an entry placed before an empty line that ends in LF takes the
        // break of the line it follows instead of its own.
        Line added{std::move(entry), newBreak};
        // The line before never fuses with what follows, so its break is safe.
        if (fusesWithNext(added.brk, m_lines, last + 1))
            added.brk = m_lines[last].brk;
        // The file's end keeps having no final break: the old last line gets one, and the new
        // entry takes none.
        if (m_lines[last].brk.empty()) { // the file's last line, without a final break
            m_lines[last].brk = newBreak;
            added.brk.clear();
        }
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(last) + 1, std::move(added));
        return std::nullopt;
    }

    // The same rule holds for a new section: a file without a final break still has none after the
    // added entry, while an empty file gets both lines with breaks.
    bool finalBreak = true;
    if (!m_lines.empty() && m_lines.back().brk.empty()) {
        m_lines.back().brk = newBreak;
        finalBreak = false;
    }
    m_lines.push_back({"[" + std::string(sec) + "]", newBreak});
    m_lines.push_back({std::move(entry), finalBreak ? newBreak : std::string()});
    return std::nullopt;
}

bool TIniDocument::DeleteKey(std::string_view section, std::string_view key)
{
    bool removed = false;
    // findKey runs again after each erase, so every matching line in every section of that name is
    // removed.
    for (int i = findKey(section, key); i >= 0; i = findKey(section, key)) {
        const auto at = static_cast<size_t>(i);
        // Example: "[s]" with LF, then "k=1" with no break. After the deletion, "[s]" loses its
        // LF, which keeps the file without a final break.
        const bool keepNoFinalBreak = at + 1 == m_lines.size() && m_lines[at].brk.empty();
        const std::string removedBreak = m_lines[at].brk;
        m_lines.erase(m_lines.begin() + i);
        // The removed line's break (never a lone CR before an empty LF line) keeps
        // the line before it from fusing with the next.
        if (at > 0 && fusesWithNext(m_lines[at - 1].brk, m_lines, at))
            m_lines[at - 1].brk = removedBreak;
        if (keepNoFinalBreak && !m_lines.empty())
            m_lines.back().brk.clear();
        removed = true;
    }
    return removed;
}

// ---------------------------------------------------------------------------
// TIniFile

namespace {

// Reads the file for a change. A missing file is an empty document; a file that
// exists but cannot be read must not be replaced by what little we know of it.
bool loadForWrite(const std::string& path, TIniDocument& doc)
{
    std::error_code ec;
    // Only a confirmed absence gives an empty document. When exists itself fails, the read is
    // tried, and its failure refuses the write.
    if (!std::filesystem::exists(path, ec) && !ec) {
        doc = TIniDocument();
        return true;
    }
    std::string bytes;
    if (!ReadFileBytes(path, bytes))
        return false;
    doc = TIniDocument::FromBytes(bytes);
    return true;
}

std::string writeError(const std::string& path) { return "Unable to write to " + path; }

} // namespace

TIniFile::TIniFile(std::string path) : m_path(std::move(path)) {}

TIniDocument TIniFile::Load() const
{
    std::string bytes;
    // Reads are forgiving: any read failure gives an empty document, so every Read returns its
    // default.
    if (!ReadFileBytes(m_path, bytes))
        return TIniDocument();
    return TIniDocument::FromBytes(bytes);
}

TIniError TIniFile::Save(const TIniDocument& doc) const
{
    if (!WriteFileAtomic(m_path, doc.ToBytes()))
        return writeError(m_path);
    return std::nullopt;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const
{
    // Every Read call loads and parses the whole file again.
    if (auto v = Load().Value(section, key))
        return std::move(*v);
    return std::string(defaultValue);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const
{
    const auto v = Load().Value(section, key);
    if (!v)
        return defaultValue;
    return ParseIniInteger(*v).value_or(defaultValue);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const
{
    // The default maps to 1 or 0. Any non-zero integer, such as "2" or "$FF", is true; text that
    // is not an integer gives the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

TColor TIniFile::ReadColor(std::string_view section, std::string_view key, TColor defaultValue,
                           bool* unreadable) const
{
    // Cleared first, so a missing key reports as readable; only a present value that StringToColor
    // rejects sets it.
    if (unreadable)
        *unreadable = false;
    const auto v = Load().Value(section, key);
    if (!v)
        return defaultValue;
    if (const auto c = StringToColor(*v))
        return *c;
    if (unreadable)
        *unreadable = true;
    return defaultValue;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const
{
    return Load().Value(section, key).has_value();
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const
{
    return Load().Keys(section);
}

TIniError TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    TIniDocument doc;
    if (!loadForWrite(m_path, doc))
        return writeError(m_path);
    // A refused value returns before Save, so the file on disk stays unchanged.
    if (TIniError refused = doc.SetValue(section, key, value))
        return refused;
    return Save(doc);
}

TIniError TIniFile::WriteInteger(std::string_view section, std::string_view key, int value)
{
    // Decimal text, which ParseIniInteger reads back to the same int, -1 included.
    return WriteString(section, key, std::to_string(value));
}

TIniError TIniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    return WriteString(section, key, value ? "1" : "0");
}

TIniError TIniFile::WriteColor(std::string_view section, std::string_view key, TColor value)
{
    return WriteString(section, key, ColorToString(value));
}

TIniError TIniFile::DeleteKey(std::string_view section, std::string_view key)
{
    TIniDocument doc;
    if (!loadForWrite(m_path, doc))
        return writeError(m_path);
    // When nothing is removed, nothing is written, so the file is not rewritten at all.
    if (!doc.DeleteKey(section, key))
        return std::nullopt;
    return Save(doc);
}
