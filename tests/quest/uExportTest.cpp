/*
 * Tests the two quest exporters and the helpers they are built from. The QS1 export passes every
 * byte through a self-inverse byte map, line by line. The Gromolet export keeps the meaningful
 * source lines, cuts them into pieces of five characters, and gives each piece a random
 * eight-letter name. Those names are defined on a first line starting with "cls", and the file is
 * written back in the source's encoding. The ExportFolder fixture gives each file test its own
 * temporary folder, and decodeGromolet undoes an export so results can be compared with kKept.
 * SeedScrambler and UsedNames are global, so tests seed the scrambler, and clear the name list
 * where they count names.
 */
#include "quest/uGromolet.h"
#include "quest/uQS1.h"
#include "quest/uTextCase.h"

#include "core/uCodePage.h"
#include "core/uUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A fresh folder per test, removed afterwards.
class ExportFolder : public ::testing::Test {
protected:
    // The process id and test name keep concurrent runs and separate tests out of each other's
    // folders, and remove_all clears anything left by an earlier aborted run.
    void SetUp() override
    {
        m_dir = fs::temp_directory_path()
                / ("zak_export_" + std::to_string(::getpid()) + "_"
                   + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Binary mode keeps CR, LF and NUL bytes exactly. The temporary stream is destroyed at the end
    // of its statement, which flushes and closes the file before its path is handed to an
    // exporter.
    std::string write(const std::string& name, const std::string& bytes)
    {
        const fs::path p = m_dir / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    // A failed read is recorded as a non-fatal failure and returns an empty string.
    static std::string read(const std::string& path)
    {
        std::string bytes;
        EXPECT_TRUE(ReadFileBytes(path, bytes));
        return bytes;
    }
    // Only the top-level names are listed, which is enough to show that a failed export left no
    // extra file behind.
    std::set<std::string> folderEntries() const
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(m_dir))
            names.insert(e.path().filename().string());
        return names;
    }

    fs::path m_dir;
};

// ---- qs1 -------------------------------------------------------------------

struct ByteCase {
    // Byte handed to EncodeQs1Char.
    int from;
    // Code EncodeQs1Char is expected to return for that byte.
    int to;
};

class Qs1Map : public ::testing::TestWithParam<ByteCase> {};

TEST_P(Qs1Map, MapsTheByte)
{
    EXPECT_EQ(EncodeQs1Char(static_cast<std::uint8_t>(GetParam().from)), GetParam().to);
}

// Bytes 0 to 31 stay unchanged. In every other listed pair the two values add up to 287, so each
// pair maps to each other. The name generator turns each case into a test name such as Byte32.
INSTANTIATE_TEST_SUITE_P(Qs1, Qs1Map,
                         ::testing::Values(ByteCase{0, 0}, ByteCase{9, 9}, ByteCase{10, 10},
                                           ByteCase{13, 13}, ByteCase{31, 31}, ByteCase{32, 255},
                                           ByteCase{33, 254}, ByteCase{'A', 222}, ByteCase{128, 159},
                                           ByteCase{255, 32}),
                         [](const auto& info) { return "Byte" + std::to_string(info.param.from); });

TEST(Qs1, MapIsItsOwnInverseForEveryByte)
{
    std::string all;
    for (int b = 0; b < 256; ++b) {
        // Encoding twice must give the byte back for all 256 values.
        EXPECT_EQ(EncodeQs1Char(EncodeQs1Char(static_cast<std::uint8_t>(b))), b);
        all.push_back(static_cast<char>(b));
    }
    const std::string once = EncodeQs1Line(all);
    // Checks that the map is not the identity, so the round trip below proves something.
    EXPECT_NE(once, all);
    EXPECT_EQ(EncodeQs1Line(once), all);
    EXPECT_EQ(EncodeQs1Line(""), "");
}

struct NameCase {
    const char* name;
    std::string source;
    std::string qs1;
    std::string gromolet;
};

// Makes gtest print only the case name in failure messages, not every field.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class TargetNames : public ::testing::TestWithParam<NameCase> {};

// The cases show that a dot inside a folder name is never taken as an extension, and that a file
// without an extension simply gets the new one appended.
TEST_P(TargetNames, ReplaceOnlyTheLastExtensionOfTheFileName)
{
    EXPECT_EQ(Qs1TargetName(GetParam().source), GetParam().qs1);
    EXPECT_EQ(GromoletTargetName(GetParam().source), GetParam().gromolet);
}

INSTANTIATE_TEST_SUITE_P(
    Export, TargetNames,
    ::testing::Values(NameCase{"Plain", "game.qst", "game.qs1", "game.enc.qst"},
                      NameCase{"TwoDots", "a.b.qst", "a.b.qs1", "a.b.enc.qst"},
                      NameCase{"NoExtension", "game", "game.qs1", "game.enc.qst"},
                      NameCase{"DotInFolder", "/q/my.quests/game", "/q/my.quests/game.qs1",
                               "/q/my.quests/game.enc.qst"},
                      NameCase{"DotInFolderAndFile", "/q/v1.2/game.txt", "/q/v1.2/game.qs1",
                               "/q/v1.2/game.enc.qst"},
                      NameCase{"CyrillicName", "/q/игра.qst", "/q/игра.qs1", "/q/игра.enc.qst"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExportFolder, Qs1MapsBytesLineByLineWithCrLfAndStopsAtNul)
{
    // Windows-1251 bytes, all three line breaks, no final break, text behind a NUL.
    const std::string src = write("game.qst", std::string(":start\r\npln \xCF\xF0\xE8\r\n\nend\rx\0ignored\r\n", 36));
    const TExportResult r = ExportQs1(src);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.targetPath, (m_dir / "game.qs1").string());
    const std::string out = read(r.targetPath);
    // CR LF, a lone LF and a lone CR each end a line, and the empty line between LF and the next
    // text is kept. The last line "x" gets a CR LF although the source has none, and nothing after
    // the NUL appears.
    const std::vector<std::string> lines = {":start", "pln \xCF\xF0\xE8", "", "end", "x"};
    std::string expected;
    for (const auto& l : lines)
        expected += EncodeQs1Line(l) + "\r\n";
    EXPECT_EQ(out, expected);
    EXPECT_EQ(out.substr(0, 2), "\xE5\xAC"); // ':' 58 -> 229, 's' 115 -> 172
    // Offset 11 is the ":start" line (6 bytes plus CR LF, so 8) plus the three bytes of "pln",
    // which lands on the blank, and 32 maps to 255.
    EXPECT_EQ(static_cast<unsigned char>(out[8 + 3]), 255); // the blank after "pln"

    // Encoding the result again gives the source lines back, each ended by CR LF.
    const TExportResult again = ExportQs1(r.targetPath);
    ASSERT_TRUE(again.ok);
    std::string back;
    for (const auto& l : lines)
        back += l + "\r\n";
    EXPECT_EQ(read(again.targetPath), back);
}

TEST_F(ExportFolder, Qs1ReplacesAnExistingTarget)
{
    // This existing file is the target for the source "old", and it is longer than the new output.
    write("old.qs1", "previous content that is longer than the new one");
    const TExportResult r = ExportQs1(write("old", "a"));
    ASSERT_TRUE(r.ok);
    // The byte for 'a' (97) becomes 190, which is 0xBE. The output is exactly three bytes, which
    // shows the old, longer content was not left behind after them.
    EXPECT_EQ(read(r.targetPath), "\xBE\r\n");
}

TEST_F(ExportFolder, EmptySourceGivesEmptyQs1)
{
    const TExportResult r = ExportQs1(write("empty.qst", ""));
    ASSERT_TRUE(r.ok);
    // Zero lines give zero bytes, with no CR LF added.
    EXPECT_EQ(read(r.targetPath), "");
}

// ---- splitting -------------------------------------------------------------

struct ExplodeCase {
    const char* name;
    std::string text;
    // Expected pieces, in order.
    TExplodeResult pieces;
};

void PrintTo(const ExplodeCase& c, std::ostream* os) { *os << c.name; }

class ExplodeByCharTest : public ::testing::TestWithParam<ExplodeCase> {};

// For n separators there are n + 1 pieces, and empty pieces are kept. Empty text still gives one
// empty piece.
TEST_P(ExplodeByCharTest, Pieces) { EXPECT_EQ(ExplodeByChar('&', GetParam().text), GetParam().pieces); }

INSTANTIATE_TEST_SUITE_P(Gromolet, ExplodeByCharTest,
                         ::testing::Values(ExplodeCase{"EmptyPieceBetween", "a&&b", {"a", "", "b"}},
                                           ExplodeCase{"EmptyText", "", {""}},
                                           ExplodeCase{"OnlySeparator", "&", {"", ""}},
                                           ExplodeCase{"NoSeparator", "pln Hi", {"pln Hi"}},
                                           ExplodeCase{"TrailingSeparator", "a&", {"a", ""}}),
                         [](const auto& info) { return std::string(info.param.name); });

class ExplodeByLengthTest : public ::testing::TestWithParam<ExplodeCase> {};

// The length is counted in UTF-8 characters, not bytes. "приветмир" is 18 bytes but 9 characters,
// so it splits into 5 + 4 characters, and a three-byte '€' counts as one.
TEST_P(ExplodeByLengthTest, PiecesOfFive) { EXPECT_EQ(ExplodeByLength(5, GetParam().text), GetParam().pieces); }

INSTANTIATE_TEST_SUITE_P(
    Gromolet, ExplodeByLengthTest,
    ::testing::Values(ExplodeCase{"ElevenCharacters", "abcdefghijk", {"abcde", "fghij", "k"}},
                      ExplodeCase{"ExactlyFive", "abcde", {"abcde"}},
                      ExplodeCase{"Six", "abcdef", {"abcde", "f"}},
                      ExplodeCase{"Ten", "abcdefghij", {"abcde", "fghij"}},
                      ExplodeCase{"EmptyText", "", {""}},
                      ExplodeCase{"CyrillicIsCutBetweenCharacters", "приветмир", {"приве", "тмир"}},
                      ExplodeCase{"MixedWidths", "a€бcdЁf", {"a€бcd", "Ёf"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Gromolet, ExplodeByLengthOtherSizes)
{
    EXPECT_EQ(ExplodeByLength(1, "абв"), (TExplodeResult{"а", "б", "в"}));
    // A size of 0 gives the whole text back as one piece instead of looping.
    EXPECT_EQ(ExplodeByLength(0, "abc"), (TExplodeResult{"abc"}));
}

// ---- names -----------------------------------------------------------------

TEST(Gromolet, AlphabetHas116DistinctLatinAndCyrillicLetters)
{
    const auto& letters = ScrambleAlphabet();
    // 26 + 26 Latin letters and 32 + 32 Cyrillic letters (no Ё/ё) make 116.
    ASSERT_EQ(letters.size(), 116u);
    const std::set<std::string_view> distinct(letters.begin(), letters.end());
    EXPECT_EQ(distinct.size(), 116u);
    std::set<std::string_view> wanted;
    const std::string expected = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                 "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя";
    for (size_t i = 0; i < expected.size();) {
        // The ASCII letters take one byte and these Cyrillic letters take two in UTF-8, so the
        // lead byte alone decides how long each letter is.
        const size_t n = static_cast<unsigned char>(expected[i]) < 0x80 ? 1 : 2;
        wanted.insert(std::string_view(expected).substr(i, n));
        i += n;
    }
    EXPECT_EQ(distinct, wanted);
}

TEST(Gromolet, RandomInRangeCoversTheWholeRangeInclusive)
{
    SeedScrambler(7);
    std::set<int> seen;
    // With 2000 draws over five values, seed 7 is expected to hit every value at least once, both
    // ends included.
    for (int i = 0; i < 2000; ++i) {
        const int v = RandomInRange(1, 5);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 5);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 5u);
    // A range with equal bounds must return that bound.
    EXPECT_EQ(RandomInRange(4, 4), 4);
}

TEST(Gromolet, NamesAreEightAlphabetLettersAndUniqueWithinOneExport)
{
    SeedScrambler(1);
    // Cleared so that UsedNames.Count at the end counts only this test's 20000 names.
    UsedNames.Clear();
    const auto& letters = ScrambleAlphabet();
    const std::set<std::string_view> alphabet(letters.begin(), letters.end());
    std::set<std::string> names;
    for (int i = 0; i < 20000; ++i) {
        const std::string name = NewScrambleName();
        ASSERT_EQ(Utf8Length(name), 8) << name;
        for (int k = 0; k < 8; ++k) {
            // Utf8Offset gives the byte offset of character k, so [b, e) is exactly one letter
            // even when it takes two bytes.
            const size_t b = Utf8Offset(name, k), e = Utf8Offset(name, k + 1);
            ASSERT_TRUE(alphabet.count(std::string_view(name).substr(b, e - b))) << name;
        }
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 20000u);
    EXPECT_EQ(UsedNames.Count(), 20000u);
}

TEST(Gromolet, SeedFixesTheNames)
{
    // Seeding and clearing both happen before each draw, so the two names depend only on the seed.
    auto draw = [](std::uint32_t seed) {
        SeedScrambler(seed);
        UsedNames.Clear();
        return NewScrambleName() + NewScrambleName();
    };
    EXPECT_EQ(draw(42), draw(42));
    EXPECT_NE(draw(42), draw(43));
}

// ---- the Gromolet output ---------------------------------------------------

// Reads line 1's definitions and replaces every reference in the later lines
// by its text: what the quest does when it runs.
struct Decoded {
    // Source lines recovered from the output lines after the first, with every reference replaced
    // by its text.
    std::vector<std::string> lines;
    // Each definition as it appears in the file, with its leading '&'.
    std::vector<std::string> definitions; // in file order
    // Text defined for each eight-letter name.
    std::map<std::string, std::string> values;
};

Decoded decodeGromolet(const std::vector<std::string>& out)
{
    Decoded d;
    EXPECT_FALSE(out.empty());
    if (out.empty())
        return d;
    const std::string& first = out.front();
    EXPECT_EQ(first.substr(0, 3), "cls");
    if (first.size() > 3) {
        const TExplodeResult chunks = ExplodeByChar('&', std::string_view(first).substr(3));
        EXPECT_EQ(chunks.front(), "");
        for (size_t i = 1; i < chunks.size(); ++i) {
            const std::string& c = chunks[i];
            // Names are eight characters that may be one or two bytes each, so their byte end has
            // to be looked up.
            const size_t nameEnd = Utf8Offset(c, 8);
            EXPECT_EQ(c.substr(nameEnd, 2), "=\"") << c;
            EXPECT_EQ(c.back(), '"') << c;
            const std::string name = c.substr(0, nameEnd);
            EXPECT_EQ(d.values.count(name), 0u) << "name defined twice: " << name;
            // Drops the `="` after the name and the closing quote. For `ABCDEFGH="pln H"` (16
            // bytes) the value starts at 10 and has length 16 − 8 − 3 = 5, which is "pln H".
            d.values[name] = c.substr(nameEnd + 2, c.size() - nameEnd - 3);
            d.definitions.push_back("&" + c);
        }
    }
    for (size_t i = 1; i < out.size(); ++i) {
        const std::string& line = out[i];
        // rfind with position 0 is only a prefix test for "#%".
        if (line.rfind("#%", 0) != 0) {
            d.lines.push_back(line); // a label or "end", written as it stands
            continue;
        }
        std::string text;
        for (size_t p = 0; p < line.size();) {
            if (line[p] == '&') {
                text += '&';
                ++p;
                continue;
            }
            EXPECT_EQ(line.substr(p, 2), "#%") << line;
            const size_t nameEnd = p + 2 + Utf8Offset(std::string_view(line).substr(p + 2), 8);
            const std::string name = line.substr(p + 2, nameEnd - p - 2);
            EXPECT_EQ(line[nameEnd], '$') << line;
            EXPECT_EQ(d.values.count(name), 1u) << "undefined name " << name;
            text += d.values[name];
            // Moves past the '$' that closes the reference.
            p = nameEnd + 1;
        }
        d.lines.push_back(text);
    }
    return d;
}

// The views point into `lines`, which must outlive the result passed to GromoletLines.
std::vector<std::string_view> views(const std::vector<std::string>& lines)
{
    return {lines.begin(), lines.end()};
}

const std::vector<std::string> kSource = {
    "",
    "   ",
    "; a comment",
    "\t ; an indented comment",
    ":start ;comment",
    "  :second",
    "pln Hello, world&btn shop,Go",
    "end",
    "End",
    "END",
    "end ;comment",
    "pln \"a;b\" and more",
    "pln \"quoted\"",
    "a&&b",
    "abcde",
    "abcdef",
    "pln Привет, мир! Ёжик & inv+ лампа",
    ":конец",
};

// These expected lines show the rules. Blank and comment-only lines are dropped, leading blanks
// are trimmed, and text from ';' on is cut even inside quotes. Blanks before the ';' stay, as in
// ":start " and "end ".
const std::vector<std::string> kKept = {
    ":start ",
    ":second",
    "pln Hello, world&btn shop,Go",
    "end",
    "End",
    "END",
    "end ",
    "pln \"a",
    "pln \"quoted\"",
    "a&&b",
    "abcde",
    "abcdef",
    "pln Привет, мир! Ёжик & inv+ лампа",
    ":конец",
};

TEST(Gromolet, OutputDecodesToTheKeptSourceLines)
{
    SeedScrambler(5);
    const std::vector<std::string> out = GromoletLines(views(kSource));
    // One output line per kept line, plus the "cls" line.
    ASSERT_EQ(out.size(), kKept.size() + 1);
    const Decoded d = decodeGromolet(out);
    EXPECT_EQ(d.lines, kKept);
    // Labels and the exact line "end" stay plain; everything else is hidden.
    EXPECT_EQ(out[1], ":start ");
    EXPECT_EQ(out[2], ":second");
    EXPECT_EQ(out[4], "end");
    EXPECT_EQ(out[14], ":конец");
    for (size_t i : {3u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u})
        EXPECT_EQ(out[i].rfind("#%", 0), 0u) << out[i];
    // One definition per name given out, and no name twice.
    EXPECT_EQ(d.definitions.size(), UsedNames.Count());
}

TEST(Gromolet, ReferencesFollowTheFiveCharacterPieces)
{
    SeedScrambler(9);
    const std::vector<std::string> out = GromoletLines({"pln Hello, world&btn shop,Go", "abcde",
                                                        "abcdef", "a&&b"});
    ASSERT_EQ(out.size(), 5u);
    const auto& names = UsedNames.Items();
    // "pln Hello, world" has 16 characters and gives 4 pieces, and "btn shop,Go" gives 3, making
    // 7. "abcde" gives 1, "abcdef" gives 2, and "a&&b" gives 3 pieces, including an empty one.
    ASSERT_EQ(names.size(), 7u + 1u + 2u + 3u);
    auto ref = [&](size_t i) { return "#%" + names[i] + "$"; };
    EXPECT_EQ(out[1], ref(0) + ref(1) + ref(2) + ref(3) + "&" + ref(4) + ref(5) + ref(6));
    EXPECT_EQ(out[2], ref(7));
    EXPECT_EQ(out[3], ref(8) + ref(9));
    EXPECT_EQ(out[4], ref(10) + "&" + ref(11) + "&" + ref(12));
    const Decoded d = decodeGromolet(out);
    // Names are drawn in piece order. The repeated "abcde" gets a new name the second time, and
    // the empty piece between "&&" still gets a name.
    const std::vector<std::string> pieces = {"pln H", "ello,", " worl", "d", "btn s", "hop,G", "o",
                                             "abcde", "abcde", "f", "a", "", "b"};
    for (size_t i = 0; i < pieces.size(); ++i)
        EXPECT_EQ(d.values.at(names[i]), pieces[i]) << i;
}

TEST(Gromolet, DefinitionsAreSortedIgnoringLatinAndCyrillicCase)
{
    SeedScrambler(3);
    std::vector<std::string> src(200, "pln some text & more");
    const Decoded d = decodeGromolet(GromoletLines(views(src)));
    // Each source line gives 4 pieces ("pln some text " as 14 characters gives 3, " more" gives
    // 1), so 200 lines give 800 definitions.
    ASSERT_GT(d.definitions.size(), 500u);
    for (size_t i = 1; i < d.definitions.size(); ++i)
        EXPECT_LE(FoldLetterCase(d.definitions[i - 1]), FoldLetterCase(d.definitions[i])) << i;
    // The random names scatter the definitions: file order is not draw order.
    std::vector<std::string> drawOrder;
    for (const auto& n : UsedNames.Items())
        drawOrder.push_back(n);
    std::vector<std::string> fileOrder;
    for (const auto& def : d.definitions)
        fileOrder.push_back(def.substr(1, Utf8Offset(def.substr(1), 8)));
    EXPECT_NE(fileOrder, drawOrder);
}

TEST(Gromolet, NoKeptLinesGivesOnlyCls)
{
    // With no kept line the first line has no definitions, which the decoder's size check on "cls"
    // allows for.
    EXPECT_EQ(GromoletLines({"", " ; x", ";y"}), (std::vector<std::string>{"cls"}));
    EXPECT_EQ(GromoletLines({}), (std::vector<std::string>{"cls"}));
}

TEST(Gromolet, TwoExportsDiffer)
{
    SeedScrambler(100);
    const auto a = GromoletLines(views(kSource));
    SeedScrambler(101);
    const auto b = GromoletLines(views(kSource));
    EXPECT_NE(a[0], b[0]);
    EXPECT_NE(a[3], b[3]);
    EXPECT_EQ(decodeGromolet(a).lines, decodeGromolet(b).lines);
}

// Every line gets a CR LF, including the last.
std::string joinCrLf(const std::vector<std::string>& lines)
{
    std::string s;
    for (const auto& l : lines)
        s += l + "\r\n";
    return s;
}

std::vector<std::string> splitOutput(const std::string& bytes)
{
    EXPECT_TRUE(bytes.size() >= 2 && bytes.substr(bytes.size() - 2) == "\r\n");
    // Every line ends with CR LF; no lone CR or LF inside.
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t p = bytes.find("\r\n", start);
        if (p == std::string::npos)
            break;
        lines.push_back(bytes.substr(start, p - start));
        start = p + 2;
    }
    // Reaching the end exactly means no bytes follow the last CR LF.
    EXPECT_EQ(start, bytes.size());
    for (const auto& l : lines)
        EXPECT_EQ(l.find_first_of("\r\n"), std::string::npos);
    return lines;
}

TEST_F(ExportFolder, GromoletWindows1251SourceGivesWindows1251Output)
{
    std::string cp;
    ASSERT_TRUE(Utf8ToCp1251(joinCrLf(kSource), cp));
    // The bytes after the NUL form a label line that must not appear in the output.
    cp += std::string("\0:after nul\r\n", 13);
    const std::string src = write("квест.qst", cp);
    SeedScrambler(11);
    const TExportResult r = ExportGromolet(src);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.targetPath, (m_dir / "квест.enc.qst").string());
    const std::string bytes = read(r.targetPath);
    // Cyrillic text written in Windows-1251 is not valid UTF-8, so this shows the output was not
    // written in UTF-8.
    EXPECT_FALSE(IsValidUtf8(bytes)); // Cyrillic names and text are single bytes
    std::vector<std::string> lines;
    for (const auto& l : splitOutput(bytes))
        lines.push_back(Cp1251ToUtf8(l));
    EXPECT_EQ(decodeGromolet(lines).lines, kKept);
    // The names in the file are eight single-byte letters.
    const std::string first = splitOutput(bytes).front();
    const size_t eq = first.find("=\"");
    ASSERT_NE(eq, std::string::npos);
    // "cls", '&' and eight one-byte letters put `="` at byte 12. Two-byte letters would move it
    // further.
    EXPECT_EQ(eq, 3u + 1u + 8u);
}

TEST_F(ExportFolder, GromoletUtf8SourceGivesUtf8OutputWithItsBom)
{
    // The leading BOM is what marks this source as UTF-8.
    const std::string src = write("game.qst", "\xEF\xBB\xBF" + joinCrLf(kSource));
    const TExportResult r = ExportGromolet(src);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.targetPath, (m_dir / "game.enc.qst").string());
    std::string bytes = read(r.targetPath);
    ASSERT_TRUE(HasUtf8Bom(bytes));
    bytes.erase(0, 3);
    EXPECT_TRUE(IsValidUtf8(bytes));
    EXPECT_EQ(decodeGromolet(splitOutput(bytes)).lines, kKept);
}

TEST_F(ExportFolder, GromoletReadsEveryLineBreakStyle)
{
    // The three line-break styles are mixed, and the last line has no break. The source has no
    // extension, so ".enc.qst" is appended.
    const std::string src = write("breaks", ":a\rpln x\npln y\r\nend");
    const TExportResult r = ExportGromolet(src);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.targetPath, (m_dir / "breaks.enc.qst").string());
    EXPECT_EQ(decodeGromolet(splitOutput(read(r.targetPath))).lines,
              (std::vector<std::string>{":a", "pln x", "pln y", "end"}));
}

TEST_F(ExportFolder, GromoletOfAnEmptySourceIsOneClsLine)
{
    // Only a blank line and a comment, so nothing is kept.
    const TExportResult r = ExportGromolet(write("empty.qst", "\r\n; nothing\r\n"));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(read(r.targetPath), "cls\r\n");
}

// ---- failures --------------------------------------------------------------

using Exporter = TExportResult (*)(const std::string&);

struct FailureCase {
    const char* name;
    Exporter exporter;
    // File name the exporter derives from game.qst.
    const char* targetName;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ExportFailure : public ExportFolder, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ExportFailure, MissingSourceFailsAndWritesNothing)
{
    const TExportResult r = GetParam().exporter((m_dir / "game.qst").string());
    EXPECT_FALSE(r.ok);
    // The error message must name the missing source file.
    EXPECT_NE(r.error.find("game.qst"), std::string::npos) << r.error;
    EXPECT_TRUE(folderEntries().empty());
}

TEST_P(ExportFailure, SourceThatIsAFolderFails)
{
    fs::create_directory(m_dir / "game.qst");
    const TExportResult r = GetParam().exporter((m_dir / "game.qst").string());
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    // The folder given as the source is the only entry and must remain.
    EXPECT_EQ(folderEntries(), (std::set<std::string>{"game.qst"}));
}

// A folder where the target should go cannot be replaced, not even by root.
TEST_P(ExportFailure, UnwritableTargetFailsAndLeavesNoPartialFile)
{
    // The source itself is valid, so only the target can make the export fail.
    const std::string src = write("game.qst", ":start\r\npln Hi\r\nend\r\n");
    fs::create_directory(m_dir / GetParam().targetName);
    // The file inside keeps the folder from being removed as an empty folder and shows whether its
    // content is touched.
    std::ofstream(m_dir / GetParam().targetName / "keep.txt") << "mine";
    const TExportResult r = GetParam().exporter(src);
    EXPECT_FALSE(r.ok);
    // The target path is reported even though the export fails.
    EXPECT_EQ(r.targetPath, (m_dir / GetParam().targetName).string());
    EXPECT_NE(r.error.find(GetParam().targetName), std::string::npos) << r.error;
    // Exactly these two entries means no temporary or partial file was left next to them.
    EXPECT_EQ(folderEntries(), (std::set<std::string>{"game.qst", GetParam().targetName}));
    EXPECT_EQ(read((m_dir / GetParam().targetName / "keep.txt").string()), "mine");
}

INSTANTIATE_TEST_SUITE_P(Export, ExportFailure,
                         ::testing::Values(FailureCase{"Qs1", &ExportQs1, "game.qs1"},
                                           FailureCase{"Gromolet", &ExportGromolet, "game.enc.qst"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
