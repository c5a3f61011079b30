/*
 * Checks TIniFile, which reads the file anew on every call and saves the whole file on each write,
 * and TIniDocument, which Load returns so several changes can go out in one Save. Reads find
 * sections and keys in any letter case, trim them, take the first match and join repeated
 * sections; the file may be Windows-1251 or UTF-8, with any line breaks. Writes keep every byte
 * but the changed lines, keep the file's encoding and breaks where the text allows, and return a
 * TIniError that tests false on success and otherwise holds the message.
 */
#include "core/uIniFile.h"

#include "CoreTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// ---------------------------------------------------------------------------
// Reading

struct ReadCase {
    const char* name;
    std::string bytes;
    const char* section;
    const char* key;
    const char* expected; // "<default>" stands for the default
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class IniReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniReadTest, ReadsTheValue)
{
    TempDir dir;
    WriteBytes(dir.File("a.ini"), GetParam().bytes);
    const TIniFile ini(dir.File("a.ini"));
    // "<default>" is passed as the default, so a row expects it exactly when no entry was found.
    EXPECT_EQ(ini.ReadString(GetParam().section, GetParam().key, "<default>"), GetParam().expected);
}

// The value is everything after the first "=", trimmed; "k=" gives an empty value, not the
// default. A line with no "=" or starting with ";" is no entry, and keys above the first section
// belong to none.
const ReadCase kReadCases[] = {
    {"NamesIgnoreLetterCase", "[Main]\r\nWidth=5\r\n", "mAIN", "WIDTH", "5"},
    {"ValueIsTrimmedAndKeepsFurtherEquals", "[s]\nk =  a = b  \n", "s", "k", "a = b"},
    {"FirstMatchingKeyWins", "[s]\nk=1\nK=2\n", "s", "k", "1"},
    {"MissingSectionGivesDefault", "[t]\nk=1\n", "s", "k", "<default>"},
    {"MissingKeyGivesDefault", "[s]\nj=1\n", "s", "k", "<default>"},
    {"ValueEndingInEqualsIsEmptyNotDefault", "[s]\nk=\n", "s", "k", ""},
    {"LineWithoutEqualsIsNoEntry", "[s]\nk\n", "s", "k", "<default>"},
    {"CommentIsNoEntry", "[s]\n;k=1\n", "s", ";k", "<default>"},
    {"KeyOfAnotherSectionIsNotSeen", "[a]\nk=1\n[b]\nk=2\n", "b", "k", "2"},
    {"EntriesBeforeAnySectionAreNotSeen", "k=1\n[s]\n", "s", "k", "<default>"},
    {"SectionNameIsTrimmed", "  [ Main ]  \nk=1\n", "Main", "k", "1"},
    {"RepeatedSectionReadsAsOne", "[s]\na=1\n[t]\nb=3\n[S]\nb=2\n", "s", "b", "2"},
    {"Windows1251IsDecoded", "[s]\r\nk=\xCF\xF0\xE8\xE2\xE5\xF2\r\n", "s", "k", "Привет"},
    {"Utf8WithByteOrderMark", "\xEF\xBB\xBF[s]\nk=Привет\n", "s", "k", "Привет"},
    {"LoneCrEndsLines", "[s]\rk=1\rj=2", "s", "j", "2"},
    {"EmptyFileGivesDefault", "", "s", "k", "<default>"},
};

INSTANTIATE_TEST_SUITE_P(Cases, IniReadTest, ::testing::ValuesIn(kReadCases), CaseName());

TEST(IniFile, MissingOrUnreadableFileGivesDefaults)
{
    TempDir dir;
    // A missing file and a folder in its place both give the defaults, and reading creates no
    // file.
    const TIniFile missing(dir.File("none.ini"));
    EXPECT_EQ(missing.ReadString("s", "k", "d"), "d");
    EXPECT_EQ(missing.ReadInteger("s", "k", 7), 7);
    EXPECT_TRUE(missing.ReadBool("s", "k", true));
    std::filesystem::create_directory(dir.File("folder.ini"));
    const TIniFile folder(dir.File("folder.ini"));
    EXPECT_EQ(folder.ReadString("s", "k", "d"), "d");
    EXPECT_FALSE(std::filesystem::exists(dir.File("none.ini")));
}

TEST(IniFile, LongValueIsReadCutTo2047Characters)
{
    TempDir dir;
    WriteBytes(dir.File("a.ini"), "[s]\r\nascii=" + std::string(3000, 'x') + "\r\ncyr=" +
                                      std::string(3000, '\xC6') + "\r\n");
    const TIniFile ini(dir.File("a.ini"));
    // The cut counts characters: 2047 Windows-1251 bytes of 0xC6 become 2047 two-byte UTF-8
    // letters, 4094 bytes. Load applies the same cut.
    EXPECT_EQ(ini.ReadString("s", "ascii", ""), std::string(2047, 'x'));
    std::string cut;
    for (int i = 0; i < 2047; ++i)
        cut += "Ж"; // 0xC6 in Windows-1251
    EXPECT_EQ(ini.ReadString("s", "cyr", ""), cut);
    EXPECT_EQ(ini.Load().Value("s", "ascii")->size(), 2047u);
}

TEST(IniFile, EachAccessReadsTheFileAfresh)
{
    TempDir dir;
    // Two objects on one path share nothing: the reader sees the writer's change and then a change
    // made outside, so no value is kept between calls. WriteString gives no error and creates the
    // file.
    TIniFile writer(dir.File("a.ini"));
    const TIniFile reader(dir.File("a.ini"));
    EXPECT_EQ(reader.ReadString("s", "k", "d"), "d");
    ASSERT_FALSE(writer.WriteString("s", "k", "one"));
    EXPECT_EQ(reader.ReadString("s", "k", "d"), "one");
    WriteBytes(dir.File("a.ini"), "[s]\nk=two\n");
    EXPECT_EQ(reader.ReadString("s", "k", "d"), "two");
}

// ---------------------------------------------------------------------------
// Numbers, booleans, colours

struct IntegerCase {
    const char* name;
    const char* text;
    std::optional<int> value;
};

void PrintTo(const IntegerCase& c, std::ostream* os) { *os << c.name; }

class IniIntegerTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IniIntegerTest, Parses)
{
    EXPECT_EQ(ParseIniInteger(GetParam().text), GetParam().value);
}

// Hex follows "$" or "0x" in either case and is read as 32 bits, so $FFFFFFFF wraps to -1 while
// nine digits overflow; decimal must fit an int. The smallest int is written as -2147483647 - 1
// because 2147483648 is not an int literal.
const IntegerCase kIntegerCases[] = {
    {"Decimal", "600", 600},
    {"NegativeDecimal", "-7", -7},
    {"PlusSign", "+3", 3},
    {"DollarHex", "$1F", 31},
    {"ZeroXHex", "0x1f", 31},
    {"UpperZeroXHex", "0XFF", 255},
    {"HexWrapsToNegative", "$FFFFFFFF", -1},
    {"NegativeHex", "-$10", -16},
    {"SmallestInteger", "-2147483648", -2147483647 - 1},
    {"LargestInteger", "2147483647", 2147483647},
    {"DecimalOverflow", "2147483648", std::nullopt},
    {"HexOverflow", "$100000000", std::nullopt},
    {"TrailingLetters", "12abc", std::nullopt},
    {"Fraction", "1.5", std::nullopt},
    {"Empty", "", std::nullopt},
    {"DollarAlone", "$", std::nullopt},
    {"ZeroXAlone", "0x", std::nullopt},
    {"BlankInside", "1 2", std::nullopt},
    {"Word", "yes", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Cases, IniIntegerTest, ::testing::ValuesIn(kIntegerCases), CaseName());

TEST(IniFile, IntegersBooleansAndColoursFromTheFile)
{
    TempDir dir;
    WriteBytes(dir.File("a.ini"),
               "[s]\nw= $258 \nbad=12px\non=2\noff=0\nword=yes\nbg=clwhite\nkw=$00C0FFFF\n"
               "num=255\nnocolour=blue\nempty=\n");
    const TIniFile ini(dir.File("a.ini"));
    // " $258 " is trimmed and read as hex: 0x258 = 600.
    EXPECT_EQ(ini.ReadInteger("s", "w", 0), 600);
    EXPECT_EQ(ini.ReadInteger("s", "bad", 42), 42);
    // Any nonzero integer is true; "yes" is no integer, so the default comes back whichever it is.
    EXPECT_TRUE(ini.ReadBool("s", "on", false));
    EXPECT_FALSE(ini.ReadBool("s", "off", true));
    EXPECT_TRUE(ini.ReadBool("s", "word", true));
    EXPECT_FALSE(ini.ReadBool("s", "word", false));

    // The flag is set only when the key exists but holds no colour, an empty value included; a
    // missing key clears it and gives the default.
    bool unreadable = true;
    EXPECT_EQ(ini.ReadColor("s", "bg", clBlack, &unreadable), clWhite);
    EXPECT_FALSE(unreadable);
    EXPECT_EQ(ini.ReadColor("s", "kw", clBlack), RGBColor(255, 255, 192));
    EXPECT_EQ(ini.ReadColor("s", "num", clBlack), RGBColor(255, 0, 0));
    EXPECT_EQ(ini.ReadColor("s", "missing", clNavy, &unreadable), clNavy);
    EXPECT_FALSE(unreadable) << "a missing key is no error";
    EXPECT_EQ(ini.ReadColor("s", "nocolour", clNavy, &unreadable), clNavy);
    EXPECT_TRUE(unreadable);
    EXPECT_EQ(ini.ReadColor("s", "empty", clNavy, &unreadable), clNavy);
    EXPECT_TRUE(unreadable);
}

TEST(IniFile, WrittenValuesReadBack)
{
    TempDir dir;
    TIniFile ini(dir.File("a.ini"));
    ASSERT_FALSE(ini.WriteInteger("s", "neg", -12));
    ASSERT_FALSE(ini.WriteBool("s", "yes", true));
    ASSERT_FALSE(ini.WriteBool("s", "no", false));
    ASSERT_FALSE(ini.WriteColor("s", "named", clSkyBlue));
    ASSERT_FALSE(ini.WriteColor("s", "other", RGBColor(1, 2, 3)));
    // Booleans are written as 1 and 0, a named colour by its name, any other as $00BBGGRR, here
    // $00030201 for RGBColor(1, 2, 3); a new file gets CRLF.
    EXPECT_EQ(ReadBytes(dir.File("a.ini")),
              "[s]\r\nneg=-12\r\nyes=1\r\nno=0\r\nnamed=clSkyBlue\r\nother=$00030201\r\n");
    EXPECT_EQ(ini.ReadInteger("s", "neg", 0), -12);
    EXPECT_EQ(ini.ReadColor("s", "other", clBlack), RGBColor(1, 2, 3));
    // ReadSection finds the section in any case and lists the keys in file order.
    EXPECT_EQ(ini.ReadSection("S"), (std::vector<std::string>{"neg", "yes", "no", "named", "other"}));
}

// ---------------------------------------------------------------------------
// Writing

constexpr const char* kSettings =
    "; settings of a user\r\n"
    "[Main]\r\n"
    "Left=10\r\n"
    "  width = 300 ; old\r\n"
    "Unknown=keep me\r\n"
    "\r\n"
    "[Plugins]\r\n"
    "Width=1\r\n"
    "\xCF\xF0\xE8\xE2\xE5\xF2=\xEC\xE8\xF0\r\n";

TEST(IniWrite, ReplacesTheKeyLineInPlaceAndKeepsEveryOtherByte)
{
    TempDir dir;
    WriteBytes(dir.File("a.ini"), kSettings);
    TIniFile ini(dir.File("a.ini"));
    // The indented lower-case key with a trailing "; old" matches, and its whole line is replaced
    // by key and value as written; the Width of Plugins and the Windows-1251 line stay byte for
    // byte.
    ASSERT_FALSE(ini.WriteInteger("MAIN", "Width", 800));
    EXPECT_EQ(ReadBytes(dir.File("a.ini")),
              "; settings of a user\r\n"
              "[Main]\r\n"
              "Left=10\r\n"
              "Width=800\r\n"
              "Unknown=keep me\r\n"
              "\r\n"
              "[Plugins]\r\n"
              "Width=1\r\n"
              "\xCF\xF0\xE8\xE2\xE5\xF2=\xEC\xE8\xF0\r\n");
}

TEST(IniWrite, NewKeyGoesAfterTheLastEntryOfItsSection)
{
    TempDir dir;
    WriteBytes(dir.File("a.ini"), kSettings);
    TIniFile ini(dir.File("a.ini"));
    // The new line goes after the last entry of Main, before the blank line, and its value is
    // encoded in the file's Windows-1251.
    ASSERT_FALSE(ini.WriteString("main", "Language", "русский.lng"));
    EXPECT_EQ(ReadBytes(dir.File("a.ini")),
              "; settings of a user\r\n"
              "[Main]\r\n"
              "Left=10\r\n"
              "  width = 300 ; old\r\n"
              "Unknown=keep me\r\n"
              "Language=\xF0\xF3\xF1\xF1\xEA\xE8\xE9.lng\r\n"
              "\r\n"
              "[Plugins]\r\n"
              "Width=1\r\n"
              "\xCF\xF0\xE8\xE2\xE5\xF2=\xEC\xE8\xF0\r\n");
}

TEST(IniWrite, NewFileIsWindows1251WithCrLf)
{
    TempDir dir;
    TIniFile ini(dir.File("new.ini"));
    ASSERT_FALSE(ini.WriteString("Main", "Language", "русский.lng"));
    ASSERT_FALSE(ini.WriteString("MRUFiles", "MRUFile1", "/home/a.qst"));
    // Each new section is appended at the end with its key.
    EXPECT_EQ(ReadBytes(dir.File("new.ini")),
              "[Main]\r\nLanguage=\xF0\xF3\xF1\xF1\xEA\xE8\xE9.lng\r\n"
              "[MRUFiles]\r\nMRUFile1=/home/a.qst\r\n");
    EXPECT_EQ(ini.ReadString("main", "language", ""), "русский.lng");
}

struct StyleCase {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.name; }

class IniWriteStyleTest : public ::testing::TestWithParam<StyleCase> {};

TEST_P(IniWriteStyleTest, KeepsTheFilesOwnForm)
{
    TempDir dir;
    // A row writes one value into "before", expects "after" byte for byte, then reads the value
    // back.
    WriteBytes(dir.File("a.ini"), GetParam().before);
    TIniFile ini(dir.File("a.ini"));
    ASSERT_FALSE(ini.WriteString(GetParam().section, GetParam().key, GetParam().value));
    EXPECT_EQ(ReadBytes(dir.File("a.ini")), GetParam().after);
    EXPECT_EQ(ini.ReadString(GetParam().section, GetParam().key, "<default>"), GetParam().value);
}

// A new line takes the break style of the file or of its neighbours, and a file with no final
// break still has none after the write. A Windows-1251 file given a character outside the code
// page is rewritten whole as UTF-8, without a byte-order mark.
const StyleCase kStyleCases[] = {
    {"LfFileGetsLf", "[s]\nk=1\n", "s", "j", "2", "[s]\nk=1\nj=2\n"},
    {"NoFinalBreakStaysWithout", "[s]\nk=1", "s", "j", "2", "[s]\nk=1\nj=2"},
    {"NewSectionWithoutFinalBreak", "[s]\nk=1", "t", "j", "2", "[s]\nk=1\n[t]\nj=2"},
    {"LoneCrFile", "[s]\rk=1\r", "s", "k", "5", "[s]\rk=5\r"},
    {"MixedBreaksKeptPerLine", "[s]\r\nk=1\nj=2\r", "s", "j", "3", "[s]\r\nk=1\nj=3\r"},
    {"Utf8WithBomStaysUtf8", "\xEF\xBB\xBF[s]\nk=Ж\n", "s", "j", "Я",
     "\xEF\xBB\xBF[s]\nk=Ж\nj=Я\n"},
    {"Utf8WithoutBomStaysUtf8", "[s]\nk=Ж\n", "s", "k", "Я", "[s]\nk=Я\n"},
    {"Windows1251GetsUtf8WhenTheCodePageLacksACharacter", "[s]\r\nk=\xC6\r\n", "s", "j", "日本",
     "[s]\r\nk=Ж\r\nj=日本\r\n"},
    {"EmptyValue", "[s]\nk=1\n", "s", "k", "", "[s]\nk=\n"},
    // A lone CR before the new line's neighbour, an empty LF line, would fuse.
    {"LoneCrBeforeAnEmptyLfLineDoesNotFuse", "[A]\rx=1\n\n", "A", "y", "2", "[A]\rx=1\ny=2\n\n"},
    // D0 90 in Windows-1251, which would read back as the UTF-8 "А".
    {"Windows1251BytesThatPassForUtf8BecomeUtf8", "", "S", "k", "Рђ", "[S]\r\nk=Рђ\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, IniWriteStyleTest, ::testing::ValuesIn(kStyleCases), CaseName());

TEST(IniWrite, DeleteRemovesEveryLineOfTheKeyAndNothingElse)
{
    TempDir dir;
    WriteBytes(dir.File("a.ini"), "[s]\r\nk=1\r\n;k=c\r\nj=2\r\nK=3\r\n[t]\r\nk=4\r\n");
    TIniFile ini(dir.File("a.ini"));
    // Both case variants of k in s go, while the commented ";k=c" line and the k of section t
    // stay.
    ASSERT_FALSE(ini.DeleteKey("S", "k"));
    EXPECT_EQ(ReadBytes(dir.File("a.ini")), "[s]\r\n;k=c\r\nj=2\r\n[t]\r\nk=4\r\n");
    EXPECT_EQ(ini.ReadString("s", "k", "gone"), "gone");
}

struct DeleteCase {
    const char* name;
    std::string before;
    std::string after;
    const char* otherKey;   // still there after the delete
    const char* otherValue;
};

void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.name; }

class IniDeleteTest : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(IniDeleteTest, LeavesTheOtherLinesAsTheyRead)
{
    TempDir dir;
    WriteBytes(dir.File("a.ini"), GetParam().before);
    TIniFile ini(dir.File("a.ini"));
    ASSERT_FALSE(ini.DeleteKey("A", "x"));
    EXPECT_EQ(ReadBytes(dir.File("a.ini")), GetParam().after);
    EXPECT_EQ(ini.ReadString("A", GetParam().otherKey, "<default>"), GetParam().otherValue);
    EXPECT_EQ(ini.ReadString("A", "x", "<default>"), "<default>");
}

// Removing x=1 leaves its LF to the header, since "[A]\r" followed by the empty line's LF would
// read as one CRLF and lose a line. In the second row the bytes left over, D0 90, would pass for
// UTF-8, so the file is rewritten as UTF-8 to keep the text of b.
const DeleteCase kDeleteCases[] = {
    {"LoneCrBeforeAnEmptyLfLineDoesNotFuse", "[A]\rx=1\n\nz=2\n", "[A]\n\nz=2\n", "z", "2"},
    // The only bytes that were not UTF-8 go: the rest must not turn into other text.
    {"RestWouldPassForUtf8", "[A]\r\nx=\xC0\xC1\r\nb=\xD0\x90\r\n", "[A]\r\nb=Рђ\r\n", "b", "Рђ"},
};

INSTANTIATE_TEST_SUITE_P(Cases, IniDeleteTest, ::testing::ValuesIn(kDeleteCases), CaseName());

TEST(IniWrite, DeletingTheLastLineKeepsTheMissingFinalBreak)
{
    TempDir dir;
    WriteBytes(dir.File("a.ini"), "[s]\nj=2\nk=1");
    TIniFile ini(dir.File("a.ini"));
    ASSERT_FALSE(ini.DeleteKey("s", "k"));
    // The removed last line had no break, so "j=2" loses its LF and the file still ends without
    // one.
    EXPECT_EQ(ReadBytes(dir.File("a.ini")), "[s]\nj=2");
}

TEST(IniWrite, DeletingFromAMissingFileCreatesNothing)
{
    TempDir dir;
    TIniFile ini(dir.File("a.ini"));
    EXPECT_FALSE(ini.DeleteKey("s", "k"));
    EXPECT_FALSE(std::filesystem::exists(dir.File("a.ini")));
}

struct RefusedCase {
    const char* name;
    const char* section;
    const char* key;
    const char* value;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class IniRefusedWriteTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(IniRefusedWriteTest, LeavesTheFileUnchanged)
{
    TempDir dir;
    const std::string before = "[MRUFiles]\r\nMRUFile1=/a.qst\r\n";
    WriteBytes(dir.File("a.ini"), before);
    TIniFile ini(dir.File("a.ini"));
    const TIniError err = ini.WriteString(GetParam().section, GetParam().key, GetParam().value);
    ASSERT_TRUE(err);
    EXPECT_FALSE(err->empty());
    // A refused write returns a message other than the one for a failed write and leaves the file
    // as it was.
    EXPECT_EQ(err->find("Unable to write"), std::string::npos) << *err;
    EXPECT_EQ(ReadBytes(dir.File("a.ini")), before);
}

// A line break in a value, key or section would add lines of its own, such as a new section; a key
// with "=", or starting with "[" or ";", would read back as something else. Blank keys and
// sections, and text that is not UTF-8, are refused too.
const RefusedCase kRefusedCases[] = {
    {"LineFeedInValue", "MRUFiles", "MRUFile1", "/tmp/x\n[Main]\nLanguage=../../evil"},
    {"CarriageReturnInValue", "MRUFiles", "MRUFile1", "/tmp/x\rMRUFile2=/y"},
    {"LineBreakInKey", "MRUFiles", "MRUFile1\nMRUFile2", "/a"},
    {"LineBreakInSection", "MRU\nFiles", "k", "/a"},
    {"EqualsInKey", "MRUFiles", "a=b", "/a"},
    {"KeyLooksLikeSection", "MRUFiles", "[Main]", "/a"},
    {"KeyLooksLikeComment", "MRUFiles", ";k", "/a"},
    {"BracketInSection", "a]b", "k", "/a"},
    {"EmptyKey", "MRUFiles", "  ", "/a"},
    {"EmptySection", "", "k", "/a"},
    {"InvalidUtf8", "MRUFiles", "k", "\xFF\xFE"},
};

INSTANTIATE_TEST_SUITE_P(Cases, IniRefusedWriteTest, ::testing::ValuesIn(kRefusedCases), CaseName());

TEST(IniWrite, FailedWriteReportsUnableToWrite)
{
    TempDir dir;
    // The parent of the file is a regular file, so no write can succeed, not
    // even as root.
    WriteBytes(dir.File("plain"), "x");
    const std::string path = dir.File("plain/ZAKEdit.ini");
    TIniFile ini(path);
    const TIniError err = ini.WriteInteger("Main", "Left", 1);
    ASSERT_TRUE(err);
    // The message names the path, and the value still reads as the default afterwards.
    EXPECT_EQ(*err, "Unable to write to " + path);
    EXPECT_EQ(ini.ReadInteger("Main", "Left", -1), -1);
}

TEST(IniWrite, FileThatCannotBeReadIsNotReplaced)
{
    TempDir dir;
    // A folder in place of the file: reading fails, so writing must not
    // replace it with a file that holds only the one key.
    std::filesystem::create_directory(dir.File("a.ini"));
    WriteBytes(dir.File("a.ini/inside"), "keep");
    TIniFile ini(dir.File("a.ini"));
    const TIniError err = ini.WriteString("s", "k", "v");
    ASSERT_TRUE(err);
    EXPECT_EQ(*err, "Unable to write to " + dir.File("a.ini"));
    // The folder and its content survive, and the error is the same message as for a failed write.
    EXPECT_EQ(ReadBytes(dir.File("a.ini/inside")), "keep");
}

TEST(IniDocument, ManyChangesInOneWrite)
{
    TempDir dir;
    WriteBytes(dir.File("p.qsproj"), "[Project]\r\nMainFile=\r\n[Other]\r\nx=1\r\n");
    TIniFile ini(dir.File("p.qsproj"));
    // Changes go to the document, and only Save writes them to the file.
    TIniDocument doc = ini.Load();
    for (int i = 0; i < 3; ++i)
        ASSERT_FALSE(doc.SetValue("Files", std::to_string(i), "/q" + std::to_string(i) + ".qst"));
    // DeleteKey reports whether a line was removed, so a second call gives false; the section
    // stays even with no keys left.
    EXPECT_TRUE(doc.DeleteKey("Other", "x"));
    EXPECT_FALSE(doc.DeleteKey("Other", "x"));
    EXPECT_TRUE(doc.HasSection("other"));
    ASSERT_FALSE(ini.Save(doc));
    // The new section comes after the last one, with the CRLF of the file.
    EXPECT_EQ(ReadBytes(dir.File("p.qsproj")),
              "[Project]\r\nMainFile=\r\n[Other]\r\n[Files]\r\n0=/q0.qst\r\n1=/q1.qst\r\n2=/q2.qst\r\n");
}

} // namespace
