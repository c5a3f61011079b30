// The snippet files: folders, the list of names, the file format, code pages,
// refused names and deletion.
#include "snippets/uSnippetStore.h"

#include "../core/CoreTestSupport.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Names of every entry directly inside `folder`, sorted so they compare with a fixed list; used to
// prove that a refused write left nothing behind.
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(SnippetFolders, ForceFolderCreatesOnceAndReportsWhatStandsInTheWay)
{
    TempDir dir;
    // Starting from "stale" shows that a successful call clears the error.
    std::string error = "stale";
    EXPECT_TRUE(ForceFolder(dir.File("new"), &error));
    EXPECT_EQ(error, "");
    EXPECT_TRUE(fs::is_directory(dir.File("new")));
    // A folder that already exists gives false yet leaves the error empty: false here means not
    // created rather than failed.
    EXPECT_FALSE(ForceFolder(dir.File("new"), &error));
    EXPECT_EQ(error, "");

    WriteBytes(dir.File("file"), "x");
    EXPECT_FALSE(ForceFolder(dir.File("file"), &error));
    EXPECT_NE(error.find("a file of that name exists"), std::string::npos) << error;
    // Only one level is made: a missing parent fails, and the message names the path.
    EXPECT_FALSE(ForceFolder(dir.File("missing/deeper"), &error));
    EXPECT_NE(error.find("missing/deeper"), std::string::npos) << error;
}

TEST(SnippetFolders, GetSnippetsFolderMakesBothFolders)
{
    TempDir dir;
    std::string error = "stale";
    // Both ZAKEdit and Snippets are made under the documents folder, and the returned path ends
    // with a slash.
    const std::string folder = GetSnippetsFolder(dir.Folder(), &error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(folder, dir.Folder() + "ZAKEdit/Snippets/");
    EXPECT_TRUE(fs::is_directory(folder));
    // A second start finds them in place.
    EXPECT_EQ(GetSnippetsFolder(dir.Folder(), &error), folder);
    EXPECT_EQ(error, "");
}

TEST(SnippetFolders, GetSnippetsFolderReportsWhyItCannotMakeThem)
{
    TempDir dir;
    WriteBytes(dir.File("ZAKEdit"), "a file where the folder should be");
    std::string error;
    // Even on failure the intended path is returned, while the error names the blocked part and
    // why.
    EXPECT_EQ(GetSnippetsFolder(dir.Folder(), &error), dir.Folder() + "ZAKEdit/Snippets/");
    EXPECT_NE(error.find("ZAKEdit"), std::string::npos) << error;
    EXPECT_NE(error.find("a file of that name exists"), std::string::npos) << error;

    GetSnippetsFolder("", &error);
    EXPECT_NE(error.find("no documents folder"), std::string::npos) << error;
}

// Only a ".txt" extension, in any letter case, is removed; other extensions, a bare "txt" and a
// ".txt" that leaves no name are skipped, a folder named "folder.txt" is listed as "folder", and
// the order ignores letter case.
TEST(SnippetList, NamesLoseOnlyTheirExtension)
{
    TempDir dir;
    WriteBytes(dir.File("My loc.txt"), "");
    WriteBytes(dir.File("a.b.txt"), "");
    WriteBytes(dir.File("Upper.TXT"), "");
    WriteBytes(dir.File("zeta.txt"), "");
    WriteBytes(dir.File("Заготовка.txt"), "");
    WriteBytes(dir.File("readme.md"), "");
    WriteBytes(dir.File("txt"), "");
    WriteBytes(dir.File(".txt"), ""); // trims to no name
    fs::create_directory(dir.File("folder.txt"));
    fs::create_directory(dir.File("plain folder"));

    std::string error = "stale";
    const std::vector<std::string> names = ListSnippetNames(dir.Folder(), &error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(names, (std::vector<std::string>{"a.b", "folder", "My loc", "Upper", "zeta", "Заготовка"}));
    EXPECT_EQ(SnippetFileName(dir.Folder(), "a.b"), dir.Folder() + "a.b.txt");
}

TEST(SnippetList, MissingFolderGivesNoNamesAndTheReason)
{
    TempDir dir;
    std::string error;
    // A missing folder gives an empty list and an error naming the folder.
    EXPECT_TRUE(ListSnippetNames(dir.File("gone/"), &error).empty());
    EXPECT_NE(error.find("gone"), std::string::npos) << error;
}

struct NameCase {
    std::string name;
    std::string text;
    bool accepted;

    friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
};

class SnippetNames : public ::testing::TestWithParam<NameCase> {};

// SnippetNameError and WriteSnippet must agree, and a refused name must leave both the library
// folder and its parent untouched, so "../loc" writes nothing above "lib".
TEST_P(SnippetNames, OnlyOnePlainFileNameIsAccepted)
{
    const NameCase& c = GetParam();
    EXPECT_EQ(!SnippetNameError(c.text).has_value(), c.accepted);

    TempDir dir;
    fs::create_directory(dir.File("lib"));
    const std::string folder = dir.File("lib/");
    std::string error;
    EXPECT_EQ(WriteSnippet(folder, c.text, "code", NewSnippetFormat(), &error), c.accepted) << error;
    if (c.accepted) {
        EXPECT_EQ(ReadBytes(SnippetFileName(folder, c.text)), "code");
    } else {
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(FolderEntries(folder).empty());
        EXPECT_EQ(FolderEntries(dir.Folder()), std::vector<std::string>{"lib"});
    }
}

// Blanks, dots inside a name and Cyrillic are accepted; empty, "." and "..", either slash, and
// control characters such as tab, line break, NUL and DEL are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, SnippetNames,
    ::testing::Values(NameCase{"Plain", "loc", true}, NameCase{"WithBlankAndDot", "My loc.v2", true},
                      NameCase{"Cyrillic", "Переход", true}, NameCase{"DotsInside", "a..b", true},
                      NameCase{"Empty", "", false}, NameCase{"Dot", ".", false},
                      NameCase{"DotDot", "..", false}, NameCase{"Slash", "sub/loc", false},
                      NameCase{"ClimbsOut", "../loc", false}, NameCase{"Backslash", "sub\\loc", false},
                      NameCase{"Tab", "a\tb", false}, NameCase{"LineBreak", "a\nb", false},
                      NameCase{"Nul", std::string("a\0b", 3), false}, NameCase{"Delete", "a\x7f", false}),
    CaseName());

struct BytesCase {
    std::string name;
    std::string text;
    TTextFormat format;
    std::string bytes;

    friend void PrintTo(const BytesCase& c, std::ostream* os) { *os << c.name; }
};

// Starts from the new-snippet defaults, so every field not set here keeps its default.
TTextFormat Format(TTextEncoding encoding, TLineBreak lineBreak, bool bom = false)
{
    TTextFormat f = NewSnippetFormat();
    f.encoding = encoding;
    f.lineBreak = lineBreak;
    f.bom = bom;
    return f;
}

class SnippetFileBytes : public ::testing::TestWithParam<BytesCase> {};

TEST_P(SnippetFileBytes, WrittenAsTheFormatSays)
{
    const BytesCase& c = GetParam();
    EXPECT_EQ(SnippetBytes(c.text, c.format), c.bytes);
}

const TTextFormat kCp1251CrLf = Format(TTextEncoding::Windows1251, TLineBreak::CrLf);

// Every break form, CRLF, CR or LF, becomes the chosen style, and no break is added after the last
// line; text Windows-1251 can hold is converted, text beyond it is written as UTF-8, and the UTF-8
// mark is written only when bom is set.
INSTANTIATE_TEST_SUITE_P(
    Cases, SnippetFileBytes,
    ::testing::Values(
        BytesCase{"NoBreakAfterLastLine", "pln a\nend", kCp1251CrLf, "pln a\r\nend"},
        BytesCase{"FinalBreakIsAnEmptyLastLine", "a\r\nb\r\n", kCp1251CrLf, "a\r\nb\r\n"},
        BytesCase{"EveryBreakBecomesTheStyle", "a\r\nb\rc\nd", Format(TTextEncoding::Windows1251, TLineBreak::Lf),
                  "a\nb\nc\nd"},
        BytesCase{"LoneCrStyle", "a\nb", Format(TTextEncoding::Windows1251, TLineBreak::Cr), "a\rb"},
        BytesCase{"CyrillicStaysWindows1251", "Привет", kCp1251CrLf, "\xCF\xF0\xE8\xE2\xE5\xF2"},
        BytesCase{"TextBeyondTheCodePageBecomesUtf8", "ok \xE2\x9C\x93", kCp1251CrLf, "ok \xE2\x9C\x93"},
        BytesCase{"Utf8KeepsItsMark", "Да", Format(TTextEncoding::Utf8, TLineBreak::CrLf, true),
                  "\xEF\xBB\xBF\xD0\x94\xD0\xB0"},
        BytesCase{"Utf8StaysUtf8", "Да", Format(TTextEncoding::Utf8, TLineBreak::CrLf), "\xD0\x94\xD0\xB0"},
        BytesCase{"EmptyCode", "", kCp1251CrLf, ""},
        // Windows-1251 D0 90 would read back as the UTF-8 "А".
        BytesCase{"Windows1251BytesThatPassForUtf8BecomeUtf8", "Рђ", kCp1251CrLf, "Рђ"}),
    CaseName());

TEST(SnippetFiles, ReadGivesTheTextAndHowItWasStored)
{
    TempDir dir;
    // The three files differ in encoding and break style, so each read must detect both from the
    // bytes.
    WriteBytes(dir.File("lf.txt"), "a\nb\n");
    WriteBytes(dir.File("cp.txt"), "\xCF\xF0\xE8\xE2\xE5\xF2\r\nx");
    WriteBytes(dir.File("utf.txt"), "\xD0\x94\xD0\xB0\rq");

    TSnippet s;
    ASSERT_TRUE(ReadSnippet(dir.File("lf.txt"), s));
    EXPECT_EQ(s.text, "a\nb\n");
    EXPECT_EQ(s.format.lineBreak, TLineBreak::Lf);
    EXPECT_FALSE(s.format.finalLineBreak);
    ASSERT_TRUE(ReadSnippet(dir.File("cp.txt"), s));
    EXPECT_EQ(s.text, "Привет\r\nx");
    EXPECT_EQ(s.format.encoding, TTextEncoding::Windows1251);
    ASSERT_TRUE(ReadSnippet(dir.File("utf.txt"), s));
    EXPECT_EQ(s.text, "Да\rq");
    EXPECT_EQ(s.format.encoding, TTextEncoding::Utf8);
    EXPECT_EQ(s.format.lineBreak, TLineBreak::Cr);

    // Written back unchanged, every file keeps its bytes.
    for (const char* name : {"lf.txt", "cp.txt", "utf.txt"}) {
        ASSERT_TRUE(ReadSnippet(dir.File(name), s));
        EXPECT_EQ(SnippetBytes(s.text, s.format), ReadBytes(dir.File(name))) << name;
    }

    std::string error;
    // A missing file gives false and an error naming the file.
    EXPECT_FALSE(ReadSnippet(dir.File("missing.txt"), s, &error));
    EXPECT_NE(error.find("missing.txt"), std::string::npos) << error;
}

TEST(SnippetFiles, WrittenSnippetsReadBackAsTheirText)
{
    TempDir dir;
    // Some texts look like UTF-8 read as Windows-1251, and one starts with a UTF-8 mark; each must
    // still read back as itself after a write with the default format.
    for (const std::string text : {"Рђ", "п»ї", "pln Рђ\r\nend", "\xEF\xBB\xBFx", "Привет"}) {
        ASSERT_TRUE(WriteSnippet(dir.Folder(), "s", text, NewSnippetFormat()));
        TSnippet back;
        ASSERT_TRUE(ReadSnippet(dir.File("s.txt"), back));
        EXPECT_EQ(back.text, text);
    }
}

TEST(SnippetFiles, SavingUnderAnExistingNameReplacesTheFile)
{
    TempDir dir;
    ASSERT_TRUE(WriteSnippet(dir.Folder(), "loc", "old text", NewSnippetFormat()));
    ASSERT_TRUE(WriteSnippet(dir.Folder(), "loc", "new\ntext", NewSnippetFormat()));
    // The second write replaces the first, its LF becoming the default CRLF, and only one file
    // remains.
    EXPECT_EQ(ReadBytes(dir.File("loc.txt")), "new\r\ntext");
    EXPECT_EQ(FolderEntries(dir.Folder()), std::vector<std::string>{"loc.txt"});
}

TEST(SnippetFiles, DeleteRemovesTheFileAndAMissingFileCountsAsDeleted)
{
    TempDir dir;
    WriteBytes(dir.File("a.txt"), "x");
    std::string error;
    EXPECT_TRUE(DeleteSnippet(dir.File("a.txt"), &error)) << error;
    EXPECT_FALSE(fs::exists(dir.File("a.txt")));
    // Deleting the already removed file also succeeds.
    EXPECT_TRUE(DeleteSnippet(dir.File("a.txt"), &error)) << error;
}
