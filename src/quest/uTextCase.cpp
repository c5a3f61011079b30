#include "quest/uTextCase.h"

void AppendFoldedCase(std::string_view utf8, std::string& out)
{
    const size_t n = utf8.size();
    out.reserve(out.size() + n);
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 'A' && c <= 'Z') {
            out.push_back(static_cast<char>(c + ('a' - 'A')));
            continue;
        }
        if ((c == 0xD0 || c == 0xD2) && i + 1 < n) {
            const auto d = static_cast<unsigned char>(utf8[i + 1]);
            if (c == 0xD0 && d >= 0x80 && d <= 0x8F) {        // U+0400..040F -> U+0450..045F
                out.push_back('\xD1');
                out.push_back(static_cast<char>(d + 0x10));
                ++i;
                continue;
            }
            if (c == 0xD0 && d >= 0x90 && d <= 0x9F) {        // А..П -> а..п
                out.push_back('\xD0');
                out.push_back(static_cast<char>(d + 0x20));
                ++i;
                continue;
            }
            if (c == 0xD0 && d >= 0xA0 && d <= 0xAF) {        // Р..Я -> р..я
                out.push_back('\xD1');
                out.push_back(static_cast<char>(d - 0x20));
                ++i;
                continue;
            }
            if (c == 0xD2 && d == 0x90) {                     // Ґ -> ґ
                out.push_back('\xD2');
                out.push_back('\x91');
                ++i;
                continue;
            }
        }
        out.push_back(static_cast<char>(c));
    }
}

std::string FoldCase(std::string_view utf8)
{
    std::string out;
    AppendFoldedCase(utf8, out);
    return out;
}
