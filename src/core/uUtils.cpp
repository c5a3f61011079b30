/*
 * UTF-8 and ASCII text helpers over string_view; code points are counted as bytes that are not
 * continuation bytes, so malformed UTF-8 still gives a count instead of an error.
 */
#include "core/uUtils.h"

namespace {

// Continuation bytes have the top bits 10; every other byte starts a code point.
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

} // namespace

int Utf8Length(std::string_view text)
{
    int n = 0;
    for (unsigned char c : text)
        if (!isContinuation(c))
            ++n;
    return n;
}

size_t Utf8Offset(std::string_view text, int index)
{
    if (index <= 0)
        return 0;
    int seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!isContinuation(static_cast<unsigned char>(text[i]))) {
            // The offset of the lead byte numbered index: in "aéb" (bytes a, two for é, b) index 2
            // returns 3.
            if (seen == index)
                return i;
            ++seen;
        }
    }
    // An index at or past the number of code points lands at the end of the text.
    return text.size();
}

std::string LeftPart(std::string_view text, int n)
{
    if (n <= 0)
        return {};
    return std::string(text.substr(0, Utf8Offset(text, n)));
}

std::string RightPart(std::string_view text, int n)
{
    if (n <= 0)
        return {};
    const int len = Utf8Length(text);
    if (n >= len)
        return std::string(text);
    // len - n is the index of the first kept character: "aéb" with n = 2 starts at offset 1 and
    // gives "éb".
    return std::string(text.substr(Utf8Offset(text, len - n)));
}

std::string BeforeSeparator(std::string_view text, std::string_view separator)
{
    // An empty separator would be found at position 0; it is treated as never occurring, so the
    // whole text comes back.
    if (separator.empty())
        return std::string(text);
    const size_t pos = text.find(separator);
    return std::string(pos == std::string_view::npos ? text : text.substr(0, pos));
}

std::string AfterSeparator(std::string_view text, std::string_view separator,
                           std::string_view defaultValue)
{
    if (separator.empty())
        return std::string(defaultValue);
    const size_t pos = text.find(separator);
    if (pos == std::string_view::npos)
        return std::string(defaultValue);
    return std::string(text.substr(pos + separator.size()));
}

TSplitResult SplitBySeparator(std::string_view text, std::string_view separator)
{
    TSplitResult parts;
    // Without this guard an empty separator would match at start every time and the loop would
    // never advance.
    if (separator.empty()) {
        parts.emplace_back(text);
        return parts;
    }
    size_t start = 0;
    for (;;) {
        const size_t pos = text.find(separator, start);
        if (pos == std::string_view::npos) {
            // The piece after the last separator is always added, so "a,b," splits into "a", "b"
            // and "".
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, pos - start));
        start = pos + separator.size();
    }
}

std::string_view TrimView(std::string_view text)
{
    size_t b = 0;
    size_t e = text.size();
    // Bytes up to 32 cover space, tab, CR, LF and the other control codes; UTF-8 multibyte
    // sequences use bytes of 128 and above and are never cut.
    while (b < e && static_cast<unsigned char>(text[b]) <= 32)
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32)
        --e;
    return text.substr(b, e - b);
}

std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

std::string LowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool SameTextAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

std::string FormatText(std::string_view format, std::string_view arg)
{
    std::string out;
    out.reserve(format.size() + arg.size());
    for (size_t i = 0; i < format.size(); ++i) {
        // A "%" at the very end, or followed by anything but "s" or "%", is copied as written;
        // "50%% of %s" with "x" gives "50% of x".
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == 's') {
                out.append(arg);
                ++i;
                continue;
            }
            if (format[i + 1] == '%') {
                out.push_back('%');
                ++i;
                continue;
            }
        }
        out.push_back(format[i]);
    }
    return out;
}
