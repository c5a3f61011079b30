/*
 * Converts file bytes between Windows-1251 and UTF-8 and records how a file stored its line
 * breaks, so that text can be written back in the form it was read. Reading goes through
 * ReadFileBytes and then DecodeText or DecodeOwnedText. These choose the code page with
 * DetectUtf8, convert through the kHigh table, and record the BOM and line breaks with
 * DetectLineFormat. SplitLines and JoinLines move between that text and lines. Writing goes the
 * other way through EncodeText, and EncodeTextChecked and EncodeOwnText check that DecodeText
 * would give the same text back.
 */
#include "core/uCodePage.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Code points of the Windows-1251 bytes 0x80..0xFF. 0x98 is unassigned in the
// code page and maps to U+0098 so that every byte survives a round trip.
constexpr std::array<char16_t, 128> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// UTF-8 encodings of the 128 high bytes, built once.
struct HighTable {
    // Three bytes are enough because every kHigh code point is below 0x10000; len says how many of
    // them are used.
    std::array<char, 3> bytes[128];
    unsigned char len[128];
    HighTable()
    {
        for (int i = 0; i < 128; ++i) {
            const char16_t cp = kHigh[static_cast<size_t>(i)];
            // Code points below 0x800 take two bytes and the rest take three: 0x0410 gives D0 90,
            // and 0x2026 gives E2 80 A6.
            if (cp < 0x800) {
                bytes[i] = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F)), 0};
                len[i] = 2;
            } else {
                bytes[i] = {static_cast<char>(0xE0 | (cp >> 12)),
                            static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                            static_cast<char>(0x80 | (cp & 0x3F))};
                len[i] = 3;
            }
        }
    }
};

// A function-local static, so the table is built on first use and only once, even when calls run
// at the same time.
const HighTable& highTable()
{
    static const HighTable table;
    return table;
}

// Returns the Windows-1251 byte for a code point, or -1 when there is none. For example, 0x0411
// falls in the contiguous range and gives 0x0411 - 0x0410 + 0xC0 = 0xC1.
int toCp1251(char32_t cp)
{
    if (cp < 0x80)
        return static_cast<int>(cp);
    if (cp >= 0x0410 && cp <= 0x044F)
        return static_cast<int>(cp - 0x0410 + 0xC0);
    // Only the first 64 entries (bytes 0x80..0xBF) need a search; the other 64 are the contiguous
    // range handled just above.
    for (int i = 0; i < 64; ++i)
        if (kHigh[static_cast<size_t>(i)] == cp)
            return 0x80 + i;
    return -1;
}

// Decodes one UTF-8 sequence at s[i]; returns its length, or 0 when invalid.
int decodeUtf8(std::string_view s, size_t i, char32_t& cp)
{
    // The caller must keep i below s.size().
    const auto c0 = static_cast<unsigned char>(s[i]);
    if (c0 < 0x80) {
        cp = c0;
        return 1;
    }
    int len;
    char32_t min;
    if ((c0 & 0xE0) == 0xC0) { len = 2; cp = c0 & 0x1F; min = 0x80; }
    else if ((c0 & 0xF0) == 0xE0) { len = 3; cp = c0 & 0x0F; min = 0x800; }
    else if ((c0 & 0xF8) == 0xF0) { len = 4; cp = c0 & 0x07; min = 0x10000; }
    else return 0;
    if (i + static_cast<size_t>(len) > s.size())
        return 0;
    for (int k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((c & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    // Rejects overlong forms, values past U+10FFFF and surrogates. For example, C0 80 decodes to
    // 0, which is below min 0x80, so it gives 0.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

constexpr std::string_view kBom = "\xEF\xBB\xBF";

} // namespace

std::string_view LineBreakText(TLineBreak lb)
{
    switch (lb) {
    case TLineBreak::Lf: return "\n";
    case TLineBreak::Cr: return "\r";
    case TLineBreak::CrLf: break;
    }
    // CrLf, and any value outside the enum, fall through to CR LF.
    return "\r\n";
}

std::string Cp1251ToUtf8(std::string_view bytes)
{
    const HighTable& t = highTable();
    std::string out;
    // Reserves 1.5 output bytes per input byte as an estimate; high bytes expand to two or three.
    out.reserve(bytes.size() + bytes.size() / 2);
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            out.push_back(ch);
        else
            out.append(t.bytes[b - 0x80].data(), t.len[b - 0x80]);
    }
    return out;
}

bool Utf8ToCp1251(std::string_view utf8, std::string& out)
{
    // Because out is cleared first, a false return leaves only the bytes before the failing
    // character.
    out.clear();
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        char32_t cp = 0;
        const int len = decodeUtf8(utf8, i, cp);
        if (len == 0)
            return false;
        const int b = toCp1251(cp);
        if (b < 0)
            return false;
        out.push_back(static_cast<char>(b));
        i += static_cast<size_t>(len);
    }
    return true;
}

bool FitsCp1251(std::string_view utf8)
{
    std::string scratch;
    return Utf8ToCp1251(utf8, scratch);
}

bool IsValidUtf8(std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t cp = 0;
        const int len = decodeUtf8(bytes, i, cp);
        if (len == 0)
            return false;
        i += static_cast<size_t>(len);
    }
    return true;
}

bool HasUtf8Bom(std::string_view bytes) { return bytes.substr(0, 3) == kBom; }

bool DetectUtf8(std::string_view bytes)
{
    if (!IsValidUtf8(bytes))
        return false;
    if (HasUtf8Bom(bytes))
        return true;
    // Pure ASCII and empty input count as Windows-1251, which decodes them to the same text, so
    // only a BOM or a non-ASCII byte makes a file UTF-8.
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

TTextFormat DetectLineFormat(std::string_view text)
{
    TTextFormat f;
    // For example, "a\r\nb" finds CR at 1 followed by LF, so the break is CrLf. Text without any
    // break keeps the CrLf default of TTextFormat.
    const size_t pos = text.find_first_of("\r\n");
    if (pos != std::string_view::npos) {
        if (text[pos] == '\n')
            f.lineBreak = TLineBreak::Lf;
        else if (pos + 1 < text.size() && text[pos + 1] == '\n')
            f.lineBreak = TLineBreak::CrLf;
        else
            f.lineBreak = TLineBreak::Cr;
    }
    // An empty text counts as having no final break.
    f.finalLineBreak = !text.empty() && (text.back() == '\n' || text.back() == '\r');
    return f;
}

std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        // For example, "a\r\n\nb" gives "a", "" and "b": the CR LF pair is one break, and the lone
        // LF ends an empty line. The views point into text, which must outlive them.
        lines.push_back(text.substr(start, i - start));
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.push_back(text.substr(start));
    return lines;
}

TDecodedText DecodeText(std::string_view bytes)
{
    TDecodedText d;
    if (DetectUtf8(bytes)) {
        d.format.encoding = TTextEncoding::Utf8;
        d.format.bom = HasUtf8Bom(bytes);
        d.text.assign(d.format.bom ? bytes.substr(kBom.size()) : bytes);
    } else {
        // Non-UTF-8 bytes keep the default Windows1251 encoding and no BOM.
        d.text = Cp1251ToUtf8(bytes);
    }
    const TTextFormat lf = DetectLineFormat(d.text);
    d.format.lineBreak = lf.lineBreak;
    d.format.finalLineBreak = lf.finalLineBreak;
    return d;
}

TDecodedText DecodeOwnedText(std::string&& bytes)
{
    // Non-UTF-8 bytes must be converted anyway, so only the UTF-8 case saves a copy by taking over
    // the bytes.
    if (!DetectUtf8(bytes))
        return DecodeText(std::string_view(bytes));
    TDecodedText d;
    d.format.encoding = TTextEncoding::Utf8;
    d.format.bom = HasUtf8Bom(bytes);
    d.text = std::move(bytes);
    if (d.format.bom)
        d.text.erase(0, kBom.size());
    const TTextFormat lf = DetectLineFormat(d.text);
    d.format.lineBreak = lf.lineBreak;
    d.format.finalLineBreak = lf.finalLineBreak;
    return d;
}

bool EncodeText(std::string_view utf8, const TTextFormat& format, std::string& bytes)
{
    if (format.encoding == TTextEncoding::Windows1251)
        return Utf8ToCp1251(utf8, bytes);
    bytes.clear();
    // A text starting with the BOM bytes also gets one added. The decoder then strips the added
    // mark and keeps the text's own.
    if (format.bom || utf8.substr(0, kBom.size()) == kBom)
        bytes.append(kBom);
    bytes.append(utf8);
    return true;
}

TEncodeProblem EncodeTextChecked(std::string_view utf8, const TTextFormat& format, std::string& bytes)
{
    if (!EncodeText(utf8, format, bytes))
        return TEncodeProblem::Unencodable;
    // EncodeText never fails for UTF-8, so the only problem left is input that is not valid UTF-8.
    if (format.encoding == TTextEncoding::Utf8)
        return IsValidUtf8(utf8) ? TEncodeProblem::None : TEncodeProblem::Unencodable;
    // Windows-1251 bytes read back as that code page unless they pass for UTF-8;
    // then the reader would see other characters (they hold non-ASCII bytes).
    return DetectUtf8(bytes) ? TEncodeProblem::ReadsAsUtf8 : TEncodeProblem::None;
}

std::string EncodeOwnText(std::string_view utf8, TTextFormat& format)
{
    std::string bytes;
    if (EncodeTextChecked(utf8, format, bytes) == TEncodeProblem::None)
        return bytes;
    // Any problem with Windows-1251 switches to UTF-8 with bom cleared, so a BOM is added only for
    // text starting with U+FEFF. A rejected UTF-8 format is written as it stands.
    if (format.encoding == TTextEncoding::Windows1251) {
        format.encoding = TTextEncoding::Utf8;
        format.bom = false; // EncodeText adds one when the text needs it
    }
    EncodeText(utf8, format, bytes);
    return bytes;
}

std::string JoinLines(const std::vector<std::string>& lines, const TTextFormat& format)
{
    const std::string_view br = LineBreakText(format.lineBreak);
    std::string out;
    size_t total = 0;
    for (const auto& l : lines)
        total += l.size() + br.size();
    // The reserve counts a break after every line, even the last, so it may overshoot by one
    // break.
    out.reserve(total);
    for (size_t i = 0; i < lines.size(); ++i) {
        out.append(lines[i]);
        // An empty lines vector gives an empty string, whatever finalLineBreak says.
        if (i + 1 < lines.size() || format.finalLineBreak)
            out.append(br);
    }
    return out;
}

bool ReadFileBytes(const std::string& path, std::string& bytes, std::string* error)
{
    std::error_code ec;
    // If the check itself fails, ec is set and the result is false, so the open below reports the
    // error.
    if (std::filesystem::is_directory(path, ec)) {
        if (error)
            *error = "\"" + path + "\" is a folder, not a file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "Cannot open \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    // Read in large blocks: a byte-wise iterator costs seconds on a big quest.
    bytes.clear();
    in.seekg(0, std::ios::end);
    // tellg can return -1; the size > 0 test then skips the reserve.
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size > 0)
        bytes.reserve(static_cast<size_t>(size));
    char block[1 << 16];
    // The last, short read fails but still sets gcount, so its bytes are appended; the next read
    // gives gcount 0 and ends the loop. Only bad() counts as an error, since eof and fail are
    // expected at the end.
    while (in.read(block, sizeof block) || in.gcount() > 0)
        bytes.append(block, static_cast<size_t>(in.gcount()));
    if (in.bad()) {
        if (error)
            *error = "Cannot read \"" + path + "\"";
        return false;
    }
    return true;
}

bool ReadTextLines(const std::string& path, std::vector<std::string>& lines,
                   TTextFormat* format, std::string* error)
{
    std::string bytes;
    if (!ReadFileBytes(path, bytes, error))
        return false;
    TDecodedText d = DecodeText(bytes);
    lines.clear();
    // Each line is copied, because the views point into d.text, which is destroyed on return.
    for (std::string_view l : SplitLines(d.text))
        lines.emplace_back(l);
    if (format)
        *format = d.format;
    return true;
}

