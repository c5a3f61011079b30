// Runs "zaktool play" on fixture quests: the transcript, the walkthrough
// check, random walks and the exit statuses.
#include "../support/RunTool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using zaktest::readAll;
using zaktest::RunResult;
using zaktest::runTool;

namespace {

// The fixtures live under the build-defined ZAK_FIXTURES_DIR. cave.walk is the saved transcript
// that the walkthrough tests compare against byte for byte.
const fs::path kFixtures = fs::path(ZAK_FIXTURES_DIR) / "player";
const std::string kCave = (kFixtures / "_cave.qst").string();
const std::string kWalk = (kFixtures / "cave.walk").string();
// A fixed seed and a fixed clock give every run of the cave quest the same output, so its
// transcript can match the saved walkthrough.
const std::vector<std::string> kCaveOptions = {"--seed", "5", "--clock", "2026-12-17T01:02:03Z"};

// Takes the list by value and appends the fixed seed and clock after it, so the command and its
// own arguments come first.
std::vector<std::string> withOptions(std::vector<std::string> args)
{
    args.insert(args.end(), kCaveOptions.begin(), kCaveOptions.end());
    return args;
}

// A folder of its own for files a test writes.
struct TTempFolder {
    // The path depends only on the process id, so it is the same for each TTempFolder in one test
    // run. The destructor removes the whole tree along with every written file.
    fs::path Path = fs::temp_directory_path() / ("zakplay_" + std::to_string(::getpid()));
    TTempFolder() { fs::create_directories(Path); }
    ~TTempFolder() { fs::remove_all(Path); }
    std::string Write(const std::string& name, const std::string& text) const
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path reaches the tool. Binary mode keeps each "\n" as written.
        std::ofstream(Path / name, std::ios::binary) << text;
        return (Path / name).string();
    }
};

TEST(ZaktoolPlay, TranscriptOfAWalkthrough)
{
    // This is the same choice list as choices.txt in ChoicesFromAFileAndAProject, and both runs
    // must reproduce cave.walk exactly.
    const RunResult r = runTool(withOptions({"play", kCave, "--choices", "2,l2,1,u1,2,2,1,1,=Open sesame"}));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, readAll(kWalk));
}

TEST(ZaktoolPlay, VariablesSortedByName)
{
    // The three lines must come in name order: gold, last_btn_caption, previous_loc.
    const RunResult r = runTool(withOptions({"play", kCave, "--choices", "2", "--vars"}));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("var gold = 5\nvar last_btn_caption = \"Dig\"\nvar previous_loc = \"start\"\n"),
              std::string::npos)
        << r.out;
}

TEST(ZaktoolPlay, CheckAgreesWithTheSavedWalkthrough)
{
    // With --check the walkthrough comes before the quest. Exit 0 means the fresh run matched it.
    const RunResult r = runTool(withOptions({"play", "--check", kWalk, kCave}));
    EXPECT_EQ(r.exitCode, 0) << r.out;
}

TEST(ZaktoolPlay, CheckNamesTheFirstDifference)
{
    TTempFolder tmp;
    std::string walk = readAll(kWalk);
    const size_t at = walk.find("| Darkness. You have 5 gold.");
    ASSERT_NE(at, std::string::npos);
    // 28 is the length of "| Darkness. You have 5 gold.", so only the gold count changes in the
    // copy.
    walk.replace(at, 28, "| Darkness. You have 6 gold.");
    const RunResult r = runTool(withOptions({"play", "--check", tmp.Write("changed.walk", walk), kCave}));
    EXPECT_EQ(r.exitCode, 1);
    // The report names the stop where the run first differs. It shows the saved line as expected
    // and the fresh line as actual.
    EXPECT_NE(r.out.find("stop 4"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("expected: | Darkness. You have 6 gold."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("actual:   | Darkness. You have 5 gold."), std::string::npos) << r.out;
}

TEST(ZaktoolPlay, EndsAndExitStatuses)
{
    TTempFolder tmp;
    // ":a" followed by "goto a" loops without a stop, so only the step limit ends the run.
    const std::string runaway = tmp.Write("runaway.qst", ":start\n:a\ngoto a\n");
    const std::string dead = tmp.Write("dead.qst", ":start\npln The end.\n");
    // Each case holds arguments, an exit status and text the output must contain. An empty
    // Contains checks only the status, because find("") returns 0. The expected statuses are 0 for
    // normal ends, 1 for a bad choice or bad options, and 2 for the engine error and the absent
    // quest.
    struct TCase {
        std::vector<std::string> Args;
        int Exit;
        std::string Contains;
    } cases[] = {
        {{"play", kCave, "--choices", "9"}, 1, "> 9\n=== end: bad-choice\n=== choices:\n"},
        {{"play", kCave}, 0, "=== end: no-more-choices\n"},
        {{"play", runaway, "--max-steps", "1000"}, 2, "=== stop 1: stall; screen: new\n=== end: engine-error\n"},
        {{"play", dead}, 0, "| The end.\n=== end: dead-end\n"},
        {{"play", kCave, "--choices", "1", "--auto", "3"}, 1, ""},
        {{"play", kCave, "--clock", "yesterday"}, 1, ""},
        {{"play", kCave, "--bogus"}, 1, ""},
        {{"play", (tmp.Path / "absent.qst").string()}, 2, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Args.back());
        const RunResult r = runTool(c.Args);
        EXPECT_EQ(r.exitCode, c.Exit) << r.out << r.err;
        EXPECT_NE(r.out.find(c.Contains), std::string::npos) << r.out;
    }
}

TEST(ZaktoolPlay, RuntimeWarningsOnStandardError)
{
    TTempFolder tmp;
    const std::string runaway = tmp.Write("runaway.qst", ":start\nfrobnicate\n:a\ngoto a\n");
    const RunResult r = runTool({"play", runaway, "--max-steps", "1000"});
    EXPECT_EQ(r.err, runaway + ":2:1: warning: unknown statement: frobnicate\n" + runaway
                         + ":4:1: error: over 1000 statements without a stop\n");
    EXPECT_EQ(r.out.find("frobnicate"), std::string::npos) << "warnings never go into the transcript";
}

TEST(ZaktoolPlay, AutoWalkReplaysFromItsChoices)
{
    // Two runs of the same 12-step auto walk must print the same transcript.
    const RunResult first = runTool(withOptions({"play", kCave, "--auto", "12"}));
    ASSERT_EQ(first.exitCode, 0);
    EXPECT_EQ(runTool(withOptions({"play", kCave, "--auto", "12"})).out, first.out);
    // 13 is the length of "=== choices: ". pop_back drops the closing newline, which leaves a list
    // that --choices can replay.
    const size_t at = first.out.rfind("=== choices: ");
    ASSERT_NE(at, std::string::npos);
    std::string list = first.out.substr(at + 13);
    list.pop_back();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(runTool(withOptions({"play", kCave, "--choices", list})).out, first.out);
}

TEST(ZaktoolPlay, ChoicesFromAFileAndAProject)
{
    TTempFolder tmp;
    const std::string choices = tmp.Write("choices.txt", "2\nl2\n1\nu1\n2\n2\n1\n1\n=Open sesame\n");
    // The project names the cave quest as its main file, so playing the project must give
    // cave.walk.
    const std::string project = tmp.Write("cave.qsproj", "[Project]\nMainFile=" + kCave + "\n[Files]\n0=" + kCave + "\n");
    const RunResult r = runTool(withOptions({"play", project, "--choices-file", choices}));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, readAll(kWalk));
}

TEST(ZaktoolPlay, RandomWalksReportWhatTheyNeverReached)
{
    TTempFolder tmp;
    const std::string quest = tmp.Write("_q.qst", ":start\npln Hi\nbtn start, Stay\nbtn nowhere, Broken\nend\n"
                                                  ":hidden\npln never\nend\n");
    const RunResult r = runTool({"play", "--random", "5", "--steps", "4", quest});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("=== locations never reached: 1\n" + quest + ":6:1: hidden\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("=== statements never run: 2\n" + quest + ":7:1: pln never\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(quest + ":4:1: warning: no such location: nowhere\n"), std::string::npos) << r.out;

    const std::string runaway = tmp.Write("runaway.qst", ":start\n:a\ngoto a\n");
    // Without --max-steps the limit is 1000000 statements. In random mode the runaway loop gives
    // exit status 1.
    const RunResult bad = runTool({"play", "--random", "2", runaway});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.out.find(runaway + ":3:1: error: over 1000000 statements without a stop"), std::string::npos)
        << bad.out;
}

} // namespace

namespace {

// The editor's own reading (check, refs) and the player agree on includes
// and links.
TEST(ZaktoolCheck, IncludesAndLinksJoinTheQuest)
{
    // Empty output means the location defined in the included file counts as present.
    const RunResult check = runTool({"check", kCave});
    EXPECT_EQ(check.exitCode, 0) << check.out;
    EXPECT_EQ(check.out, "") << "the treasure room of the included file is no missing location";

    const RunResult refs = runTool({"refs", kCave});
    const std::string extra = (kFixtures / "parts" / "extra.qst").lexically_normal().string();
    EXPECT_NE(refs.out.find(kCave + ":6:25: btn cave\n"), std::string::npos) << refs.out;
    EXPECT_NE(refs.out.find(extra + ":7:5: btn start\n"), std::string::npos) << refs.out;

    TTempFolder tmp;
    // The path starts at column 12 because two spaces and "%include " take eleven characters. The
    // backslash comes back as a forward slash, and "; gone" is not part of the path.
    const std::string quest = tmp.Write("_q.qst", ":start\n  %include nowhere\\x.qst ; gone\ngoto start\n");
    const RunResult missing = runTool({"check", quest});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, quest + ":2:12: error: nowhere/x.qst [missing-include]\n");
}

} // namespace
