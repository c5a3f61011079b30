// Code pages and line breaks of the files the program reads and writes.
//
// Text inside the program is UTF-8. A file is Windows-1251 unless it is valid
// UTF-8 holding non-ASCII bytes or starting with a byte-order mark. Decoding
// keeps every byte: Windows-1251 maps all 256 values (0x98 to U+0098).
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class TTextEncoding { Windows1251, Utf8 };
enum class TLineBreak { CrLf, Lf, Cr };

// How a file was stored, so that it can be written back the same way.
struct TTextFormat {
    TTextEncoding encoding = TTextEncoding::Windows1251;
    bool bom = false;                      // UTF-8 files only
    TLineBreak lineBreak = TLineBreak::CrLf; // the first line break found
    bool finalLineBreak = true;            // the last line ended with a break

    bool operator==(const TTextFormat&) const = default;
};

std::string_view LineBreakText(TLineBreak lb);

// Windows-1251 bytes to UTF-8; never fails.
std::string Cp1251ToUtf8(std::string_view bytes);
// UTF-8 to Windows-1251. Returns false (and leaves `out` partial) when a
// character has no Windows-1251 byte or the input is not valid UTF-8.
bool Utf8ToCp1251(std::string_view utf8, std::string& out);
// True when every character of the UTF-8 text has a Windows-1251 byte.
bool FitsCp1251(std::string_view utf8);

bool IsValidUtf8(std::string_view bytes);
bool HasUtf8Bom(std::string_view bytes);
// The detection rule for files: valid UTF-8 with a BOM or with non-ASCII bytes.
bool DetectUtf8(std::string_view bytes);

// The first line break in the bytes (CR LF when there is none) and whether the
// text ends with one.
TTextFormat DetectLineFormat(std::string_view text);

// Splits at CR LF, lone CR and lone LF. A final line break does not start an
// empty last line; an empty text gives no lines.
std::vector<std::string_view> SplitLines(std::string_view text);

// A decoded file: the whole text in UTF-8 with its line breaks as they were.
struct TDecodedText {
    std::string text;
    TTextFormat format;
};

// Bytes of a file to UTF-8 text plus the format to write it back with.
TDecodedText DecodeText(std::string_view bytes);
// DecodeText taking over the bytes: UTF-8 bytes become the text without a copy.
TDecodedText DecodeOwnedText(std::string&& bytes);
// UTF-8 text to the bytes of the given encoding (with the BOM when asked).
// Returns false when a character cannot be stored in Windows-1251. A UTF-8 text
// that begins with U+FEFF always gets a BOM before it: without one, the
// character would be taken for the mark when the file is read again.
bool EncodeText(std::string_view utf8, const TTextFormat& format, std::string& bytes);

// Why a text cannot be stored in a code page so that it reads back unchanged.
enum class TEncodeProblem {
    None,
    Unencodable, // a character that Windows-1251 lacks (or text that is not UTF-8)
    ReadsAsUtf8, // the Windows-1251 bytes are valid UTF-8 and would be read as that
};
// EncodeText, then a check that DecodeText gives the text back.
TEncodeProblem EncodeTextChecked(std::string_view utf8, const TTextFormat& format, std::string& bytes);

// The bytes of a file the program writes for itself (settings, projects,
// snippets): in the format's code page when that reads back as the same text,
// else in UTF-8 (with a BOM only when needed to read back). `format` is
// updated to what was written.
std::string EncodeOwnText(std::string_view utf8, TTextFormat& format);

// Joins lines with the format's line break, after the last one too when
// finalLineBreak is set.
std::string JoinLines(const std::vector<std::string>& lines, const TTextFormat& format);

// Reads a whole file. Returns false and an error text when it cannot be read.
bool ReadFileBytes(const std::string& path, std::string& bytes, std::string* error = nullptr);
// Reads a text file into UTF-8 lines with the detection above.
bool ReadTextLines(const std::string& path, std::vector<std::string>& lines,
                   TTextFormat* format = nullptr, std::string* error = nullptr);
