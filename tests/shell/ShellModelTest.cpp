// The model parts of the workbook: the version text and the highlighter filters.
#include "documents/uHighlighterProcs.h"
#include "quest/SynHighlighterZAK.h"
#include "core/uProgramInfo.h"

#include <gtest/gtest.h>

#include <ostream>

// One case for the version test; `name` becomes the test name and is what PrintTo shows.
struct VersionCase {
    const char* name;
    const char* fileVersion;
    const char* expected;
};

// Makes gtest print a case by its name rather than as raw bytes.
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class FirstThreeVersionPartsTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(FirstThreeVersionPartsTest, JoinsTheFirstThreeParts)
{
    EXPECT_EQ(FirstThreeVersionParts(GetParam().fileVersion), GetParam().expected);
}

const VersionCase kVersionCases[] = {
    {"FourParts", "0.8.4.0", "0.8.4"},
    {"ThreeParts", "1.2.3", "1.2.3"},
    {"TwoPartsStayTwo", "0.9", "0.9"},
    {"EmptyStaysEmpty", "", ""},
    {"EmptyPartsKept", "1..2.3", "1..2"},
};

// Names the instances by `name`, so each one must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(ProgramInfo, FirstThreeVersionPartsTest, ::testing::ValuesIn(kVersionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProgramInfo, BuildVersionGivesCurrentVersionOfThreeParts)
{
    const std::string version = FirstThreeVersionParts(FileVersionText());
    // The build's version cut to three parts has exactly two dots, and rfind(version, 0) == 0
    // checks that it starts the full version text.
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 2) << version;
    EXPECT_EQ(FileVersionText().rfind(version, 0), 0u);
}

TEST(ProgramInfo, AddressesComeFromTheBuildSettings)
{
    EXPECT_EQ(ContactEmail(), ZAK_BUILD_CONTACT_EMAIL);
    EXPECT_EQ(HomePageUrl(), ZAK_BUILD_HOME_PAGE);
    EXPECT_EQ(ForumUrl(), ZAK_BUILD_FORUM_PAGE);
}

TEST(HighlighterProcs, EmptyListGivesEmptyFilters)
{
    THighlighterList list;
    const THighlighterList none;
    CollectHighlighters(&none, &list, false);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(HighlighterFilters(list), "");
}

TEST(HighlighterProcs, CollectsLastFirstWithoutDuplicateNamesAndSorts)
{
    TSynZAKSyn zak, other, duplicate;
    zak.DefaultFilter = "ZAK files (*.qst)|*.qst";
    other.DefaultFilter = "Other (*.oth)|*.oth|";
    duplicate.DefaultFilter = "Dup (*.dup)|*.dup";
    const THighlighterList components = {
        {"ZAKL", &zak}, {"Other", &other}, {"zakl", &duplicate}};
    THighlighterList list;
    CollectHighlighters(&components, &list, false);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].LanguageName, "Other");
    // Visited from the last: the later component of the same name wins.
    EXPECT_EQ(list[1].Highlighter, &duplicate);
    // Each filter ends with exactly one '|', so the trailing '|' in Other's filter is not doubled.
    EXPECT_EQ(HighlighterFilters(list), "Other (*.oth)|*.oth|Dup (*.dup)|*.dup|");

    // Appending keeps what is there; without append the list starts afresh.
    const THighlighterList more = {{"Zed", &zak}};
    CollectHighlighters(&more, &list, true);
    EXPECT_EQ(list.size(), 3u);
    CollectHighlighters(&more, &list, false);
    EXPECT_EQ(list.size(), 1u);
    // A null source leaves the list untouched, even without append.
    CollectHighlighters(nullptr, &list, false);
    EXPECT_EQ(list.size(), 1u);
}
