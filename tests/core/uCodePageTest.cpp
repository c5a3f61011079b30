/*
 * Checks the conversions between Windows-1251 and UTF-8, and the detection and line handling built
 * on them. DecodeText turns bytes into UTF-8 text plus a TTextFormat (encoding, byte-order mark,
 * line break, final break), and EncodeText must give back the same bytes from that pair.
 * EncodeTextChecked reports why a text would not read back in the chosen encoding; EncodeOwnText
 * then switches the format to UTF-8. SplitLines, JoinLines and DetectLineFormat are checked
 * together against one table of texts.
 */
#include "core/uCodePage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

TEST(CodePage, EveryByteSurvivesTheRoundTrip)
{
    // All 256 byte values, NUL included, so any gap or collision in the mapping breaks the round
    // trip.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const std::string utf8 = Cp1251ToUtf8(all);
    EXPECT_TRUE(IsValidUtf8(utf8));
    std::string back;
    ASSERT_TRUE(Utf8ToCp1251(utf8, back));
    EXPECT_EQ(back, all);
}

TEST(CodePage, KnownLetters)
{
    EXPECT_EQ(Cp1251ToUtf8("\xC0\xFF\xA8\xB8\x98\x88"), "АяЁё\xC2\x98€");
    std::string out;
    ASSERT_TRUE(Utf8ToCp1251("Привет", out));
    EXPECT_EQ(out, "\xCF\xF0\xE8\xE2\xE5\xF2");
}

TEST(CodePage, CharactersOutsideTheCodePageAreReported)
{
    std::string out;
    // Utf8ToCp1251 returns false when a character has no byte in the code page, and FitsCp1251
    // gives the same answer without producing output; the № sign fits.
    EXPECT_FALSE(Utf8ToCp1251("日本", out));
    EXPECT_FALSE(FitsCp1251("a😀"));
    EXPECT_TRUE(FitsCp1251("Ёлка № 5"));
    EXPECT_FALSE(Utf8ToCp1251("\xFF", out)); // not UTF-8 at all
}

TEST(CodePage, Utf8Detection)
{
    // Plain ASCII is not reported as UTF-8, while a byte-order mark before ASCII is; overlong
    // forms and surrogates are rejected, and so are Windows-1251 bytes.
    EXPECT_FALSE(DetectUtf8("plain ascii"));
    EXPECT_TRUE(DetectUtf8("\xEF\xBB\xBF" "ascii after bom"));
    EXPECT_TRUE(DetectUtf8("Привет"));
    EXPECT_FALSE(DetectUtf8("\xCF\xF0\xE8")); // Windows-1251 Cyrillic
    EXPECT_FALSE(DetectUtf8("\xC0\x80"));     // overlong
    EXPECT_FALSE(DetectUtf8("\xED\xA0\x80")); // surrogate
}

// One row of the line table: the expected lines, and the break style and final-break flag that
// detection must report.
struct LineCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
    TLineBreak lineBreak;
    bool finalBreak;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class SplitLinesTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(SplitLinesTest, SplitsAndDetects)
{
    const LineCase& c = GetParam();
    std::vector<std::string> got;
    for (auto l : SplitLines(c.text))
        got.emplace_back(l);
    EXPECT_EQ(got, c.lines);
    const TTextFormat f = DetectLineFormat(c.text);
    EXPECT_EQ(f.lineBreak, c.lineBreak);
    EXPECT_EQ(f.finalLineBreak, c.finalBreak);
    TTextFormat w;
    w.lineBreak = c.lineBreak;
    w.finalLineBreak = c.finalBreak;
    // JoinLines writes one break style, so the Mixed text, with three styles, cannot be rebuilt;
    // every other row must come back byte for byte.
    if (c.text.find_first_of("\r\n") == std::string::npos || c.name != std::string("Mixed"))
        EXPECT_EQ(JoinLines(c.lines, w), c.text);
}

// An empty text gives no lines, CrLf and no final break; "\r\n" alone is one empty line; in
// "a\r\rb\r" the two CRs make an empty line between a and b; the Mixed text is expected to report
// Lf.
INSTANTIATE_TEST_SUITE_P(
    Lines, SplitLinesTest,
    ::testing::Values(
        LineCase{"Empty", "", {}, TLineBreak::CrLf, false},
        LineCase{"CrLf", "a\r\nb\r\n", {"a", "b"}, TLineBreak::CrLf, true},
        LineCase{"LfNoFinal", "a\nb", {"a", "b"}, TLineBreak::Lf, false},
        LineCase{"Cr", "a\r\rb\r", {"a", "", "b"}, TLineBreak::Cr, true},
        LineCase{"OnlyBreak", "\r\n", {""}, TLineBreak::CrLf, true},
        LineCase{"Mixed", "a\nb\r\nc\rd", {"a", "b", "c", "d"}, TLineBreak::Lf, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CodePage, DecodeAndEncodeGiveBackTheBytes)
{
    // The NUL row uses the length constructor, so the bytes after the NUL are kept.
    for (const std::string bytes : {std::string("\xCF\xF0\xE8\r\nx\r\n"),
                                    std::string("\xEF\xBB\xBFПривет\nмир"),
                                    std::string("Привет\rмир\r"), std::string("ascii"),
                                    std::string("nul\0inside", 10)}) {
        const TDecodedText d = DecodeText(bytes);
        std::string back;
        ASSERT_TRUE(EncodeText(d.text, d.format, back));
        EXPECT_EQ(back, bytes);
        // Taking the bytes over gives the same text and format.
        const TDecodedText owned = DecodeOwnedText(std::string(bytes));
        EXPECT_EQ(owned.text, d.text);
        EXPECT_EQ(owned.format.encoding, d.format.encoding);
        EXPECT_EQ(owned.format.bom, d.format.bom);
        EXPECT_EQ(owned.format.lineBreak, d.format.lineBreak);
        EXPECT_EQ(owned.format.finalLineBreak, d.format.finalLineBreak);
    }
    // The byte-order mark is not part of the text, and a single 0xCF byte, not valid UTF-8 on its
    // own, is taken as Windows-1251.
    EXPECT_EQ(DecodeText("\xEF\xBB\xBFx").text, "x");
    EXPECT_EQ(DecodeText("\xCF").format.encoding, TTextEncoding::Windows1251);
}

// ---------------------------------------------------------------------------
// Texts that must read back as written

TEST(CodePage, TextStartingWithByteOrderMarkCharacterKeepsItWithoutBomFlag)
{
    // The text begins with the same three bytes a byte-order mark uses, so with either flag the
    // bytes must hold a mark in front of that character; the character survives and the mark flag
    // comes back set.
    for (const bool bom : {false, true}) {
        TTextFormat format;
        format.encoding = TTextEncoding::Utf8;
        format.bom = bom;
        std::string bytes;
        ASSERT_TRUE(EncodeText("\xEF\xBB\xBFx", format, bytes));
        const TDecodedText back = DecodeText(bytes);
        EXPECT_EQ(back.text, "\xEF\xBB\xBFx") << "bom flag " << bom;
        EXPECT_TRUE(back.format.bom);
    }
}

struct EncodeCase {
    const char* name;
    std::string text;
    TTextEncoding encoding;
    TEncodeProblem problem;
};

void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

class EncodeChecked : public ::testing::TestWithParam<EncodeCase> {};

// A problem-free row must decode back to its text. EncodeOwnText must decode back for every row,
// and it changes the format's encoding to UTF-8 exactly when EncodeTextChecked reported a problem.
TEST_P(EncodeChecked, ReportsWhyTheTextWouldNotReadBackAndOwnFilesAlwaysDo)
{
    const EncodeCase& c = GetParam();
    TTextFormat format;
    format.encoding = c.encoding;
    std::string bytes;
    EXPECT_EQ(EncodeTextChecked(c.text, format, bytes), c.problem);
    if (c.problem == TEncodeProblem::None)
        EXPECT_EQ(DecodeText(bytes).text, c.text);

    TTextFormat own = format;
    bytes = EncodeOwnText(c.text, own);
    EXPECT_EQ(DecodeText(bytes).text, c.text);
    EXPECT_EQ(own.encoding, c.problem == TEncodeProblem::None ? c.encoding : TTextEncoding::Utf8);
}

// ReadsAsUtf8 covers Windows-1251 output whose bytes also form valid UTF-8, which detection would
// read as different text.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeChecked,
    ::testing::Values(
        EncodeCase{"Cyrillic", "Привет", TTextEncoding::Windows1251, TEncodeProblem::None},
        EncodeCase{"Ascii", "plain", TTextEncoding::Windows1251, TEncodeProblem::None},
        // D0 90 is "А" in UTF-8.
        EncodeCase{"BytesPassForUtf8", "Рђ", TTextEncoding::Windows1251, TEncodeProblem::ReadsAsUtf8},
        // C6 B9 is "ƹ" in UTF-8.
        EncodeCase{"PathBytesPassForUtf8", "/q/Ж№1.qst", TTextEncoding::Windows1251,
                   TEncodeProblem::ReadsAsUtf8},
        // EF BB BF would be taken for a byte-order mark.
        EncodeCase{"BytesPassForBom", "п»ї", TTextEncoding::Windows1251, TEncodeProblem::ReadsAsUtf8},
        EncodeCase{"OutsideTheCodePage", "✓", TTextEncoding::Windows1251, TEncodeProblem::Unencodable},
        EncodeCase{"Utf8", "✓ Привет", TTextEncoding::Utf8, TEncodeProblem::None},
        EncodeCase{"Utf8StartingWithFeff", "\xEF\xBB\xBF" "a", TTextEncoding::Utf8, TEncodeProblem::None}),
    [](const auto& info) { return std::string(info.param.name); });
