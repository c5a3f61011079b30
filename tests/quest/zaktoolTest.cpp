// Runs the built zaktool program on fixture files and checks what it prints
// and how it exits.
#include "core/uCodePage.h"

#include "../support/RunTool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace {

// ZAK_FIXTURES_DIR is a macro, so this folder is fixed at compile time and the tests find their
// inputs and goldens from any working directory.
const fs::path kFixtures = fs::path(ZAK_FIXTURES_DIR) / "quest" / "zaktool";

using zaktest::RunResult;
using zaktest::runTool;
using zaktest::readAll;

// Compares with a golden file; on a mismatch the actual output is written
// beside it as .new for a reviewer to compare.
void expectGolden(const std::string& actual, const std::string& goldenName)
{
    // The golden name is resolved in the fixture folder, so the .new copy lands next to the golden
    // it differs from; on a match nothing is written and an older .new stays as it was.
    const fs::path golden = kFixtures / goldenName;
    const std::string expected = readAll(golden);
    EXPECT_EQ(actual, expected) << "see " << golden.string() << ".new";
    if (actual != expected)
        std::ofstream(golden.string() + ".new", std::ios::binary) << actual;
}

// The same quest stored with every line break and in both code pages.
class SampleFile : public ::testing::TestWithParam<const char*> {
protected:
    // Each parameter is a file name in the fixture folder, and all four variants share one golden,
    // so tokens and outline output must not depend on line breaks or code page.
    std::string path() const { return (kFixtures / GetParam()).string(); }
};

TEST_P(SampleFile, TokensOneOutputLinePerSourceLine)
{
    const RunResult r = runTool({"tokens", path()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    expectGolden(r.out, "sample.tokens");
}

TEST_P(SampleFile, TokenStatsCountLinesBytesAndKinds)
{
    const RunResult r = runTool({"tokens", "--stats", path()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The byte count is read from the file because the CR LF, CR and LF variants, and the two
    // encodings, differ in size; the 13 lines and every per-kind count must be equal for all four
    // variants.
    const std::string expected = "lines 13\nbytes " + std::to_string(fs::file_size(path()))
                                 + "\nkind0 1\nkind1 2\nkind2 11\nkind3 13\nkind4 14\nkind5 2\nkind6 2\nkind7 24\n";
    EXPECT_EQ(r.out, expected);
}

TEST_P(SampleFile, OutlineListsLocationsThenItems)
{
    const RunResult r = runTool({"outline", path()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    expectGolden(r.out, "sample.outline");
}

INSTANTIATE_TEST_SUITE_P(Zaktool, SampleFile,
                         ::testing::Values("crlf_cp1251.qst", "cr_cp1251.qst", "lf_utf8.qst",
                                           "crlf_utf8.qst"),
                         [](const auto& info) {
                             // Names each instance by the file stem with underscores removed, e.g.
                             // crlf_cp1251.qst gives crlfcp1251, so a failure shows which variant
                             // broke.
                             std::string n = fs::path(info.param).stem().string();
                             n.erase(std::remove(n.begin(), n.end(), '_'), n.end());
                             return n;
                         });

TEST(Zaktool, EmptyFilePrintsNothing)
{
    // The process id keeps test processes running at once from sharing the file; closing the
    // stream at once leaves a zero-byte file.
    const fs::path empty = fs::temp_directory_path() / ("zaktool_empty_" + std::to_string(::getpid()) + ".qst");
    std::ofstream(empty).close();
    // Both commands must succeed on zero bytes and print nothing, not even an empty line.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"tokens", empty.string()}, {"outline", empty.string()}}) {
        const RunResult r = runTool(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, "");
    }
    fs::remove(empty);
}

// ---- exports ----------------------------------------------------------------

class ZaktoolExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each process gets its own folder, and remove_all clears whatever an earlier run with the
        // same id left before the fixture is copied in.
        m_dir = fs::temp_directory_path() / ("zaktool_export_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        // Exports write beside their source, so the source is copied here to keep generated files
        // out of the fixture folder.
        fs::copy_file(kFixtures / "crlf_cp1251.qst", m_dir / "game.qst");
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string source() const { return (m_dir / "game.qst").string(); }

    fs::path m_dir;
};

TEST_F(ZaktoolExport, Qs1WritesBesideTheSourceAndPrintsThePath)
{
    const RunResult r = runTool({"export", "qs1", source()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const fs::path target = m_dir / "game.qs1";
    // The tool prints only the target path and one newline; the target keeps the source's folder
    // and stem with the .qs1 extension.
    EXPECT_EQ(r.out, target.string() + "\n");
    const std::string encoded = readAll(target);
    // Equal sizes show that qs1 turns each source byte into exactly one output byte, with nothing
    // added.
    ASSERT_EQ(encoded.size(), fs::file_size(source()));
    // The first encoded byte must be 287 minus the code of ':', which is 229.
    EXPECT_EQ(static_cast<unsigned char>(encoded[0]), 287 - ':');
    // The encoded bytes at offsets 6 and 7 must read as a plain CR LF, so the line break there is
    // not encoded.
    EXPECT_EQ(encoded.substr(6, 2), "\r\n");
}

TEST_F(ZaktoolExport, GromoletSeedGivesTheSameFileAndAnotherSeedAnother)
{
    // The gromolet target is game.enc.qst beside the source, and each run below overwrites it.
    const fs::path target = m_dir / "game.enc.qst";
    const RunResult a = runTool({"export", "gromolet", "--seed", "17", source()});
    ASSERT_EQ(a.exitCode, 0) << a.err;
    EXPECT_EQ(a.out, target.string() + "\n");
    const std::string first = readAll(target);
    // Output of this method starts with the plain text cls&.
    EXPECT_EQ(first.substr(0, 4), "cls&");

    // A repeated seed must reproduce the file byte for byte, another seed must change it, and a
    // run without --seed must not match seed 17.
    ASSERT_EQ(runTool({"export", "gromolet", "--seed", "17", source()}).exitCode, 0);
    EXPECT_EQ(readAll(target), first);
    ASSERT_EQ(runTool({"export", "gromolet", "--seed", "18", source()}).exitCode, 0);
    EXPECT_NE(readAll(target), first);
    ASSERT_EQ(runTool({"export", "gromolet", source()}).exitCode, 0);
    EXPECT_NE(readAll(target), first);
}

TEST_F(ZaktoolExport, UnwritableTargetExitsWithTwo)
{
    // A directory standing where the target file goes makes the write fail, which must give exit
    // code 2, no standard output and one error line naming the target.
    fs::create_directory(m_dir / "game.enc.qst");
    const RunResult r = runTool({"export", "gromolet", source()});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("game.enc.qst"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

// ---- missing files and wrong usage ----------------------------------------------

struct ArgsCase {
    const char* name;
    std::vector<std::string> args;
};

// GoogleTest calls this to print a parameter, so a failure shows the case name instead of the
// struct's raw bytes.
void PrintTo(const ArgsCase& c, std::ostream* os) { *os << c.name; }

// A path in the temp folder that the tests expect not to exist; every command must fail on it the
// same way.
const std::string kMissing = (fs::temp_directory_path() / "zaktool_no_such_file.qst").string();

class MissingFile : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(MissingFile, ExitsWithTwoAndOneLineOnStandardError)
{
    const RunResult r = runTool(GetParam().args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("zaktool_no_such_file.qst"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // A failed export must leave no .qs1 or .enc.qst target beside the missing source.
    EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "zaktool_no_such_file.qs1"));
    EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "zaktool_no_such_file.enc.qst"));
}

// In CheckSecondFile the first file is readable, so a missing file later in the list must still
// fail the whole command with exit code 2.
INSTANTIATE_TEST_SUITE_P(
    Zaktool, MissingFile,
    ::testing::Values(ArgsCase{"Tokens", {"tokens", kMissing}},
                      ArgsCase{"TokenStats", {"tokens", "--stats", kMissing}},
                      ArgsCase{"Outline", {"outline", kMissing}},
                      ArgsCase{"ExportQs1", {"export", "qs1", kMissing}},
                      ArgsCase{"ExportGromolet", {"export", "gromolet", "--seed", "1", kMissing}},
                      ArgsCase{"Check", {"check", kMissing}},
                      ArgsCase{"CheckSecondFile", {"check", (kFixtures / "lf_utf8.qst").string(), kMissing}},
                      ArgsCase{"Refs", {"refs", kMissing}},
                      ArgsCase{"Map", {"map", kMissing}},
                      ArgsCase{"MapSvg", {"map", "--format", "svg", kMissing}}),
    [](const auto& info) { return std::string(info.param.name); });

class WrongUsage : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(WrongUsage, ExitsWithOneAndShowsUsage)
{
    const RunResult r = runTool(GetParam().args);
    // Usage errors exit with 1, apart from the 2 used when a named file cannot be read, and print
    // the usage text to standard error only.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("usage: zaktool"), std::string::npos) << r.err;
}

const std::string kSample = (kFixtures / "lf_utf8.qst").string();

// Options must come before the file (StatsAfterFile), --seed takes a non-negative whole number and
// goes only with gromolet, --format needs a known name, and tokens takes exactly one file.
INSTANTIATE_TEST_SUITE_P(
    Zaktool, WrongUsage,
    ::testing::Values(ArgsCase{"NoArguments", {}},
                      ArgsCase{"UnknownCommand", {"colour", kSample}},
                      ArgsCase{"TokensWithoutFile", {"tokens"}},
                      ArgsCase{"StatsWithoutFile", {"tokens", "--stats"}},
                      ArgsCase{"TokensTwoFiles", {"tokens", kSample, kSample}},
                      ArgsCase{"StatsAfterFile", {"tokens", kSample, "--stats"}},
                      ArgsCase{"OutlineWithoutFile", {"outline"}},
                      ArgsCase{"ExportWithoutMethod", {"export", kSample}},
                      ArgsCase{"UnknownMethod", {"export", "qs2", kSample}},
                      ArgsCase{"SeedNotANumber", {"export", "gromolet", "--seed", "x1", kSample}},
                      ArgsCase{"SeedNegative", {"export", "gromolet", "--seed", "-1", kSample}},
                      ArgsCase{"SeedWithoutFile", {"export", "gromolet", "--seed", "5"}},
                      ArgsCase{"SeedForQs1", {"export", "qs1", "--seed", "5", kSample}},
                      ArgsCase{"CheckWithoutFile", {"check"}},
                      ArgsCase{"RefsWithoutFile", {"refs"}},
                      ArgsCase{"MapWithoutFile", {"map"}},
                      ArgsCase{"MapFormatWithoutFile", {"map", "--format", "svg"}},
                      ArgsCase{"MapUnknownFormat", {"map", "--format", "png", kSample}},
                      ArgsCase{"MapFormatWithoutName", {"map", "--format"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A quest of two files in a temporary folder: the main file in Windows-1251,
// the second in UTF-8.
class ZaktoolQuest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("zaktool_quest_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        // ":Начало", "goto Лес & goto nowhere", "btn room#n#, Комната", ":room1"
        std::ofstream(main(), std::ios::binary)
            << ":\xcd\xe0\xf7\xe0\xeb\xee\r\ngoto \xcb\xe5\xf1 & goto nowhere\r\n"
               "btn room#n#, \xca\xee\xec\xed\xe0\xf2\xe0\r\n:room1\r\n";
        // part.qst is written from UTF-8 literals: лес is defined twice, goto НАЧАЛО differs in
        // case from the main file's Начало, and the text after ';' on the last line is a comment.
        std::ofstream(part(), std::ios::binary) << ":лес\nif 1 then goto НАЧАЛО\n:лес\n:alone ; nobody\n";
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string main() const { return (m_dir / "main.qst").string(); }
    std::string part() const { return (m_dir / "part.qst").string(); }
    fs::path m_dir;
};

TEST_F(ZaktoolQuest, CheckListsProblemsInFileLineColumnOrderAndExitsWithOneOnAnError)
{
    const RunResult r = runTool({"check", main(), part()});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err, "");
    // Начало draws no note because НАЧАЛО reaches it, so names match regardless of case and code
    // page; room1 draws none either, next to the dynamic btn room#n#.
    EXPECT_EQ(r.out, main() + ":2:17: error: nowhere [missing-location]\n"
                     + part() + ":3:1: warning: лес [duplicate-location]\n"
                     + part() + ":4:1: note: alone [unreferenced-location]\n");
}

// Warnings and notes alone leave the exit code at 0, yet they are still printed.
TEST_F(ZaktoolQuest, CheckWithoutErrorsExitsWithZero)
{
    const std::string clean = (m_dir / "clean.qst").string();
    std::ofstream(clean, std::ios::binary) << ":start\n:start\n:alone\n";
    const RunResult r = runTool({"check", clean});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, clean + ":2:1: warning: start [duplicate-location]\n" + clean
                         + ":3:1: note: alone [unreferenced-location]\n");
}

TEST_F(ZaktoolQuest, RefsListsEveryReference)
{
    const RunResult r = runTool({"refs", main(), part()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Each reference gives the column of its target name, e.g. 2:6 because "goto " takes five
    // characters, and btn room#n# is listed with its # parts as written.
    EXPECT_EQ(r.out, main() + ":2:6: goto Лес\n" + main() + ":2:17: goto nowhere\n" + main()
                         + ":3:5: btn room#n#\n" + part() + ":2:16: goto НАЧАЛО\n");
}

TEST_F(ZaktoolQuest, MapAsDotHasTheLocationsAndTheLinksBetweenThem)
{
    // The missing target and the dynamic one are left out.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"map", main(), part()},
                                                 std::vector<std::string>{"map", "--format", "dot", main(), part()}}) {
        const RunResult r = runTool(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // Each location appears once, in definition order across the files, so the second лес adds
        // nothing, and the link back uses the defined spelling Начало, not НАЧАЛО.
        EXPECT_EQ(r.out, "digraph {\n\"Начало\";\n\"room1\";\n\"лес\";\n\"alone\";\n"
                         "\"Начало\" -> \"лес\" [style=dashed];\n\"лес\" -> \"Начало\" [style=dashed];\n}\n");
    }
}

TEST_F(ZaktoolQuest, MapAsSvgIsDrawnByGraphviz)
{
    // The svg format needs Graphviz when the test runs, and unlike the dot output the missing
    // target nowhere appears in the drawing.
    const RunResult r = runTool({"map", "--format", "svg", main(), part()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("<svg"), std::string::npos);
    EXPECT_NE(r.out.find(">Начало<"), std::string::npos);
    EXPECT_NE(r.out.find(">nowhere<"), std::string::npos); // drawn in red
    EXPECT_NE(r.out.find("</svg>"), std::string::npos);
}

TEST(Zaktool, HelpGoesToStandardOutput)
{
    // --help succeeds and prints the usage on standard output, whereas wrong usage prints it on
    // standard error with exit code 1.
    const RunResult r = runTool({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("usage: zaktool"), std::string::npos);
}

} // namespace
