/*
 * Tests reading and writing the project file. The file is INI-style text with a [Project] section
 * holding MainFile and a [Files] section of entries keyed from 0 to kProjectMaxEntry.
 * LoadProjectFile turns the bytes on disk into a TProject with a file list and a main file. It
 * gives an empty project for a missing file, a folder or an empty name. SaveProjectFile writes a
 * TProject back and returns a TIniError that tests false on success and otherwise holds a message.
 * CreateEmptyProjectFile leaves a zero-byte file. Most writing tests read the bytes and load them
 * again, so a save must round-trip through the loader.
 */
#include "projects/uProjectFile.h"

#include "../core/CoreTestSupport.h"
#include "core/uUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// ---------------------------------------------------------------------------
// Reading

struct LoadCase {
    const char* name;
    std::string bytes;
    TProject expected;
};

// gtest prints a parameter through PrintTo, so a failing case shows its name instead of its bytes.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class ProjectLoadTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(ProjectLoadTest, GivesTheProject)
{
    TempDir dir;
    // Each case writes its bytes as p.qsproj in a fresh folder, then loads it.
    WriteBytes(dir.File("p.qsproj"), GetParam().bytes);
    EXPECT_EQ(LoadProjectFile(dir.File("p.qsproj")), GetParam().expected);
}

// Keys are read in ascending number, not file order. Only 0 to 1000 count, so 1001=/d.qst is
// dropped. Keys must be plain decimal numbers, so "01", "-1", "x" and "+2" are skipped. Entries
// are trimmed of spaces and tabs, and blank ones are dropped.
const LoadCase kLoadCases[] = {
    {"ExampleWithSecondFileMain",
     "[Project]\r\nMainFile=/q/game/main.qst\r\n[Files]\r\n0=/q/game/intro.qst\r\n"
     "1=/q/game/main.qst\r\n2=/q/game/shop.qst\r\n",
     {{"/q/game/intro.qst", "/q/game/main.qst", "/q/game/shop.qst"}, "/q/game/main.qst"}},
    {"KeysUpTo1000AreReadAnd1001IsNot",
     "[Files]\r\n1001=/d.qst\r\n1000=/c.qst\r\n2=/b.qst\r\n0=/a.qst\r\n",
     {{"/a.qst", "/b.qst", "/c.qst"}, ""}},
    {"GapsCloseUpInAscendingOrder", "[Files]\r\n7=/c\r\n0=/a\r\n5=/b\r\n", {{"/a", "/b", "/c"}, ""}},
    {"EntriesAreTrimmedAndBlankOnesSkipped",
     "[Files]\r\n0=  /a b.qst \t\r\n1=   \r\n2=\r\n3=/c.qst\r\n", {{"/a b.qst", "/c.qst"}, ""}},
    {"KeysThatAreNoEntryNumbersAreIgnored",
     "[Files]\r\n01=/lead\r\n-1=/neg\r\nx=/x\r\n+2=/plus\r\n1=/one\r\n", {{"/one"}, ""}},
    {"SectionAndKeyNamesIgnoreLetterCase", "[project]\r\nMAINFILE=/m\r\n[FILES]\r\n0=/a\r\n",
     {{"/a"}, "/m"}},
    {"MainFileNeedNotBeListed", "[Project]\r\nMainFile=/elsewhere.qst\r\n", {{}, "/elsewhere.qst"}},
    {"EmptyFileIsAnEmptyProject", "", {}},
    {"FileWithoutKnownKeysIsAnEmptyProject", "[Other]\r\nx=1\r\n", {}},
    {"Windows1251PathsAreDecoded", "[Files]\r\n0=/\xEA\xE2\xE5\xF1\xF2.qst\r\n", {{"/квест.qst"}, ""}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ProjectLoadTest, ::testing::ValuesIn(kLoadCases), CaseName());

// Files inside the project's folder are stored relative to it, so the folder
// can be moved or shared; files elsewhere keep their full paths.
TEST(ProjectFile, FilesInsideTheFolderAreStoredRelativeAndReadBackWhereTheFolderIs)
{
    TempDir dir;
    const std::string old = dir.File("game");
    std::filesystem::create_directories(old + "/parts");
    // The list holds a file in the folder, one in a subfolder, one elsewhere and one reached
    // through "/..".
    const TProject project{{old + "/main.qst", old + "/parts/shop.qst", "/elsewhere/lib.qst", old + "/../side.qst"},
                           old + "/main.qst"};
    ASSERT_FALSE(SaveProjectFile(old + "/p.qsproj", project));
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(old + "/p.qsproj", bytes));
    EXPECT_NE(bytes.find("MainFile=main.qst"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("1=parts/shop.qst"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("2=/elsewhere/lib.qst"), std::string::npos) << bytes;
    // No entry inside the folder keeps its full path.
    EXPECT_EQ(bytes.find(old + "/main.qst"), std::string::npos) << bytes;
    // The "/.." path leads outside the folder, so it is written as given, not normalised.
    EXPECT_NE(bytes.find(old + "/../side.qst"), std::string::npos) << "a file outside stays whole: " << bytes;
    // Loading turns relative entries back into full paths under the folder, which gives the same
    // project.
    EXPECT_EQ(LoadProjectFile(old + "/p.qsproj"), project);

    const std::string moved = dir.File("moved");
    // After the move, relative entries follow the folder while the outside entry keeps its old
    // full path.
    std::filesystem::rename(old, moved);
    const TProject there = LoadProjectFile(moved + "/p.qsproj");
    EXPECT_EQ(there.MainFile, moved + "/main.qst");
    ASSERT_EQ(there.Files.size(), 4u);
    EXPECT_EQ(there.Files[1], moved + "/parts/shop.qst");
    EXPECT_EQ(there.Files[2], "/elsewhere/lib.qst");
}

TEST(ProjectFile, RelativeEntriesWrittenByHandStartFromTheProjectFolder)
{
    TempDir dir;
    // The hand-written entries include one that climbs with "..", and both resolve from the folder
    // that holds the project file.
    WriteBytes(dir.File("p.qsproj"), "[Project]\r\nMainFile=quests/a.qst\r\n[Files]\r\n0=quests/a.qst\r\n1=../b.qst\r\n");
    const TProject project = LoadProjectFile(dir.File("p.qsproj"));
    const std::string parent = std::filesystem::path(dir.Folder()).parent_path().parent_path().string();
    EXPECT_EQ(project, (TProject{{dir.File("quests/a.qst"), parent + "/b.qst"}, dir.File("quests/a.qst")}));
}

TEST(ProjectFile, MissingOrUnreadableFileGivesAnEmptyProject)
{
    TempDir dir;
    EXPECT_EQ(LoadProjectFile(dir.File("none.qsproj")), TProject());
    std::filesystem::create_directory(dir.File("folder.qsproj"));
    // A folder with the project's name also reads as an empty project.
    EXPECT_EQ(LoadProjectFile(dir.File("folder.qsproj")), TProject());
    EXPECT_EQ(LoadProjectFile(""), TProject());
}

// ---------------------------------------------------------------------------
// Writing

TEST(ProjectFile, NewFileHoldsMainFileThenTheEntriesInOrder)
{
    TempDir dir;
    const std::string file = dir.File("p.qsproj");
    // Files outside the project folder keep their full paths, numbered from 0 in list order.
    ASSERT_FALSE(SaveProjectFile(file, {{"/q/a b.qst", "/q/main.qst"}, "/q/main.qst"}));
    EXPECT_EQ(ReadBytes(file), "[Project]\r\nMainFile=/q/main.qst\r\n"
                               "[Files]\r\n0=/q/a b.qst\r\n1=/q/main.qst\r\n");
}

TEST(ProjectFile, MainFileKeyIsWrittenEmptyWhenThereIsNone)
{
    TempDir dir;
    const std::string file = dir.File("p.qsproj");
    // With no main file the MainFile key is still written, empty.
    WriteBytes(file, "");
    ASSERT_FALSE(SaveProjectFile(file, {{"/a"}, ""}));
    EXPECT_EQ(ReadBytes(file), "[Project]\r\nMainFile=\r\n[Files]\r\n0=/a\r\n");
}

TEST(ProjectFile, ShrinkingListLeavesNoOldEntryAndKeepsUnknownEntries)
{
    TempDir dir;
    const std::string file = dir.File("p.qsproj");
    WriteBytes(file, "; written by hand\r\n"
                     "[Project]\r\nAuthor=me\r\nMainFile=/old/main\r\n"
                     "[Files]\r\n0=/a\r\n1=/b\r\n2=/c\r\n3=/d\r\nnote=keep\r\n4=/e\r\n1001=/far\r\n"
                     "[Other]\r\nx=1\r\n");
    ASSERT_FALSE(SaveProjectFile(file, {{"/new0", "/new1"}, ""}));
    // Old entries 2, 3 and 4 are gone. The comment, Author, "note" and 1001 are not entries from 0
    // to 1000, so they stay in place, and MainFile is emptied.
    EXPECT_EQ(ReadBytes(file), "; written by hand\r\n"
                               "[Project]\r\nAuthor=me\r\nMainFile=\r\n"
                               "[Files]\r\n0=/new0\r\n1=/new1\r\nnote=keep\r\n1001=/far\r\n"
                               "[Other]\r\nx=1\r\n");
    EXPECT_EQ(LoadProjectFile(file), (TProject{{"/new0", "/new1"}, ""}));
}

TEST(ProjectFile, EmptyListDeletesEveryEntryUpTo1000)
{
    TempDir dir;
    const std::string file = dir.File("p.qsproj");
    WriteBytes(file, "[Files]\r\n0=/a\r\n500=/b\r\n1000=/c\r\n");
    ASSERT_FALSE(SaveProjectFile(file, {}));
    // Entries 0 to 1000 are deleted but the empty [Files] header stays. [Project] is added after
    // it because the file had none.
    EXPECT_EQ(ReadBytes(file), "[Files]\r\n[Project]\r\nMainFile=\r\n");
}

TEST(ProjectFile, FullListOf1001FilesRoundTrips)
{
    TempDir dir;
    const std::string file = dir.File("p.qsproj");
    TProject project;
    // The loop runs from 0 to kProjectMaxEntry inclusive, which is 1001 files, the largest list
    // the loader gives back.
    for (int i = 0; i <= kProjectMaxEntry; ++i)
        project.Files.push_back("/q/file" + std::to_string(i) + ".qst");
    project.MainFile = project.Files[500];
    ASSERT_FALSE(SaveProjectFile(file, project));
    EXPECT_EQ(LoadProjectFile(file), project);
}

TEST(ProjectFile, UnicodePathOutsideTheCodePageSurvives)
{
    TempDir dir;
    const std::string file = dir.File("p.qsproj");
    // Paths that a single-byte code page cannot hold must come back unchanged.
    const TProject project{{"/q/日本.qst", "/q/квест.qst"}, "/q/日本.qst"};
    ASSERT_FALSE(SaveProjectFile(file, project));
    EXPECT_EQ(LoadProjectFile(file), project);
}

// Windows-1251 C6 B9 would read back as the UTF-8 "ƹ".
TEST(ProjectFile, PathWhoseWindows1251BytesPassForUtf8Survives)
{
    TempDir dir;
    const std::string file = dir.File("p.qsproj");
    const TProject project{{"/q/Ж№1.qst", "/q/a.qst"}, "/q/Ж№1.qst"};
    ASSERT_FALSE(SaveProjectFile(file, project));
    EXPECT_EQ(LoadProjectFile(file), project);
}

struct RefusedCase {
    const char* name;
    TProject project;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class ProjectRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

// A path with a line break would add keys of its own to the file.
TEST_P(ProjectRefusedTest, LeavesTheFileAsItWas)
{
    TempDir dir;
    const std::string file = dir.File("p.qsproj");
    const std::string before = "[Project]\r\nMainFile=/m\r\n[Files]\r\n0=/a\r\n1=/b\r\n";
    WriteBytes(file, before);
    // Each case has a carriage return or a line feed in an entry or in the main file. The save is
    // refused with a message that names the line break.
    const TIniError error = SaveProjectFile(file, GetParam().project);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("line break"), std::string::npos) << *error;
    // The refused save leaves the file byte for byte as before.
    EXPECT_EQ(ReadBytes(file), before);
}

// CRLF, a lone LF and a lone CR are each refused.
const RefusedCase kRefusedCases[] = {
    {"LineBreakInAnEntry", {{"/x", "/a\r\n5=/evil"}, ""}},
    {"LoneLineFeedInAnEntry", {{"/a\n[Project]"}, ""}},
    {"LineBreakInTheMainFile", {{"/a"}, "/a\rMainFile=/evil"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ProjectRefusedTest, ::testing::ValuesIn(kRefusedCases), CaseName());

TEST(ProjectFile, FileThatCannotBeWrittenReturnsTheError)
{
    TempDir dir;
    const TIniError missingFolder = SaveProjectFile(dir.File("no/such/folder/p.qsproj"), {{"/a"}, ""});
    ASSERT_TRUE(missingFolder);
    // The message names the path that could not be written.
    EXPECT_NE(missingFolder->find("no/such/folder/p.qsproj"), std::string::npos) << *missingFolder;
    // A name that exists but is no readable file is not replaced.
    std::filesystem::create_directory(dir.File("folder.qsproj"));
    // A folder with the file's name gives an error and stays a folder.
    EXPECT_TRUE(SaveProjectFile(dir.File("folder.qsproj"), {{"/a"}, ""}));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder.qsproj")));
    EXPECT_TRUE(SaveProjectFile("", {{"/a"}, ""}));
}

TEST(ProjectFile, NewProjectFileIsEmptyAndReplacesAnOldOne)
{
    TempDir dir;
    const std::string file = dir.File("p.qsproj");
    WriteBytes(file, "[Files]\r\n0=/a\r\n");
    // The old file with entries is cut to zero bytes and then loads as an empty project.
    ASSERT_FALSE(CreateEmptyProjectFile(file));
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(ReadBytes(file), "");
    EXPECT_EQ(LoadProjectFile(file), TProject());
    // A missing folder gives an error instead of a file.
    EXPECT_TRUE(CreateEmptyProjectFile(dir.File("no/such/p.qsproj")));
}

} // namespace
