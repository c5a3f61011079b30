/*
 * Tests the outline scanner, which collects location lines and inventory items from quest text.
 * Locations are trimmed lines starting with ':', duplicates included. Items come from each
 * '&'-separated part containing "inv+ ", are compared ignoring Latin and Cyrillic case, and keep
 * their first spelling. ScanOutlineLines works on a list of lines and ScanOutline on whole text
 * with any line break. TOutlineIndex is checked against a full rescan after Scan and then Update
 * of a range of lines, and the TOutlineChange it returns must describe how a list of locations
 * changes. The KeywordPanel fixture points the global AppFolder and LanguageFileName at a
 * temporary language file and restores them afterwards.
 */
#include "quest/uOutline.h"

#include "core/uAppFolder.h"
#include "core/uCodePage.h"
#include "core/untLang.h"
#include "core/uUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

// Prints both lists so a failed comparison of outlines shows their contents.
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

// 300 parts on one line, "inv+ x1 & inv+ x2 & …", to go past the 256-part limit.
std::vector<std::string> manyPartsLine()
{
    std::string line;
    for (int i = 1; i <= 300; ++i)
        line += (i > 1 ? " & inv+ x" : "inv+ x") + std::to_string(i);
    return {line};
}

// Names x1 to xn, the items expected from the first n parts.
std::vector<std::string> firstNames(int n)
{
    std::vector<std::string> v;
    for (int i = 1; i <= n; ++i)
        v.push_back("x" + std::to_string(i));
    return v;
}

// In "PartNotStartingWithTheCommand…", each expected name is its part with the first five
// characters dropped, counting the blank after '&'. " xy inv+ b" loses " xy i" and leaves "nv+ b",
// and " жжж inv+ d" loses " жжж " and leaves "inv+ d". In the hash cases the name is the second
// blank-separated word, which is empty when two blanks follow "#n$".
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
    // The break is appended after every line, the last included, so a final break must not add
    // anything.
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
    // The "\r\n\r" after ":c" gives an empty line before "inv+ y", and the last line has no break.
    const TOutline o = ScanOutline(":a\r\ninv+ x\r:b\n\n:c\r\n\rinv+ y");
    EXPECT_EQ(o, (TOutline{{":a", ":b", ":c"}, {"x", "y"}}));
    EXPECT_EQ(ScanOutline(""), TOutline{});
}

TEST(Outline, ItemsKeepTheirFirstSpellingAcrossLines)
{
    const TOutline o = ScanOutline("inv+ Key\r\ninv+ sword & inv+ KEY & inv+ Sword\r\ninv+ key2");
    // "KEY" and "Sword" repeat earlier items whatever their case, while "key2" is a new item.
    EXPECT_EQ(o.Inventory, (std::vector<std::string>{"Key", "sword", "key2"}));
}

// ---- the outline kept up to date line by line --------------------------------

std::string joinLines(const std::vector<std::string>& lines, const char* br = "\r\n")
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += (i > 0 ? br : "") + lines[i];
    return text;
}

// The lines of the locations, found without the scanner.
std::vector<int> locationLinesOf(const std::vector<std::string>& lines)
{
    std::vector<int> found;
    for (size_t i = 0; i < lines.size(); ++i)
        if (const std::string t = Trim(lines[i]); !t.empty() && t.front() == ':')
            found.push_back(static_cast<int>(i));
    return found;
}

// Applies `change` to the list of locations `before` as a list of rows would.
std::vector<std::string> applyRows(std::vector<std::string> before, const TOutlineChange& change,
                                   const std::vector<std::string>& now)
{
    const auto at = before.begin() + static_cast<std::ptrdiff_t>(change.LocationRow);
    before.erase(at, at + static_cast<std::ptrdiff_t>(change.RemovedLocations));
    before.insert(before.begin() + static_cast<std::ptrdiff_t>(change.LocationRow),
                  now.begin() + static_cast<std::ptrdiff_t>(change.LocationRow),
                  now.begin() + static_cast<std::ptrdiff_t>(change.LocationRow + change.AddedLocations));
    return before;
}

// Lines [first, first + count) of a text replaced by other lines.
struct TLineEditCase {
    const char* name;
    // Index of the first of the replaced lines.
    int first;
    // Number of lines replaced. The replacement may have a different count.
    int count;
    std::vector<std::string> replacement;
};

void PrintTo(const TLineEditCase& c, std::ostream* os) { *os << c.name; }

// 14 lines (0 to 13) with three locations, and items whose repeats differ only by case.
const std::vector<std::string> kQuestLines = {
    ":start",        "pln Hello",   "inv+ Key",     "btn cave,To the cave", "end",
    "",              ":cave",       "inv+ 2, Rope", "if a then inv+ key & inv+ lamp",
    "end",           ":shop ; buy", "pln Nothing", "inv+ Coin",    "end",
};

const TLineEditCase kLineEdits[] = {
    {"TypeOnAnOrdinaryLine", 1, 1, {"pln Hello there"}},
    {"NewLocationLine", 5, 1, {"", ":new"}},
    {"LocationRenamed", 6, 1, {":cavern"}},
    {"LocationLineDeleted", 5, 2, {""}},
    {"LinesJoined", 4, 3, {"end:cave"}},
    {"NewItem", 11, 1, {"inv+ Map"}},
    {"RepeatedItemChangesNoInventory", 11, 1, {"inv+ ROPE"}},
    {"FirstSpellingRemovedTheNextOneListed", 2, 1, {"pln no key"}},
    {"ItemMovedBehindItsRepeat", 2, 7, {"pln -", "", ":cave", "", "if a then inv+ key & inv+ lamp", "inv+ Key", "inv+ 2, Rope"}},
    {"FirstLine", 0, 1, {":begin", ":start"}},
    {"LastLine", 13, 1, {"end", ":tail", "inv+ Tail"}},
    {"EverythingReplaced", 0, 14, {":only"}},
    {"SameTextAgain", 6, 3, {":cave", "inv+ 2, Rope", "if a then inv+ key & inv+ lamp"}},
    {"ManyLinesInserted", 9, 1, {"end", ":a", ":b", ":c", "inv+ x", "", ":d"}},
};

class OutlineIndexEdit : public ::testing::TestWithParam<TLineEditCase> {};

TEST_P(OutlineIndexEdit, GivesWhatAWholeScanGives)
{
    const TLineEditCase& c = GetParam();
    for (const char* br : {"\r\n", "\n", "\r"}) {
        TOutlineIndex index;
        index.Scan(joinLines(kQuestLines, br));
        const TOutline before = index.Outline();
        // The edit is applied to a plain copy of the lines, so a full ScanOutline can serve as the
        // reference.
        std::vector<std::string> lines = kQuestLines;
        lines.erase(lines.begin() + c.first, lines.begin() + c.first + c.count);
        lines.insert(lines.begin() + c.first, c.replacement.begin(), c.replacement.end());
        const TOutlineChange change = index.Update(c.first, c.count, joinLines(c.replacement, br));
        const TOutline expected = ScanOutline(joinLines(lines, br));
        EXPECT_EQ(index.Outline(), expected) << "line break " << testing::PrintToString(br);
        EXPECT_EQ(index.LocationLines(), locationLinesOf(lines));
        EXPECT_EQ(applyRows(before.Locations, change, expected.Locations), expected.Locations);
        // InventoryChanged must be true exactly when the item list differs, not merely when an
        // inv+ line was touched.
        EXPECT_EQ(change.InventoryChanged, before.Inventory != expected.Inventory);
    }
}

INSTANTIATE_TEST_SUITE_P(Edits, OutlineIndexEdit, ::testing::ValuesIn(kLineEdits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OutlineIndex, AnEditOfAnOrdinaryLineChangesNoRow)
{
    TOutlineIndex index;
    index.Scan(joinLines(kQuestLines));
    const TOutlineChange change = index.Update(1, 1, "pln Hello there");
    EXPECT_FALSE(change.LocationsChanged());
    EXPECT_FALSE(change.InventoryChanged);
    // A second scan of the same text reports no change either.
    const TOutlineChange again = index.Scan(joinLines(kQuestLines));
    EXPECT_FALSE(again.LocationsChanged());
    EXPECT_FALSE(again.InventoryChanged);
}

// Many edits one after the other, each of a few lines anywhere; after every
// one the outline is the one a whole scan gives.
TEST(OutlineIndex, FollowsARunOfEditsAnywhere)
{
    const std::vector<std::string> pieces = {":loc",  "  :Loc ; x", "inv+ a", "inv+ A & inv+ b", "pln",
                                             "",      "inv+ 3, c",  "end",    ":loc2 inv+ d",    "inv+ #n$ e"};
    // A fixed seed keeps the run reproducible. The low bits of this kind of generator repeat with
    // short periods, so values are taken from bit 8 up.
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t bound) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    std::vector<std::string> lines;
    for (int i = 0; i < 60; ++i)
        lines.push_back(pieces[next(static_cast<uint32_t>(pieces.size()))]);
    TOutlineIndex index;
    index.Scan(joinLines(lines));
    for (int step = 0; step < 400; ++step) {
        const int first = static_cast<int>(next(static_cast<uint32_t>(lines.size())));
        // Between 0 and 3 lines are removed, never past the end. A count of 0 is a pure insertion.
        const int count = static_cast<int>(std::min<size_t>(next(4), lines.size() - static_cast<size_t>(first)));
        // Each edit adds at least one line, so `lines` never becomes empty and next(lines.size())
        // never gets a bound of 0.
        std::vector<std::string> replacement(1 + next(3));
        for (std::string& l : replacement)
            l = pieces[next(static_cast<uint32_t>(pieces.size()))];
        lines.erase(lines.begin() + first, lines.begin() + first + count);
        lines.insert(lines.begin() + first, replacement.begin(), replacement.end());
        const TOutline before = index.Outline();
        const TOutlineChange change = index.Update(first, count, joinLines(replacement));
        const TOutline expected = ScanOutline(joinLines(lines));
        // ASSERT stops at the first step that differs, because every later step would differ too.
        ASSERT_EQ(index.Outline(), expected) << "step " << step;
        ASSERT_EQ(index.LocationLines(), locationLinesOf(lines)) << "step " << step;
        ASSERT_EQ(applyRows(before.Locations, change, expected.Locations), expected.Locations) << "step " << step;
    }
}

class KeywordPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = std::filesystem::temp_directory_path()
                 / ("zak_keywords_" + std::to_string(::getpid()) + "_"
                    + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The language file is put in data/languages under the folder that AppFolder is then set
        // to.
        std::filesystem::create_directories(m_root / "data" / "languages");
        // The globals are saved here and restored in TearDown so that later tests see their own
        // values.
        m_savedFolder = AppFolder;
        m_savedFile = LanguageFileName;
        // The trailing '/' is part of the value.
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
        // Binary mode keeps the CR LF and Windows-1251 bytes exactly.
        std::ofstream(m_root / "data" / "languages" / "test.lng", std::ios::binary) << bytes;
    }

    std::filesystem::path m_root;
    std::string m_savedFolder, m_savedFile;
};

TEST_F(KeywordPanel, EntriesAreTheTrimmedTextBeforeTheBar)
{
    // Only lines after the [ZAKL] header count. Each entry is the trimmed text before the first
    // '|'. Lines with nothing before the bar and blank lines give no entry, and the repeated "pln
    // <text>" is kept.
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
    // The file holds Windows-1251 bytes, and the entry must come back as UTF-8.
    writeLanguage("[ZAKL]\r\n\xEA\xEE\xED\xE5\xF6|end\r\n");
    TLang lang;
    EXPECT_EQ(KeywordPanelEntries(lang), (std::vector<std::string>{"конец"}));
}

TEST_F(KeywordPanel, MissingLanguageFileGivesNothing)
{
    TLang lang;
    ASSERT_FALSE(lang.LangLoaded);
    // LangLoaded is false, so even these lines must give no entries.
    lang.LangLines = {"[ZAKL]", "pln"}; // stale lines are not shown without a loaded file
    EXPECT_TRUE(KeywordPanelEntries(lang).empty());
}

} // namespace
