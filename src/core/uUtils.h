// Small text helpers shared by every subsystem. Texts are UTF-8; positions and
// lengths given to LeftPart and RightPart count characters (code points).
#pragma once

#include <string>
#include <string_view>
#include <vector>

using TSplitResult = std::vector<std::string>;

// The first n characters; the whole text when n exceeds its length; empty for n <= 0.
std::string LeftPart(std::string_view text, int n);
// The last n characters; the whole text when n exceeds its length; empty for n <= 0.
std::string RightPart(std::string_view text, int n);
// The part before the first occurrence of separator, or the whole text.
std::string BeforeSeparator(std::string_view text, std::string_view separator);
// The part after the first occurrence of separator, or defaultValue when it does not occur.
std::string AfterSeparator(std::string_view text, std::string_view separator,
                           std::string_view defaultValue);
// The pieces between occurrences of separator, empty pieces included.
TSplitResult SplitBySeparator(std::string_view text, std::string_view separator);

// Removes every character with a code of 32 or less from both ends.
std::string Trim(std::string_view text);
std::string_view TrimView(std::string_view text);

// Maps only A..Z to a..z.
std::string LowerAscii(std::string_view text);
bool SameTextAscii(std::string_view a, std::string_view b);

// Number of code points in a UTF-8 text.
int Utf8Length(std::string_view text);
// Byte offset of the code point with the given index (or text.size() past the end).
size_t Utf8Offset(std::string_view text, int index);

// A message format with "%s" places: each "%s" takes `arg`, "%%" gives "%",
// anything else stays as written.
std::string FormatText(std::string_view format, std::string_view arg);
