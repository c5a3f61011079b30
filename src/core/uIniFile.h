// INI text files: the settings file and the project files.
//
// A line "[name]" opens a section; a line "key=value" holds a value. Section and
// key names are matched without regard to ASCII letter case; the key is the text
// before the first "=" and the value the text after it, both trimmed (codes of 32
// or less). Within a section the first matching key wins; several sections of one
// name read as one, in file order. Lines starting with ";" are comments.
//
// The file is read as Windows-1251 unless it is UTF-8 (DetectUtf8), and written
// back in the code page and line-break style it was read in, unless its
// Windows-1251 bytes would pass for UTF-8 and read back as other text: then it
// is written in UTF-8. A write rewrites only the key's own line (or inserts
// one); every other line keeps its bytes, except that a lone CR break never
// becomes the first half of a CR LF with the next line's break.
//
// Errors are values: every write returns a TIniError that is empty on success
// and otherwise holds the message to show. A file that cannot be written gives
// exactly "Unable to write to <path>"; so does a file that exists but cannot be
// read, which is never replaced by a file holding only the new key. A section,
// key or value that would change the file's structure (a line break anywhere,
// "=" or a leading "[" or ";" in a key, "]" in a section, an empty name, text
// that is not UTF-8) is refused with a message of its own and the file is left
// as it was.
#pragma once

#include "core/uCodePage.h"
#include "core/uColor.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Empty on success, else the message that says what went wrong.
using TIniError = std::optional<std::string>;

// Values are read back cut to this many characters.
constexpr int kIniMaxValueLength = 2047;

// Reads an INI integer: optional sign, then decimal digits, "$" and hex digits,
// or "0x" and hex digits. Hex values up to FFFFFFFF wrap to 32-bit signed values.
std::optional<int> ParseIniInteger(std::string_view text);

// The text of an INI file held in memory. TIniFile uses one for every access;
// code that writes many keys in one go (a project file) can load one, change it
// and save it once.
class TIniDocument {
public:
    TIniDocument() = default;
    // Parses file bytes, remembering the code page, BOM and line breaks.
    static TIniDocument FromBytes(std::string_view bytes);
    // The bytes to store: every untouched line exactly as it was read.
    std::string ToBytes() const;

    // The value of the first matching key, or nothing when there is none.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    // Key names of a section in file order, each name once (first spelling).
    std::vector<std::string> Keys(std::string_view section) const;
    bool HasSection(std::string_view section) const;

    // Replaces the first matching key's line, or adds the key after the last
    // entry of the section, adding the section at the end of the file when it is
    // missing. A Windows-1251 file that gets a character the code page lacks is
    // stored as UTF-8 from then on, so that nothing written is lost.
    TIniError SetValue(std::string_view section, std::string_view key, std::string_view value);
    // Removes every line of the key in the section; true when one was removed.
    bool DeleteKey(std::string_view section, std::string_view key);

    const TTextFormat& Format() const { return m_format; }

private:
    struct Line {
        std::string text;  // UTF-8, without its line break
        std::string brk;   // the line break that followed it as read ("" for the last)
    };
    int findKey(std::string_view section, std::string_view key) const;

    std::vector<Line> m_lines;
    TTextFormat m_format; // new files: Windows-1251, CR LF
};

class TIniFile {
public:
    explicit TIniFile(std::string path);

    const std::string& FileName() const { return m_path; }

    // Missing file, section or key gives the default. A key whose line ends with
    // "=" gives the empty text.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    // Decimal, "$" hex or "0x" hex; any other text gives the default.
    int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
    // An integer, non-zero meaning true.
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
    // A colour text (uColor.h). When the key holds text that is no colour, the
    // default is given and *unreadable (when passed) is set to true.
    TColor ReadColor(std::string_view section, std::string_view key, TColor defaultValue,
                     bool* unreadable = nullptr) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    std::vector<std::string> ReadSection(std::string_view section) const;

    [[nodiscard]] TIniError WriteString(std::string_view section, std::string_view key,
                                        std::string_view value);
    [[nodiscard]] TIniError WriteInteger(std::string_view section, std::string_view key, int value);
    [[nodiscard]] TIniError WriteBool(std::string_view section, std::string_view key, bool value);
    [[nodiscard]] TIniError WriteColor(std::string_view section, std::string_view key, TColor value);
    // Removes the key's line; a missing file or key leaves the file untouched.
    [[nodiscard]] TIniError DeleteKey(std::string_view section, std::string_view key);

    // Reads the file (a missing or unreadable file reads as empty).
    TIniDocument Load() const;
    // Stores a whole document in one write.
    [[nodiscard]] TIniError Save(const TIniDocument& doc) const;

private:
    std::string m_path;
};
