// Version texts: ordering part by part and the published version on a page.
#include "shell/uVersion.h"

#include "../core/CoreTestSupport.h"

#include <gtest/gtest.h>

// A pair of version texts in which `higher` must compare above `lower`; `name` only labels the
// instance through PrintTo and CaseName.
struct OrderCase {
    std::string name;
    std::string lower;
    std::string higher;

    friend void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }
};

class VersionOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(VersionOrder, HigherReadsAsHigher)
{
    const OrderCase& c = GetParam();
    // IsNewerVersion is asked in both argument orders, so a function that answers true either way
    // fails.
    EXPECT_LT(VersionNumber(c.lower), VersionNumber(c.higher));
    EXPECT_TRUE(IsNewerVersion(c.higher, c.lower));
    EXPECT_FALSE(IsNewerVersion(c.lower, c.higher));
}

// "0.9.9" below "0.10.1" shows that parts compare as numbers, not as text; "0.99.99" below "1.0.0"
// shows that an earlier part outweighs all later ones; "0.9</" reads as 0, below "0.0.1".
INSTANTIATE_TEST_SUITE_P(
    Cases, VersionOrder,
    ::testing::Values(OrderCase{"LastPart", "0.8.4", "0.8.5"}, OrderCase{"MiddlePart", "0.8.9", "0.9.1"},
                      OrderCase{"TwoDigitMiddlePart", "0.9.9", "0.10.1"},
                      OrderCase{"TwoDigitLastPart", "0.9.9", "0.9.10"},
                      OrderCase{"FirstPartOutweighsTheRest", "0.99.99", "1.0.0"},
                      OrderCase{"DesignValueIsLowest", "0.0", "0.0.1"},
                      OrderCase{"UnreadableIsLowest", "0.9</", "0.0.1"}),
    CaseName());

// Two texts that must give the same VersionNumber.
struct NumberCase {
    std::string name;
    std::string text;
    std::string same; // a text of the same number

    friend void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }
};

class VersionValue : public ::testing::TestWithParam<NumberCase> {};

TEST_P(VersionValue, ReadsAsTheSameNumber)
{
    EXPECT_EQ(VersionNumber(GetParam().text), VersionNumber(GetParam().same));
}

// Empty text, letters, a trailing tag, a sign and a seven-digit part all read as 0; a missing or
// empty last part counts as 0, a fourth part is dropped, surrounding blanks and line breaks are
// ignored, and leading zeros do not change a part.
INSTANTIATE_TEST_SUITE_P(
    Cases, VersionValue,
    ::testing::Values(NumberCase{"Empty", "", "0"}, NumberCase{"Letters", "abc", "0"},
                      NumberCase{"HtmlAfterTwoParts", "0.9</", "0"}, NumberCase{"Signed", "-1.0.0", "0"},
                      NumberCase{"HugePart", "0.1234567.0", "0"}, NumberCase{"MissingPart", "0.9", "0.9.0"},
                      NumberCase{"TrailingDot", "0.10.", "0.10.0"}, NumberCase{"FourthPartIgnored", "0.8.4.7", "0.8.4"},
                      NumberCase{"Blanks", " 0.8.4\r\n", "0.8.4"}, NumberCase{"LeadingZeros", "0.08.4", "0.8.4"}),
    CaseName());

TEST(VersionValue, ZeroIsZero)
{
    // "0.0" is exactly zero, the same value every unreadable text gets, while the smallest real
    // version "0.0.1" lies above it.
    EXPECT_EQ(VersionNumber("0.0"), 0);
    EXPECT_GT(VersionNumber("0.0.1"), 0);
}

struct PageCase {
    std::string name;
    std::string page;
    std::string published;

    friend void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }
};

class PublishedOnPage : public ::testing::TestWithParam<PageCase> {};

TEST_P(PublishedOnPage, TakesTheTextAfterTheMarker)
{
    EXPECT_EQ(PublishedVersion(GetParam().page), GetParam().published);
}

// Five characters are taken after the first marker, more while digits and dots go on ("0.10.1"),
// at most twenty, and fewer where the page ends; without a marker five characters are taken from
// index 9, and a page too short for that gives an empty text.
INSTANTIATE_TEST_SUITE_P(
    Cases, PublishedOnPage,
    ::testing::Values(
        PageCase{"FiveCharacters", "<p>ZAKEdit v.0.8.5</p>", "0.8.5"},
        PageCase{"TwoDigitPartReadWhole", "<p>ZAKEdit v.0.10.1</p>", "0.10.1"},
        PageCase{"FirstMarkerCounts", "ZAKEdit v.0.8.5 and ZAKEdit v.0.9.9", "0.8.5"},
        PageCase{"ShortVersionKeepsFiveCharacters", "ZAKEdit v.0.9</b>", "0.9</"},
        PageCase{"MarkerAtTheEnd", "text ZAKEdit v.", ""},
        PageCase{"PageEndsSoon", "ZAKEdit v.1.2", "1.2"},
        PageCase{"NoMarkerTakesFromTheTenthCharacter", "0123456789ABCDEF", "9ABCD"},
        PageCase{"NoMarkerShortPage", "short", ""},
        PageCase{"LongRunIsCut", "ZAKEdit v.1.2.3.4.5.6.7.8.9.0.1.2.3", "1.2.3.4.5.6.7.8.9.0."}),
    CaseName());

// Each %s takes the next of the two values, a third %s becomes empty, %% gives one percent sign,
// and a lone % at the end stays as it is.
TEST(FormatTwo, FillsTwoPlacesInOrder)
{
    EXPECT_EQ(FormatTwo("New %s, yours %s.", "0.8.5", "0.8.4"), "New 0.8.5, yours 0.8.4.");
    EXPECT_EQ(FormatTwo("100%% %s %s %s", "a", "b"), "100% a b ");
    EXPECT_EQ(FormatTwo("none", "a", "b"), "none");
    EXPECT_EQ(FormatTwo("end %", "a", "b"), "end %");
}
