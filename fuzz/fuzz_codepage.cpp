// Code pages and line breaks: any bytes decode to valid UTF-8 and encode back
// to the same bytes; a text checked or written as the program's own file reads
// back as itself; lines split and join without losing or merging a line.
#include "FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string joinAs(const std::vector<std::string_view>& lines, TLineBreak br)
{
    std::vector<std::string> copy(lines.begin(), lines.end());
    TTextFormat f;
    f.lineBreak = br;
    f.finalLineBreak = true;
    return JoinLines(copy, f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // Reading and writing back unchanged gives the same bytes.
    const TDecodedText decoded = DecodeText(bytes);
    FUZZ_CHECK(IsValidUtf8(decoded.text), FuzzShow(bytes));
    std::string again;
    FUZZ_CHECK(EncodeText(decoded.text, decoded.format, again), FuzzShow(bytes));
    FUZZ_EQ(again, bytes);
    FUZZ_CHECK(EncodeTextChecked(decoded.text, decoded.format, again) == TEncodeProblem::None,
               FuzzShow(bytes));

    // Every byte survives Windows-1251 both ways.
    const std::string asCp1251 = Cp1251ToUtf8(bytes);
    std::string back;
    FUZZ_CHECK(Utf8ToCp1251(asCp1251, back), FuzzShow(bytes));
    FUZZ_EQ(back, bytes);

    // The input taken as a text the program holds.
    if (IsValidUtf8(bytes)) {
        const std::string_view text = bytes;
        FUZZ_CHECK(FitsCp1251(text) == Utf8ToCp1251(text, back), FuzzShow(text));
        for (const TTextEncoding encoding : {TTextEncoding::Windows1251, TTextEncoding::Utf8}) {
            for (const bool bom : {false, true}) {
                TTextFormat format;
                format.encoding = encoding;
                format.bom = bom;
                std::string stored;
                const TEncodeProblem problem = EncodeTextChecked(text, format, stored);
                if (problem == TEncodeProblem::None)
                    FUZZ_EQ(DecodeText(stored).text, text);
                else
                    FUZZ_CHECK(encoding == TTextEncoding::Windows1251, FuzzShow(text));
                if (encoding == TTextEncoding::Windows1251)
                    FUZZ_CHECK((problem == TEncodeProblem::Unencodable) == !FitsCp1251(text), FuzzShow(text));
                TTextFormat own = format;
                const std::string ownBytes = EncodeOwnText(text, own);
                FUZZ_EQ(DecodeText(ownBytes).text, text);
                if (problem == TEncodeProblem::None)
                    FUZZ_CHECK(own == format, FuzzShow(text));
            }
        }
    }

    // Lines: no line holds a break, the breaks found put back give the text,
    // and joining with any one break splits into the same lines again.
    const std::string_view text = decoded.text;
    const std::vector<std::string_view> lines = SplitLines(text);
    size_t pos = 0;
    for (const std::string_view line : lines) {
        FUZZ_CHECK(line.find_first_of("\r\n") == std::string_view::npos, FuzzShow(line));
        FUZZ_CHECK(line.data() == text.data() + pos, "a line does not follow the last one's break");
        pos += line.size();
        if (pos == text.size())
            break;
        FUZZ_CHECK(text[pos] == '\r' || text[pos] == '\n', FuzzShow(text));
        pos += text.compare(pos, 2, "\r\n") == 0 ? 2 : 1;
    }
    FUZZ_CHECK(pos == text.size(), "text left after the last line: " + FuzzShow(text));
    FUZZ_CHECK(lines.empty() == text.empty(), FuzzShow(text));
    const TTextFormat lineFormat = DetectLineFormat(text);
    FUZZ_CHECK(lineFormat.finalLineBreak == (!text.empty() && (text.back() == '\r' || text.back() == '\n')),
               FuzzShow(text));
    for (const TLineBreak br : {TLineBreak::CrLf, TLineBreak::Lf, TLineBreak::Cr}) {
        const std::string joined = joinAs(lines, br);
        const std::vector<std::string_view> split = SplitLines(joined);
        FUZZ_CHECK(split.size() == lines.size(), FuzzShow(text));
        for (size_t i = 0; i < lines.size(); ++i)
            FUZZ_EQ(split[i], lines[i]);
    }
    return 0;
}
