/*
 * Turns version texts into comparable numbers, finds the published version in a downloaded page,
 * compares versions and fills two-argument message formats. VersionNumber packs up to three parts
 * in base 1000000. PublishedVersion cuts the version out after the marker, and IsNewerVersion
 * compares the two packed numbers. FormatTwo is a small substitute for printf-style formatting,
 * limited to two strings.
 */
#include "shell/uVersion.h"

#include "core/uUtils.h"

namespace {

// Each part takes six decimal digits: 1.2.3 packs as (1*1000000+2)*1000000+3 = 1000002000003. The
// largest value, about 10^18, still fits in long long.
constexpr long long kPartLimit = 999999;
constexpr long long kPartBase = kPartLimit + 1;
// Longest version text read from a page: three parts of six digits.
constexpr size_t kMaxVersionLength = 20;

bool isVersionChar(char c) { return (c >= '0' && c <= '9') || c == '.'; }

} // namespace

long long VersionNumber(std::string_view text)
{
    const std::string_view t = TrimView(text);
    if (t.empty())
        return 0;
    long long parts[3] = {0, 0, 0};
    size_t index = 0;
    long long part = 0;
    // A dot stores the part so far and moves on; dots past the third leave index at 3 or above, so
    // later parts are dropped.
    for (const char c : t) {
        if (c == '.') {
            if (index < 3)
                parts[index] = part;
            ++index;
            part = 0;
            continue;
        }
        if (c < '0' || c > '9')
            return 0;
        part = part * 10 + (c - '0');
        if (part > kPartLimit)
            return 0;
    }
    if (index < 3)
        parts[index] = part;
    return (parts[0] * kPartBase + parts[1]) * kPartBase + parts[2];
}

std::string PublishedVersion(std::string_view page)
{
    const size_t marker = page.find(kVersionMarker);
    // Without the marker, reading starts at index 9. A start at or past the page's end gives an
    // empty text, which VersionNumber reads as 0.
    const size_t start = marker == std::string_view::npos ? 9 : marker + kVersionMarker.size();
    if (start >= page.size())
        return {};
    std::string version(page.substr(start, 5));
    bool plain = true;
    for (const char c : version)
        plain = plain && isVersionChar(c);
    if (plain) {
        // Extends only a fully plain five-character start, stopping at the first other character
        // or at 20 characters in all.
        for (size_t i = start + version.size();
             i < page.size() && isVersionChar(page[i]) && version.size() < kMaxVersionLength; ++i)
            version += page[i];
    }
    return version;
}

bool IsNewerVersion(std::string_view published, std::string_view current)
{
    return VersionNumber(current) < VersionNumber(published);
}

std::string FormatTwo(std::string_view format, std::string_view first, std::string_view second)
{
    std::string out;
    out.reserve(format.size() + first.size() + second.size());
    int used = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == 's') {
                // Each "%s" consumes a slot even after the second, so a third "%s" inserts
                // nothing. A lone trailing "%" is copied as it is.
                out.append(used == 0 ? first : used == 1 ? second : std::string_view());
                ++used;
                ++i;
                continue;
            }
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}
