/*
 * Tests the language table. TLang's constructor loads the file named by the global
 * LanguageFileName from data/languages under AppFolder, so every test sets the name before it
 * builds a table. Lookups map a trimmed key to the text after its first '='. BuildKeywordList
 * collects the lines after a marker. The free LangText helpers answer through the global
 * LanguageTable pointer. LangTest saves and restores all three globals so that no test leaks its
 * choices into another. The file also checks which names count as plain language file names and
 * how PluralText picks a form.
 */
#include "core/untLang.h"

#include "core/uAppFolder.h"

#include "CoreTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Points AppFolder at the fixture program folder and restores the globals after.
class LangTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedFolder = AppFolder;
        m_savedFile = LanguageFileName;
        m_savedTable = LanguageTable;
        // The fixture language folder holds the test files edge.lng, nomarker.lng, markerlast.lng
        // and bom.lng.
        AppFolder = std::string(ZAK_FIXTURES_DIR) + "/core/app/";
    }
    void TearDown() override
    {
        AppFolder = m_savedFolder;
        LanguageFileName = m_savedFile;
        LanguageTable = m_savedTable;
    }

    std::string m_savedFolder, m_savedFile;
    // Only the pointer is saved; TearDown puts it back without owning or deleting the table.
    TLang* m_savedTable = nullptr;
};

struct LookupCase {
    const char* name;
    const char* key;
    const char* expected;
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

class LangLookupTest : public LangTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(LangLookupTest, FindsTheText)
{
    // The name is set before the table is built, because the constructor reads the file, which
    // LangLoaded confirms right after.
    LanguageFileName = "edge.lng";
    TLang lang;
    ASSERT_TRUE(lang.LangLoaded);
    EXPECT_EQ(lang.LookupKey(GetParam().key), GetParam().expected);
}

// Keys match as exact trimmed text, so 0804 is a different key from 804. The value is everything
// after the first '=', trimmed. Windows-1251 text comes back decoded. Key lines after the keyword
// marker are found too.
const LookupCase kLookupCases[] = {
    {"BlanksAroundKeyAndValueAreRemoved", "804", "Checking"},
    {"FirstOfTwoEqualKeysWins", "804", "Checking"},
    {"ValueKeepsFurtherEquals", "805", "a=b"},
    {"LeadingZeroIsAnotherKey", "0804", "leading zero"},
    {"RequestedKeyIsTrimmed", "  805 ", "a=b"},
    {"Windows1251TextIsDecoded", "807", "Проверка"},
    {"EmptyValue", "808", ""},
    {"LineWithoutEqualsHasEmptyValue", "809", ""},
    {"KeywordLinesAreSearchedToo", "810", "after the marker"},
    {"MissingKeyIsEmpty", "999", ""},
    {"EmptyKeyIsEmpty", "   ", ""},
};

INSTANTIATE_TEST_SUITE_P(Lookups, LangLookupTest, ::testing::ValuesIn(kLookupCases), CaseName());

TEST_F(LangTest, LangTextAsksForTheDecimalNumber)
{
    LanguageFileName = "edge.lng";
    TLang lang;
    // The number is turned into its decimal text, so 804 finds the key "804" and 806, which has no
    // text, gives empty.
    EXPECT_EQ(lang.LangText(804), "Checking");
    EXPECT_EQ(lang.LangText(1), "Translator");
    EXPECT_EQ(lang.LangText(806), "");

    // The free function answers from whatever LanguageTable points at, and gives an empty string
    // when it is null.
    EXPECT_EQ(LangText(805), m_savedTable ? m_savedTable->LangText(805) : "");
    LanguageTable = &lang;
    EXPECT_EQ(LangText(805), "a=b");
    LanguageTable = nullptr;
    EXPECT_EQ(LangText(805), "");
}

TEST_F(LangTest, TextOrItsFallbackWhenTheTableHasNone)
{
    LanguageFileName = "edge.lng";
    TLang lang;
    LanguageTable = &lang;
    EXPECT_EQ(LangTextOr(804, "English"), "Checking");
    // The fallback is used when the table has no text for the key and when there is no table at
    // all.
    EXPECT_EQ(LangTextOr(806, "English"), "English");
    LanguageTable = nullptr;
    EXPECT_EQ(LangTextOr(804, "English"), "English");
}

struct KeywordCase {
    const char* name;
    const char* file;
    std::vector<std::string> keywords;
};

void PrintTo(const KeywordCase& c, std::ostream* os) { *os << c.name; }

class KeywordListTest : public LangTest, public ::testing::WithParamInterface<KeywordCase> {};

TEST_P(KeywordListTest, BuildsTheList)
{
    LanguageFileName = GetParam().file;
    TLang lang;
    // A stale entry proves that BuildKeywordList replaces the list rather than appending to it.
    lang.LangKeywords = {"stale entry"};
    lang.BuildKeywordList();
    EXPECT_EQ(lang.LangKeywords, GetParam().keywords);
}

// In edge.lng the list starts after a lower-case marker and runs to the end, keeping blank and
// key=value lines. With no marker, every line is a keyword. A marker on the last line gives none.
// A byte order mark is not part of the first keyword, and a missing file gives none.
const KeywordCase kKeywordCases[] = {
    {"LowerCaseMarkerStartsTheList", "edge.lng",
     {"pln <text>|Prints a line", "goto <location>|Jumps", "", "810=after the marker"}},
    {"WithoutMarkerEveryLine", "nomarker.lng", {"100=Файл", "pln", "btn"}},
    {"MarkerOnLastLineGivesNone", "markerlast.lng", {}},
    {"Utf8WithByteOrderMark", "bom.lng", {"end|Closes a location"}},
    {"MissingFileGivesNone", "absent.lng", {}},
};

INSTANTIATE_TEST_SUITE_P(Files, KeywordListTest, ::testing::ValuesIn(kKeywordCases), CaseName());

TEST_F(LangTest, Utf8FilesAndLoneLineBreaksAreRead)
{
    LanguageFileName = "nomarker.lng";
    TLang lf;
    EXPECT_EQ(lf.LangText(100), "Файл");
    LanguageFileName = "bom.lng";
    TLang bom;
    EXPECT_EQ(bom.LangText(100), "Файл");
    LanguageFileName = "markerlast.lng";
    TLang cr;
    // LangLines holds the file's lines as read, with the [ZAKL] marker line included.
    EXPECT_EQ(cr.LangLines, (std::vector<std::string>{"100=File", "[ZAKL]"}));
}

TEST_F(LangTest, MissingFileIsNotLoadedAndAnswersNothing)
{
    LanguageFileName = "edge.lng";
    TLang lang;
    ASSERT_TRUE(lang.LangLoaded);
    lang.BuildKeywordList();
    ASSERT_FALSE(lang.LangKeywords.empty());

    LanguageFileName = "absent.lng";
    // LoadLanguage can run again on the same table. A failed load clears LangLoaded and LangLines
    // but keeps the old LangKeywords, so a caller that reloads has to rebuild the list itself.
    lang.LoadLanguage();
    EXPECT_FALSE(lang.LangLoaded);
    EXPECT_TRUE(lang.LangLines.empty());
    EXPECT_FALSE(lang.LangKeywords.empty()) << "loading leaves the keyword list alone";
    EXPECT_EQ(lang.LangText(804), "");
}

TEST_F(LangTest, NameThatLeavesTheLanguageFolderIsNotRead)
{
    // A real file reached through the folder part of the name.
    LanguageFileName = "../languages/edge.lng";
    // The same edge.lng loads under its plain name, so it is the name with a folder part that is
    // refused, whether relative or absolute.
    TLang up;
    EXPECT_FALSE(up.LangLoaded);
    LanguageFileName = std::string(ZAK_FIXTURES_DIR) + "/core/app/data/languages/edge.lng";
    TLang absolute;
    EXPECT_FALSE(absolute.LangLoaded);
}

TEST(LanguageFileName, PlainNamesOnly)
{
    EXPECT_TRUE(IsLanguageFileName("russian.lng"));
    EXPECT_TRUE(IsLanguageFileName("мой язык.lng"));
    EXPECT_FALSE(IsLanguageFileName(""));
    EXPECT_FALSE(IsLanguageFileName(".."));
    EXPECT_FALSE(IsLanguageFileName("sub/x.lng"));
    EXPECT_FALSE(IsLanguageFileName("..\\x.lng"));
    // The length argument keeps the embedded NUL, and a name holding one is rejected.
    EXPECT_FALSE(IsLanguageFileName(std::string("a\0b", 3)));
}

// The global's starting value, before any test or locale changes it.
TEST(LanguageFileName, DesignValue) { EXPECT_EQ(LanguageFileName, "russian.lng"); }

// The build copies data/ beside the program; the table finds it from AppFolder.
TEST_F(LangTest, ShippedFilesLoadFromBesideTheProgram)
{
    // The build's copies of the shipped files are read; each must load, answer keys 1 and 804, and
    // list 28 keywords.
    AppFolder = std::string(ZAK_BIN_DIR) + "/";
    for (const char* file : {"russian.lng", "english.lng"}) {
        SCOPED_TRACE(file);
        LanguageFileName = file;
        TLang lang;
        ASSERT_TRUE(lang.LangLoaded);
        EXPECT_NE(lang.LangText(1), "");
        EXPECT_NE(lang.LangText(804), "");
        lang.BuildKeywordList();
        EXPECT_EQ(lang.LangKeywords.size(), 28u);
    }
}

} // namespace

// The forms of a count follow the language file's text: the number of its
// forms gives the rule.
struct PluralCase {
    const char* name;
    const char* forms;
    long long count;
    const char* expected;
};

class PluralTextTest : public ::testing::TestWithParam<PluralCase> {};

TEST_P(PluralTextTest, PicksTheFormOfTheCount)
{
    EXPECT_EQ(PluralText(GetParam().forms, GetParam().count), GetParam().expected);
}

// Forms are separated by '|' and %s becomes the count. With two forms, 1 takes the first and every
// other count the second. With three forms, 1 and 21 take the first; 2, 4 and 22 the second; and
// 0, 5, 11, 12 and 111 the third. A single form serves every count, and a form without %s is
// returned as it is.
const char* const kFiles = "%s файл|%s файла|%s файлов";
const PluralCase kPluralCases[] = {
    {"EnglishOne", "%s file|%s files", 1, "1 file"},
    {"EnglishNone", "%s file|%s files", 0, "0 files"},
    {"EnglishMany", "%s file|%s files", 21, "21 files"},
    {"RussianOne", kFiles, 1, "1 файл"},
    {"RussianFew", kFiles, 2, "2 файла"},
    {"RussianFourIsFew", kFiles, 4, "4 файла"},
    {"RussianMany", kFiles, 5, "5 файлов"},
    {"RussianElevenIsMany", kFiles, 11, "11 файлов"},
    {"RussianTwelveIsMany", kFiles, 12, "12 файлов"},
    {"RussianTwentyOneIsOne", kFiles, 21, "21 файл"},
    {"RussianTwentyTwoIsFew", kFiles, 22, "22 файла"},
    {"RussianHundredElevenIsMany", kFiles, 111, "111 файлов"},
    {"RussianNone", kFiles, 0, "0 файлов"},
    {"OneFormForEveryCount", "Found: %s", 1, "Found: 1"},
    {"NoPlaceForTheNumber", "one|many", 7, "many"},
    {"EmptyText", "", 3, ""},
};

INSTANTIATE_TEST_SUITE_P(Counts, PluralTextTest, ::testing::ValuesIn(kPluralCases), CaseName());

TEST_F(LangTest, PluralTextOrTakesTheFallbackWithoutTable)
{
    LanguageTable = nullptr;
    // With no table, key 9999 gets no text, so the fallback forms are used and still get their
    // plural form.
    EXPECT_EQ(PluralTextOr(9999, "%s match|%s matches", 1), "1 match");
    EXPECT_EQ(PluralTextOr(9999, "%s match|%s matches", 3), "3 matches");
}
