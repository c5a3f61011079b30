/*
 * Exercises TRecentFiles, a list of at most five paths kept newest first, through adding,
 * removing, loading from and saving to the MRUFiles section of an ini file. Duplicates are judged
 * the way SamePath judges them: spellings and links of one file merge into one entry, while letter
 * case keeps entries apart. Loading takes the five lowest numbered keys that hold a value, and
 * saving renumbers them from MRUFile1 and deletes every other MRUFile key.
 */
#include "core/uRecentFiles.h"

#include "CoreTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Entries(const TRecentFiles& list)
{
    // Reads the list only through its public accessors, in index order 0 to count-1, so each
    // comparison sees exactly what callers see.
    std::vector<std::string> out;
    for (int i = 0; i < list.RecentFileCount(); ++i)
        out.push_back(list.RecentFile(i));
    return out;
}

using Paths = std::vector<std::string>;

TEST(RecentFiles, NewestFirstAtMostFive)
{
    TRecentFiles list;
    for (const char* p : {"/1.qst", "/2.qst", "/3.qst", "/4.qst", "/5.qst", "/6.qst"})
        list.AddRecentFile(p);
    EXPECT_EQ(Entries(list), (Paths{"/6.qst", "/5.qst", "/4.qst", "/3.qst", "/2.qst"}));
    // Indexes past the end or below zero give an empty string rather than failing.
    EXPECT_EQ(list.RecentFile(5), "");
    EXPECT_EQ(list.RecentFile(-1), "");
}

TEST(RecentFiles, AddingAgainMovesToTopInTheNewSpelling)
{
    TRecentFiles list;
    list.AddRecentFile("/q/A.qst");
    list.AddRecentFile("/q/b.qst");
    // Re-adding one file under another spelling moves its entry to the top and stores the new
    // spelling, so "/q/x/../A.qst" replaces "/q/A.qst".
    list.AddRecentFile("/q/x/../A.qst");
    EXPECT_EQ(Entries(list), (Paths{"/q/x/../A.qst", "/q/b.qst"}));
    // An empty path is ignored and the count stays 2.
    list.AddRecentFile("");
    EXPECT_EQ(list.RecentFileCount(), 2);
}

TEST(RecentFiles, LetterCaseMakesAnotherFile)
{
    TRecentFiles list;
    list.AddRecentFile("/q/A.qst");
    list.AddRecentFile("/q/a.qst");
    list.AddRecentFile("/q/Ж.qst");
    EXPECT_EQ(Entries(list), (Paths{"/q/Ж.qst", "/q/a.qst", "/q/A.qst"}));
    // Neither removal matches anything: ж and Ж differ only in case, as do /Q and /q, so all three
    // entries stay.
    list.RemoveRecentFile("/q/ж.qst");
    list.RemoveRecentFile("/Q/a.qst");
    EXPECT_EQ(list.RecentFileCount(), 3);
    list.RemoveRecentFile("/q/A.qst");
    EXPECT_EQ(Entries(list), (Paths{"/q/Ж.qst", "/q/a.qst"}));
}

TEST(RecentFiles, SymbolicLinkAndTargetAreOneEntry)
{
    TempDir dir;
    WriteBytes(dir.File("real.qst"), "");
    std::filesystem::create_symlink(dir.File("real.qst"), dir.File("link.qst"));
    TRecentFiles list;
    list.AddRecentFile(dir.File("real.qst"));
    // The link is added after its target, so the one entry carries the link's name; removing by
    // the target's name still clears it.
    list.AddRecentFile(dir.File("link.qst"));
    EXPECT_EQ(Entries(list), (Paths{dir.File("link.qst")}));
    list.RemoveRecentFile(dir.File("real.qst"));
    EXPECT_EQ(list.RecentFileCount(), 0);
}

struct LoadCase {
    const char* name;
    std::string section;
    Paths loaded;
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class RecentFilesLoadTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(RecentFilesLoadTest, Loads)
{
    TempDir dir;
    // Each case's keys follow the section header directly, with the CRLF breaks the cases
    // themselves use.
    WriteBytes(dir.File("z.ini"), "[MRUFiles]\r\n" + GetParam().section);
    TRecentFiles list;
    list.LoadRecentFiles(TIniFile(dir.File("z.ini")));
    EXPECT_EQ(Entries(list), GetParam().loaded);
}

// Traced: keys 9, 1, 7, 3, 8 load as /1 /3 /7 /8 /9, ordered by key number, not by file order; of
// two spellings of one file the lower key wins with its spelling; " /2 " loads trimmed to "/2",
// while an empty value and keys 0 and 21 are not read.
const LoadCase kLoadCases[] = {
    {"GapsCloseUpInKeyOrder",
     "MRUFile9=/9\r\nMRUFile1=/1\r\nMRUFile7=/7\r\nMRUFile3=/3\r\nMRUFile8=/8\r\n",
     {"/1", "/3", "/7", "/8", "/9"}},
    {"PathsDifferingInCaseAreTwo",
     "MRUFile2=/q/Quest.qst\r\nMRUFile4=/Q/quest.qst\r\n", {"/q/Quest.qst", "/Q/quest.qst"}},
    {"TwoSpellingsOfOneFileAreOneSpelledAsTheLowerKey",
     "MRUFile2=/q/Quest.qst\r\nMRUFile4=/q/./x/../Quest.qst\r\n", {"/q/Quest.qst"}},
    {"OnlyTheFiveLowestKeys",
     "MRUFile1=/1\r\nMRUFile2=/2\r\nMRUFile3=/3\r\nMRUFile4=/4\r\nMRUFile5=/5\r\n"
     "MRUFile6=/6\r\nMRUFile20=/20\r\n",
     {"/1", "/2", "/3", "/4", "/5"}},
    {"EmptyValuesAndUnknownKeysAreSkipped",
     "MRUFile1=\r\nMRUFile2= /2 \r\nMRUFile21=/21\r\nMRUFile0=/0\r\n", {"/2"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, RecentFilesLoadTest, ::testing::ValuesIn(kLoadCases), CaseName());

// The loaded list is /1 /3 /7 /8 /9. Saving rewrites MRUFile1 and MRUFile3 where they stand (3 now
// holds /7), appends 2, 4 and 5 after the section's last line, deletes 7, 8, 9 and 20, and leaves
// Other and the Main section untouched.
TEST(RecentFiles, SaveWritesOneToFiveAndRemovesEveryOtherKey)
{
    TempDir dir;
    WriteBytes(dir.File("z.ini"),
               "[Main]\r\nLeft=1\r\n[MRUFiles]\r\nMRUFile1=/1\r\nMRUFile3=/3\r\nMRUFile7=/7\r\n"
               "MRUFile8=/8\r\nMRUFile9=/9\r\nMRUFile20=/20\r\nOther=kept\r\n");
    TIniFile ini(dir.File("z.ini"));
    TRecentFiles list;
    list.LoadRecentFiles(ini);
    // SaveRecentFiles returns a TIniError that is empty on success, so ASSERT_FALSE asserts that
    // the save worked.
    ASSERT_FALSE(list.SaveRecentFiles(ini));
    EXPECT_EQ(ReadBytes(dir.File("z.ini")),
              "[Main]\r\nLeft=1\r\n[MRUFiles]\r\nMRUFile1=/1\r\nMRUFile3=/7\r\nOther=kept\r\n"
              "MRUFile2=/3\r\nMRUFile4=/8\r\nMRUFile5=/9\r\n");
}

TEST(RecentFiles, EmptyListWritesNoKeysAndCreatesNoFile)
{
    TempDir dir;
    TIniFile ini(dir.File("z.ini"));
    // With nothing to write, saving succeeds without creating the file.
    ASSERT_FALSE(TRecentFiles().SaveRecentFiles(ini));
    EXPECT_FALSE(std::filesystem::exists(dir.File("z.ini")));
}

TEST(RecentFiles, SaveStopsAtTheFirstFailedWrite)
{
    TempDir dir;
    WriteBytes(dir.File("plain"), "x");
    // "plain" is a regular file, so nothing can be written beneath it; the error message names the
    // full ini path.
    TIniFile ini(dir.File("plain/z.ini"));
    TRecentFiles list;
    list.AddRecentFile("/a.qst");
    const TIniError err = list.SaveRecentFiles(ini);
    ASSERT_TRUE(err);
    EXPECT_EQ(*err, "Unable to write to " + dir.File("plain/z.ini"));
}

TEST(RecentFiles, PathWithLineBreakIsRefusedNotInjected)
{
    TempDir dir;
    TIniFile ini(dir.File("z.ini"));
    TRecentFiles list;
    // The path holds line breaks followed by a section header and a key; the save reports an
    // error, and Main gains no Language key, so none of the path's lines became lines of the ini.
    list.AddRecentFile("/tmp/evil\n[Main]\nLanguage=x");
    EXPECT_TRUE(list.SaveRecentFiles(ini));
    EXPECT_EQ(ini.ReadString("Main", "Language", "none"), "none");
}

} // namespace
