/*
 * Folds the letter case of UTF-8 text one byte at a time, for comparing texts without regard to
 * case: ASCII capitals and two-byte Cyrillic capitals led by 0xD0 or 0xD2 become their small
 * forms, and all other bytes are copied. FoldLetterCase returns the appending form's result as a
 * new string.
 */
#include "quest/uTextCase.h"

void AppendFoldedLetterCase(std::string_view utf8, std::string& out)
{
    // Folding never changes a text's length, so write in place.
    const size_t n = utf8.size();
    const size_t at = out.size();
    // One resize up front is enough, since dst[i] always matches src[i] byte for byte.
    out.resize(at + n);
    auto* dst = reinterpret_cast<unsigned char*>(out.data() + at);
    const auto* src = reinterpret_cast<const unsigned char*>(utf8.data());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = src[i];
        dst[i] = c;
        if (c >= 'A' && c <= 'Z') {
            dst[i] = static_cast<unsigned char>(c + ('a' - 'A'));
        } else if ((c == 0xD0 || c == 0xD2) && i + 1 < n) {
            const unsigned char d = src[i + 1];
            if (c == 0xD0 && d >= 0x80 && d <= 0x8F) {        // U+0400..040F -> U+0450..045F
                dst[i] = 0xD1;
                dst[i + 1] = static_cast<unsigned char>(d + 0x10);
                ++i;
            } else if (c == 0xD0 && d >= 0x90 && d <= 0x9F) { // А..П -> а..п
                dst[i + 1] = static_cast<unsigned char>(d + 0x20);
                ++i;
            } else if (c == 0xD0 && d >= 0xA0 && d <= 0xAF) { // Р..Я -> р..я
                dst[i] = 0xD1;
                // Example: Р is D0 A0; the lead becomes D1 and A0 - 0x20 = 80, giving D1 80, which
                // is р.
                dst[i + 1] = static_cast<unsigned char>(d - 0x20);
                ++i;
            } else if (c == 0xD2 && d == 0x90) {              // Ґ -> ґ
                dst[i + 1] = 0x91;
                ++i;
            }
        }
    }
}

std::string FoldLetterCase(std::string_view utf8)
{
    std::string out;
    AppendFoldedLetterCase(utf8, out);
    return out;
}
