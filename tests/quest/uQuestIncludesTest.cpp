// The files named by %include lines: what counts as one, where its path ends,
// where a relative path is taken from, and what block comments hide.
#include "quest/uQuestIncludes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One parameterized case: a quest text given to QuestIncludes and the paths it must return, in the
// order they first appear.
struct IncludeCase {
    const char* name;
    const char* text;
    std::vector<std::string> paths; // from the folder "/q"
};

// gtest prints a failing case through this overload, by its name rather than as a dump of the
// struct's bytes.
void PrintTo(const IncludeCase& c, std::ostream* os) { *os << c.name; }

class QuestIncludesTest : public testing::TestWithParam<IncludeCase> {};

TEST_P(QuestIncludesTest, NamesTheIncludedFiles)
{
    EXPECT_EQ(QuestIncludes(GetParam().text, "/q"), GetParam().paths);
}

// Each case checks one rule. In "CommentAndBlanksCut" the path runs up to the ";" with the blanks
// around it trimmed, while the blank inside "my part.qst" stays. "NotAnInclude" shows the keyword
// must start the line, be followed by a blank and leave a non-empty path.
const IncludeCase kCases[] = {
    {"Plain", ":start\r\n%include parts/shop.qst\r\nend\r\n", {"/q/parts/shop.qst"}},
    {"AnyCaseAndLeadingBlanks", "  \t%INCLUDE a.qst\n%Include b.qst", {"/q/a.qst", "/q/b.qst"}},
    {"CommentAndBlanksCut", "%include  my part.qst  ; the shop\r\n", {"/q/my part.qst"}},
    {"BackslashIsASlash", "%include parts\\shop.qst\r", {"/q/parts/shop.qst"}},
    {"AbsoluteStays", "%include /elsewhere/x.qst\n", {"/elsewhere/x.qst"}},
    {"EachOnce", "%include a.qst\n%include a.qst\n", {"/q/a.qst"}},
    {"NotAnInclude", "pln %include a.qst\n%includes b\n%include\n%include   \n%include;x\n", {}},
    {"LoneCrEndsALine", "pln x\r%include a.qst\r%include b.qst", {"/q/a.qst", "/q/b.qst"}},
    {"InsideABlockComment", "/* old:\n%include a.qst\n*/\n%include b.qst\n", {"/q/b.qst"}},
    {"AfterACommentOnItsLine", "/* note */%include a.qst\npln /*\n*/ %include b.qst\n", {"/q/a.qst"}},
    {"CommentEndsAndTheLineGoesOn", "/* x\ny */ %include a.qst\n", {"/q/a.qst"}},
    {"UnclosedCommentIsText", "/* never closed\n%include a.qst\n", {"/q/a.qst"}},
};

// The generator turns each case's name into its test name, so the names must stay unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(Lines, QuestIncludesTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QuestIncludes, WithoutAFolderThePathIsAsWritten)
{
    // With an empty folder a relative path comes back as written, only with its backslash turned
    // into a slash; a folder already ending in "/" gets no second one.
    EXPECT_EQ(QuestIncludes("%include parts\\a.qst\n", ""), std::vector<std::string>{"parts/a.qst"});
    EXPECT_EQ(QuestIncludes("%include a.qst\n", "/q/"), std::vector<std::string>{"/q/a.qst"});
}

} // namespace
