/*
 * Checks how a TColor is written as text and read back: the named colours map both ways, any other
 * colour is written as "$" and eight hex digits, and StringToColor returns an empty optional for
 * text it rejects.
 */
#include "core/uColor.h"

#include "CoreTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase {
    const char* name;
    TColor value;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class ColorNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ColorNameTest, NameAndValueMatch)
{
    const NameCase& c = GetParam();
    EXPECT_EQ(ColorToString(c.value), c.name);
    EXPECT_EQ(StringToColor(c.name), c.value);
}

// The values are written as BBGGRR, as the settings file stores them.
const NameCase kNames[] = {
    {"clBlack", 0x000000},  {"clMaroon", 0x000080},     {"clGreen", 0x008000},
    {"clOlive", 0x008080},  {"clNavy", 0x800000},       {"clPurple", 0x800080},
    {"clTeal", 0x808000},   {"clGray", 0x808080},       {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},    {"clLime", 0x00FF00},       {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},   {"clFuchsia", 0xFF00FF},    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},  {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},  {"clMedGray", 0xA4A0A0},
};

INSTANTIATE_TEST_SUITE_P(Names, ColorNameTest, ::testing::ValuesIn(kNames), CaseName());

TEST(Color, UnnamedColourIsDollarAndEightUpperCaseDigits)
{
    // Red is the lowest byte: RGBColor(255, 255, 192) is 0x00C0FFFF, so after two zero digits the
    // digits read blue, green, red.
    EXPECT_EQ(ColorToString(RGBColor(255, 255, 192)), "$00C0FFFF");
    EXPECT_EQ(ColorToString(RGBColor(0x12, 0xAB, 0x0C)), "$000CAB12");
    EXPECT_EQ(RedOf(RGBColor(1, 2, 3)), 1);
    EXPECT_EQ(GreenOf(RGBColor(1, 2, 3)), 2);
    EXPECT_EQ(BlueOf(RGBColor(1, 2, 3)), 3);
}

TEST(Color, EveryColourReadsBackToItself)
{
    // Stepping by 0x010307 samples 254 colours across the whole range, changing all three
    // channels; a named value comes out as its name and must still read back.
    for (TColor c = 0; c <= 0xFFFFFF; c += 0x010307) {
        const auto back = StringToColor(ColorToString(c));
        ASSERT_TRUE(back) << ColorToString(c);
        ASSERT_EQ(*back, c) << ColorToString(c);
    }
}

struct ReadCase {
    const char* name;
    const char* text;
    std::optional<TColor> value;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ColorReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ColorReadTest, Reads) { EXPECT_EQ(StringToColor(GetParam().text), GetParam().value); }

// Names ignore letter case and surrounding blanks. Numbers are decimal, or hex only after "$",
// where "$FF" is red. A number with the top byte set, or a negative one, is rejected here.
const ReadCase kReadCases[] = {
    {"LowerCaseName", "clwhite", clWhite},
    {"UpperCaseName", "CLSKYBLUE", clSkyBlue},
    {"Decimal", "255", RGBColor(255, 0, 0)},
    {"ShortHex", "$FF", RGBColor(255, 0, 0)},
    {"LowerCaseHex", "$00c0ffff", RGBColor(255, 255, 192)},
    {"SurroundingBlanks", " clNavy ", clNavy},
    {"Empty", "", std::nullopt},
    {"DollarAlone", "$", std::nullopt},
    {"UnknownName", "clPink", std::nullopt},
    {"SystemColourIsNotAColourHere", "$8000000F", std::nullopt},
    {"Negative", "-16777201", std::nullopt},
    {"HexWithoutDollar", "FF", std::nullopt},
    {"TrailingGarbage", "12px", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Cases, ColorReadTest, ::testing::ValuesIn(kReadCases), CaseName());

} // namespace
