/*
 * Parameterized tests pin down four text helpers from uEditorText.h: FormatText,
 * FindLineIgnoringCase, KeywordInsertText and LocationHeadLine. Each table row is one case, and
 * the lambda given to INSTANTIATE_TEST_SUITE_P turns the row's name into the test name.
 */
#include "documents/uEditorText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FormatCase {
    const char* name;
    const char* format;
    const char* arg;
    const char* expected;
};

class FormatTextTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTextTest, FillsPlaces)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(FormatText(c.format, c.arg), c.expected);
}

// FormatText fills every %s with the one argument and turns %% into a single %. Any other %
// sequence is left as written, including a lone % at the end. An empty format gives an empty
// result.
const FormatCase kFormatCases[] = {
    {"OnePlace", "The text in the \"%s\" file has changed.", "a.qst", "The text in the \"a.qst\" file has changed."},
    {"NoPlace", "Replace?", "x", "Replace?"},
    {"EveryPlaceTakesTheArgument", "%s and %s", "x", "x and x"},
    {"PercentPercentIsOnePercent", "100%% of %s", "x", "100% of x"},
    {"OtherSequencesStay", "%d %s %", "x", "%d x %"},
    {"EmptyFormat", "", "x", ""},
};

// The name field becomes the test name, so every row's name must be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(All, FormatTextTest, ::testing::ValuesIn(kFormatCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct FindCase {
    const char* name;
    std::string text;
    const char* line;
    int expected;
};

class FindLineTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindLineTest, FindsTheFirstEqualLine)
{
    const FindCase& c = GetParam();
    EXPECT_EQ(FindLineIgnoringCase(c.text, c.line), c.expected);
}

// FindLineIgnoringCase returns the zero-based index of the first line equal to the whole of `line`
// ignoring case, or -1 when there is none. Lines end at CRLF, LF or a lone CR, so "a\r\nb\nc\r:d"
// splits into a, b, c and :d, giving 3. Nothing is trimmed, so leading blanks, a trailing comment
// or a longer line never match.
const FindCase kFindCases[] = {
    {"FirstLine", ":start\r\npln a\r\n", ":start", 0},
    {"CaseIgnored", "pln a\n:FOREST\n", ":forest", 1},
    {"CyrillicCaseIgnored", "pln\r\n:\xD0\x9B\xD0\x95\xD0\xA1\r\n", ":\xD0\xBB\xD0\xB5\xD1\x81", 1},
    {"LeadingBlanksDoNotMatch", "  :start\r\n", ":start", -1},
    {"TrailingCommentDoesNotMatch", ":start ; here\r\n", ":start", -1},
    {"FirstOfTwo", "x\r:a\r:A\r", ":a", 1},
    {"MixedLineBreaks", "a\r\nb\nc\r:d", ":d", 3},
    {"LastLineWithoutBreak", "a\r\n:end", ":end", 1},
    {"NotThere", "a\r\nb\r\n", ":c", -1},
    {"EmptyText", "", ":c", -1},
    {"LongerLineIsNoMatch", ":commons\r\n", ":common", -1},
};

INSTANTIATE_TEST_SUITE_P(All, FindLineTest, ::testing::ValuesIn(kFindCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct KeywordCase {
    const char* name;
    const char* entry;
    const char* expected;
};

class KeywordInsertTest : public ::testing::TestWithParam<KeywordCase> {};

TEST_P(KeywordInsertTest, GivesTheTextToInsert)
{
    const KeywordCase& c = GetParam();
    EXPECT_EQ(KeywordInsertText(c.entry), c.expected);
}

// KeywordInsertText keeps what comes before the first '<', including the blank, so "btn
// <loc>,<text>" gives "btn ". An entry that starts with '<' gives nothing. Lowercase end, alone or
// before a placeholder, comes back on a line of its own followed by an empty line.
const KeywordCase kKeywordCases[] = {
    {"PlaceholderCutKeepingTheBlank", "goto <location>", "goto "},
    {"FirstPlaceholderOnly", "btn <loc>,<text>", "btn "},
    {"NoPlaceholderGivesTheEntry", "cls", "cls"},
    {"EndGetsALineOfItsOwn", "end", "\r\nend\r\n\r\n"},
    {"EndWithBlanksToo", "end <x>", "\r\nend\r\n\r\n"},
    {"EndIsCaseSensitive", "END", "END"},
    {"LeadingPlaceholderGivesNothing", "<bare>", ""},
};

INSTANTIATE_TEST_SUITE_P(All, KeywordInsertTest, ::testing::ValuesIn(kKeywordCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The head line of a location is a colon followed by the name, with no line break added.
TEST(LocationHeadLine, IsAColonAndTheName) { EXPECT_EQ(LocationHeadLine("Forest"), ":Forest"); }

} // namespace
