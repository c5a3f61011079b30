/*
 * Checks the run-command helpers of shell/uRunQuest: how the interpreter, the options text and the
 * target become both a display line and an argument list, and how options are split shell-style.
 * It also checks which files count as runnable and which file gets run. Parameter tables drive the
 * two TEST_P suites, and each row's name reaches test names and failure output through CaseName
 * and PrintTo. The filesystem checks build real files in a TempDir with WriteBytes and then ask
 * the helpers about them.
 */
#include "shell/uRunQuest.h"

#include "../core/CoreTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// One row feeds the same three inputs to RunCommandLine and RunCommandArguments; line is the
// expected text, command the expected program and argument list.
struct CommandCase {
    const char* name;
    const char* interpreter;
    const char* options;
    const char* target;
    const char* line;
    TRunCommand command;
};

// Lets gtest print a failing row by its name rather than by its raw fields.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class RunCommandTest : public ::testing::TestWithParam<CommandCase> {};

// The line joins the trimmed interpreter, the trimmed options with one trailing blank, and the
// untouched target. The list splits the options but keeps the target as one element, even with
// blanks or shell characters. Example: options "  -d   -x\t-v  " give the line "/opt/zak/zak -d
// -x\t-v /q/a.qst" with inner blanks kept, but the arguments -d, -x, -v.
TEST_P(RunCommandTest, LineIsTheRecordAndArgumentsKeepTheTargetWhole)
{
    const CommandCase& c = GetParam();
    EXPECT_EQ(RunCommandLine(c.interpreter, c.options, c.target), c.line);
    EXPECT_EQ(RunCommandArguments(c.interpreter, c.options, c.target), c.command);
}

// In the " /q/a.qst " row the target keeps its blanks, so the line has two blanks after the
// interpreter and ends with one.
const CommandCase kCommandCases[] = {
    {"RunHasNoOptions", "/opt/zak/zak", "", "/q/a.qst", "/opt/zak/zak /q/a.qst",
     {"/opt/zak/zak", {"/q/a.qst"}}},
    {"RunDebugPutsOptionsBeforeTheFile", "/opt/zak/zak", "-d", "/q/a.qst", "/opt/zak/zak -d /q/a.qst",
     {"/opt/zak/zak", {"-d", "/q/a.qst"}}},
    {"OptionsOfBlanksOnlyAreNoOptions", "/opt/zak/zak", "  \t ", "/q/a.qst", "/opt/zak/zak /q/a.qst",
     {"/opt/zak/zak", {"/q/a.qst"}}},
    {"SeveralOptionsSplitAtRunsOfBlanks", "/opt/zak/zak", "  -d   -x\t-v  ", "/q/a.qst",
     "/opt/zak/zak -d   -x\t-v /q/a.qst", {"/opt/zak/zak", {"-d", "-x", "-v", "/q/a.qst"}}},
    {"TargetWithBlanksIsOneArgumentAndUnquotedInTheLine", "/opt/zak/zak", "-d",
     "/home/me/my quests/a b.qst", "/opt/zak/zak -d /home/me/my quests/a b.qst",
     {"/opt/zak/zak", {"-d", "/home/me/my quests/a b.qst"}}},
    {"TargetIsPassedExactlyAsHeld", "/opt/zak/zak", "", " /q/a.qst ", "/opt/zak/zak  /q/a.qst ",
     {"/opt/zak/zak", {" /q/a.qst "}}},
    {"ShellCharactersStayPlainText", "/opt/zak/zak", "-d", "/q/$(rm -rf x);a.qst",
     "/opt/zak/zak -d /q/$(rm -rf x);a.qst", {"/opt/zak/zak", {"-d", "/q/$(rm -rf x);a.qst"}}},
    {"InterpreterPathIsTrimmed", "  /opt/my zak/zak  ", "-d", "/q/a.qst",
     "/opt/my zak/zak -d /q/a.qst", {"/opt/my zak/zak", {"-d", "/q/a.qst"}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, RunCommandTest, ::testing::ValuesIn(kCommandCases), CaseName());

struct SplitCase {
    const char* name;
    const char* options;
    std::vector<std::string> words;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitRunOptionsTest : public ::testing::TestWithParam<SplitCase> {};

// Inside double quotes a backslash escapes only ", \, $ and `, so \n stays two characters, while
// single quotes keep everything literally. An unclosed quote runs to the end, and a lone trailing
// backslash is dropped. $HOME, *.qst, `x` and $(y) come back as the same text.
TEST_P(SplitRunOptionsTest, SplitsAsAShellWouldWithoutExpanding)
{
    EXPECT_EQ(SplitRunOptions(GetParam().options), GetParam().words);
}

const SplitCase kSplitCases[] = {
    {"Blanks", "  -d \t -x  ", {"-d", "-x"}},
    {"Nothing", "   ", {}},
    {"DoubleQuotesJoinAWord", "-s \"my save\"", {"-s", "my save"}},
    {"QuotesInsideAWord", "--name=\"a b\"c", {"--name=a bc"}},
    {"SingleQuotesKeepBackslashes", R"('a\ b' 'x"y')", {R"(a\ b)", "x\"y"}},
    {"BackslashKeepsABlank", R"(my\ save \\ \")", {"my save", "\\", "\""}},
    {"BackslashInDoubleQuotesEscapesOnlyFour", R"("a\"b\\c\$d\`e\nf")", {R"(a"b\c$d`e\nf)"}},
    {"EmptyQuotesAreAWord", "-n \"\" ''", {"-n", "", ""}},
    {"NothingIsExpanded", "$HOME *.qst ;rm `x` $(y)", {"$HOME", "*.qst", ";rm", "`x`", "$(y)"}},
    {"OpenQuoteRunsToTheEnd", "-s \"my save", {"-s", "my save"}},
    {"TrailingBackslashIsDropped", "-s a\\", {"-s", "a"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, SplitRunOptionsTest, ::testing::ValuesIn(kSplitCases), CaseName());

// Runnable is judged by the first bytes (a "#!" line or an ELF header) or by a .desktop name in
// any letter case, even when the content is quest text. A single "#" or an empty file is not
// runnable. A missing file counts as runnable, so a file that cannot be read is never handed over.
TEST(RunQuestModel, RunnableFilesAreKnownByTheirBytesAndLaunchersByTheirName)
{
    TempDir dir;
    WriteBytes(dir.File("script.qst"), "#!/bin/sh\n");
    WriteBytes(dir.File("program.qst"), std::string("\x7f" "ELF\x02\x01", 6));
    WriteBytes(dir.File("quest.qst"), ":start\r\nend\r\n");
    WriteBytes(dir.File("short.qst"), "#");
    WriteBytes(dir.File("empty.qst"), "");
    WriteBytes(dir.File("game.DESKTOP"), ":start\r\n");
    EXPECT_TRUE(IsRunnableFile(dir.File("script.qst")));
    EXPECT_TRUE(IsRunnableFile(dir.File("program.qst")));
    EXPECT_TRUE(IsRunnableFile(dir.File("game.DESKTOP")));
    EXPECT_TRUE(IsRunnableFile(dir.File("missing.qst"))) << "what cannot be read is not handed over";
    EXPECT_FALSE(IsRunnableFile(dir.File("quest.qst")));
    EXPECT_FALSE(IsRunnableFile(dir.File("short.qst")));
    EXPECT_FALSE(IsRunnableFile(dir.File("empty.qst")));
}

// Example: " -d " trims to "-d" and gains one blank, giving "-d "; blanks alone or nothing give
// "".
TEST(RunQuestModel, OptionsPrefixEndsWithOneBlankOnlyWhenThereAreOptions)
{
    EXPECT_EQ(RunOptionsPrefix(" -d "), "-d ");
    EXPECT_EQ(RunOptionsPrefix("   "), "");
    EXPECT_EQ(RunOptionsPrefix(""), "");
}

// The main file is trimmed before the check and returned trimmed. The active name is returned
// exactly as given, blanks included. A missing path, empty or blank text, or a folder all fall
// back to it.
TEST(RunQuestModel, ProjectMainFileWinsOnlyWhenItExists)
{
    TempDir dir;
    const std::string main = dir.File("main game.qst");
    WriteBytes(main, ":start\r\nend\r\n");
    const std::string active = dir.File("other.qst");

    EXPECT_EQ(RunTarget(main, active), main);
    EXPECT_EQ(RunTarget("  " + main + " ", active), main) << "the main file is trimmed";
    EXPECT_EQ(RunTarget(dir.File("missing.qst"), active), active);
    EXPECT_EQ(RunTarget("", active), active);
    EXPECT_EQ(RunTarget("   ", " " + active), " " + active) << "the document's name is kept as held";
    std::filesystem::create_directory(dir.File("folder.qst"));
    EXPECT_EQ(RunTarget(dir.File("folder.qst"), active), active) << "a folder is no quest file";
}

// Only regular files count; a missing path, a folder and the empty string all give false.
TEST(RunQuestModel, FileExistsOnlyForFiles)
{
    TempDir dir;
    WriteBytes(dir.File("zak"), "#!/bin/sh\n");
    EXPECT_TRUE(RunFileExists(dir.File("zak")));
    EXPECT_FALSE(RunFileExists(dir.File("none")));
    EXPECT_FALSE(RunFileExists(dir.Folder()));
    EXPECT_FALSE(RunFileExists(""));
}

} // namespace
