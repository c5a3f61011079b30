#include "core/uAsk.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FilterCase {
    const char* name;
    const char* pairs;
    const char* expected;
};

class QtFileFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(QtFileFilterTest, TurnsPairsIntoQtFilters)
{
    EXPECT_EQ(QtFileFilter(QString::fromUtf8(GetParam().pairs)).toStdString(), GetParam().expected);
}

const FilterCase kFilters[] = {
    {"DescriptionShowingItsPattern", "ZAK files (*.qst)|*.qst", "ZAK files (*.qst)"},
    {"TwoEntries", "ZAK quests (*.qst)|*.qst|All files (*)|*", "ZAK quests (*.qst);;All files (*)"},
    {"WindowsAllFilesPattern", "All files (*.*)|*.*", "All files (*)"},
    {"SeveralPatterns", "Texts|*.txt;*.lng", "Texts (*.txt *.lng)"},
    {"DescriptionWithoutPattern", "Quests|*.qst", "Quests (*.qst)"},
    {"MissingPatternIsDropped", "Quests", ""},
    {"Empty", "", ""},
};

INSTANTIATE_TEST_SUITE_P(All, QtFileFilterTest, ::testing::ValuesIn(kFilters),
                         [](const auto& info) { return std::string(info.param.name); });

class TCountingPrompts final : public IUserPrompts {
public:
    int informations = 0;
    TAskAnswer question(const QString&, const QString&, unsigned) override { return TAskAnswer::No; }
    void information(const QString&, const QString&) override { ++informations; }
    void error(const QString&, const QString&) override {}
    bool openFileName(const QString&, const QString&, QString&) override { return false; }
    bool saveFileName(const QString&, const QString&, const QString&, QString&) override { return false; }
};

TEST(UserPrompts, InstalledAnswererIsUsedUntilRemoved)
{
    TCountingPrompts counting;
    IUserPrompts* before = SetUserPrompts(&counting);
    EXPECT_EQ(&UserPrompts(), &counting);
    UserPrompts().information("Info", "x");
    EXPECT_EQ(counting.informations, 1);
    EXPECT_EQ(SetUserPrompts(before), &counting);
    EXPECT_NE(&UserPrompts(), &counting);
}

} // namespace
