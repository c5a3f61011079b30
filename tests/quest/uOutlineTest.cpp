#include "quest/uOutline.h"

#include "core/uAppFolder.h"
#include "core/uCodePage.h"
#include "core/untLang.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

void PrintTo(const TOutline& o, std::ostream* os)
{
    *os << "Locations {";
    for (const auto& l : o.Locations)
        *os << " \"" << l << "\"";
    *os << " } Inventory {";
    for (const auto& i : o.Inventory)
        *os << " \"" << i << "\"";
    *os << " }";
}

namespace {

struct OutlineCase {
    const char* name;
    std::vector<std::string> lines;
    TOutline expected;
};

void PrintTo(const OutlineCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> manyPartsLine()
{
    std::string line;
    for (int i = 1; i <= 300; ++i)
        line += (i > 1 ? " & inv+ x" : "inv+ x") + std::to_string(i);
    return {line};
}

std::vector<std::string> firstNames(int n)
{
    std::vector<std::string> v;
    for (int i = 1; i <= n; ++i)
        v.push_back("x" + std::to_string(i));
    return v;
}

const OutlineCase kOutlineCases[] = {
    {"LocationsAreTrimmedLinesDuplicatesKept",
     {"  :start", ":start ; begin here", ":start", "pln :no"},
     {{":start", ":start ; begin here", ":start"}, {}}},
    {"LocationAfterTabsAndControlCharacters", {"\t\x01:cave\t"}, {{":cave"}, {}}},
    {"DuplicateItemIgnoresLatinCase", {"inv+ lamp", "pln x", "INV+ Lamp"}, {{}, {"lamp"}}},
    {"DuplicateItemIgnoresCyrillicCase",
     {"inv+ Лампа", "inv+ лАМПА", "inv+ ЁЖИК", "inv+ ёжик", "inv+ Їжак", "inv+ їЖАК"},
     {{}, {"Лампа", "ЁЖИК", "Їжак"}}},
    {"CountBeforeCommaIsSkipped", {"inv+ 3, lamp"}, {{}, {"lamp"}}},
    {"OnlyTheTextBetweenTheFirstTwoCommas", {"inv+ 3,lamp,rope"}, {{}, {"lamp"}}},
    {"TextAfterTheCommaWins", {"inv+ lamp, 3"}, {{}, {"3"}}},
    {"TrailingCommentIsCut", {"inv+ lamp ;take it"}, {{}, {"lamp"}}},
    {"CommentOnlyGivesNothing", {"inv+ ;note"}, {{}, {}}},
    {"EveryPartOfAConditionCounts",
     {"if a=1 then inv+ rope & pln Done & inv+ knife"},
     {{}, {"rope", "knife"}}},
    {"CommandBehindACommentMarkCounts", {"a comment line ; inv+ ghost"}, {{}, {"ghost"}}},
    {"HashStepTakesTheSecondWord", {"inv+ #n$ coins"}, {{}, {"coins"}}},
    {"HashWithoutBlankStays", {"inv+ #n$"}, {{}, {"#n$"}}},
    {"HashStepCanGiveAnEmptyName", {"inv+ #n$  coins"}, {{}, {""}}},
    {"CommandAtLineEndIsNoOccurrence", {"inv+", "  inv+  "}, {{}, {}}},
    {"CommandWithoutBlankIsNoOccurrence", {"inv+lamp", "inv+\tlamp"}, {{}, {}}},
    {"MixedCaseCommand", {"Inv+ Torch"}, {{}, {"Torch"}}},
    {"PartNotStartingWithTheCommandLosesFourCharacters",
     {"inv+ a & xy inv+ b", "inv+ c & жжж inv+ d"},
     {{}, {"a", "nv+ b", "c", "inv+ d"}}},
    {"AtMost256PartsPerLine", manyPartsLine(), {{}, firstNames(256)}},
    {"LocationLineCanGiveAnItem", {":shop inv+ coin"}, {{":shop inv+ coin"}, {"coin"}}},
};

class OutlineTable : public ::testing::TestWithParam<OutlineCase> {};

TEST_P(OutlineTable, Lines)
{
    EXPECT_EQ(ScanOutlineLines(GetParam().lines), GetParam().expected);
}

// The whole-text scan agrees with the line scan for every kind of line break.
TEST_P(OutlineTable, WholeText)
{
    for (const char* br : {"\r\n", "\n", "\r"}) {
        std::string text;
        for (const auto& l : GetParam().lines)
            text += l + br;
        EXPECT_EQ(ScanOutline(text), GetParam().expected) << "line break " << testing::PrintToString(br);
    }
}

INSTANTIATE_TEST_SUITE_P(Outline, OutlineTable, ::testing::ValuesIn(kOutlineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Outline, WholeTextWithMixedBreaksAndNoFinalBreak)
{
    const TOutline o = ScanOutline(":a\r\ninv+ x\r:b\n\n:c\r\n\rinv+ y");
    EXPECT_EQ(o, (TOutline{{":a", ":b", ":c"}, {"x", "y"}}));
    EXPECT_EQ(ScanOutline(""), TOutline{});
}

TEST(Outline, ItemsKeepTheirFirstSpellingAcrossLines)
{
    const TOutline o = ScanOutline("inv+ Key\r\ninv+ sword & inv+ KEY & inv+ Sword\r\ninv+ key2");
    EXPECT_EQ(o.Inventory, (std::vector<std::string>{"Key", "sword", "key2"}));
}

class KeywordPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = std::filesystem::temp_directory_path()
                 / ("zak_keywords_" + std::to_string(::getpid()) + "_"
                    + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_root / "data" / "languages");
        m_savedFolder = AppFolder;
        m_savedFile = LanguageFileName;
        AppFolder = m_root.string() + "/";
        LanguageFileName = "test.lng";
    }
    void TearDown() override
    {
        AppFolder = m_savedFolder;
        LanguageFileName = m_savedFile;
        std::filesystem::remove_all(m_root);
    }
    void writeLanguage(const std::string& bytes)
    {
        std::ofstream(m_root / "data" / "languages" / "test.lng", std::ios::binary) << bytes;
    }

    std::filesystem::path m_root;
    std::string m_savedFolder, m_savedFile;
};

TEST_F(KeywordPanel, EntriesAreTheTrimmedTextBeforeTheBar)
{
    writeLanguage("1=Файл\r\n[ZAKL]\r\nend|closes a location\r\n  pln <text> |prints\r\n"
                  "|only help\r\n\r\ngoto <location>\r\nbtn <loc>,<text>|a|b\r\npln <text>\r\n");
    TLang lang;
    ASSERT_TRUE(lang.LangLoaded);
    EXPECT_EQ(KeywordPanelEntries(lang),
              (std::vector<std::string>{"end", "pln <text>", "goto <location>", "btn <loc>,<text>",
                                        "pln <text>"}));
}

TEST_F(KeywordPanel, Windows1251FileGivesUtf8Entries)
{
    writeLanguage("[ZAKL]\r\n\xEA\xEE\xED\xE5\xF6|end\r\n");
    TLang lang;
    EXPECT_EQ(KeywordPanelEntries(lang), (std::vector<std::string>{"конец"}));
}

TEST_F(KeywordPanel, MissingLanguageFileGivesNothing)
{
    TLang lang;
    ASSERT_FALSE(lang.LangLoaded);
    lang.LangLines = {"[ZAKL]", "pln"}; // stale lines are not shown without a loaded file
    EXPECT_TRUE(KeywordPanelEntries(lang).empty());
}

} // namespace
