// Letter-case folding for comparing quest texts without regard to case.
#pragma once

#include <string>
#include <string_view>

// Appends the UTF-8 text to `out` with Latin capitals A..Z and the Cyrillic
// capitals of Windows-1251 (А..Я, Ё, Ђ..Џ, Ґ) made small; everything else is
// copied unchanged, also bytes that are not valid UTF-8.
void AppendFoldedLetterCase(std::string_view utf8, std::string& out);
std::string FoldLetterCase(std::string_view utf8);
