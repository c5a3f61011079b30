/*
 * Converts colours to and from the text the settings file holds. ColorToString prefers one of the
 * kNamedColors names and falls back to "$" with hex digits, while StringToColor accepts those
 * names in any letter case, or a decimal or "$" hex number.
 */
#include "core/uColor.h"

#include "core/uUtils.h"

#include <array>
#include <cstdint>
#include <cstdio>

namespace {

struct NamedColor {
    const char* name;
    TColor value;
};

// All values are distinct, so ColorToString finds exactly one name per named value, and each name
// reads back as the value it was written for.
constexpr std::array<NamedColor, 20> kNamedColors = {{
    {"clBlack", 0x000000},  {"clMaroon", 0x000080}, {"clGreen", 0x008000},
    {"clOlive", 0x008080},  {"clNavy", 0x800000},   {"clPurple", 0x800080},
    {"clTeal", 0x808000},   {"clGray", 0x808080},   {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},    {"clLime", 0x00FF00},   {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},   {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},  {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},  {"clMedGray", 0xA4A0A0},
}};

// Largest value that is a plain colour; numbers with a high byte (system
// colours and the like of other programs) are not colours here.
constexpr std::uint64_t kMaxColor = 0xFFFFFF;

} // namespace

std::string ColorToString(TColor color)
{
    for (const NamedColor& c : kNamedColors)
        if (c.value == color)
            return c.name;
    char buf[16];
    // For example, 0x123456 gives "$00123456".
    std::snprintf(buf, sizeof buf, "$%08X", static_cast<unsigned>(color));
    return buf;
}

std::optional<TColor> StringToColor(std::string_view text)
{
    std::string_view s = TrimView(text);
    // Names are tried before numbers, on the text after TrimView.
    for (const NamedColor& c : kNamedColors)
        if (SameTextAscii(s, c.name))
            return c.value;
    const bool hex = !s.empty() && s.front() == '$';
    if (hex)
        s.remove_prefix(1);
    // Empty text, or "$" alone, gives nothing.
    if (s.empty())
        return std::nullopt;
    std::uint64_t v = 0;
    for (char ch : s) {
        int d;
        if (ch >= '0' && ch <= '9')
            d = ch - '0';
        else if (hex && ch >= 'a' && ch <= 'f')
            d = ch - 'a' + 10;
        else if (hex && ch >= 'A' && ch <= 'F')
            d = ch - 'A' + 10;
        else
            return std::nullopt;
        v = v * (hex ? 16 : 10) + static_cast<std::uint64_t>(d);
        // The limit is checked after each digit, so v never overflows: "$1000000" and "16777216"
        // both stop at their last digit and give nothing.
        if (v > kMaxColor)
            return std::nullopt;
    }
    return static_cast<TColor>(v);
}
