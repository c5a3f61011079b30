/*
 * Exercises the search and replace engine: FindAndReplaceInLines runs a TSearchRequest over a
 * TStringLines view, calls the confirm callback at each match it takes, and returns a
 * TSearchOutcome with the count, selection, caret and any error. Given a replace callback, the
 * engine hands each replacement over as it is decided, and the callbacks here apply it with
 * ApplyReplacement so later prompts see the changed text; without one, the decided replacements
 * come back in the outcome to be applied afterwards in order. Positions are zero-based lines and
 * byte columns, so each Cyrillic letter here takes two columns. Table-driven cases also cover case
 * folding, word characters, search history, options built from dialog settings, runs done in
 * slices through TSearchRun, and the filter bytes that let a view skip lines.
 */
#include "documents/uSearchEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>

#include <string>
#include <vector>

namespace {

using O = TSynSearchOption;
using Lines = std::vector<std::string>;
using Matches = std::vector<TSearchMatch>;

// The options of a replace run that asks at each match and then goes on to the next one.
const TSynSearchOptions kReplaceRun = O::Replace | O::ReplaceAll | O::Prompt;

TSearchSelection Sel(TSearchPos start, TSearchPos end,
                     TSearchSelectionMode mode = TSearchSelectionMode::Normal)
{
    return {start, end, mode};
}

// Every match a run takes, in order: a replace run that answers No to each.
Matches TakenMatches(const Lines& lines, const TSearchRequest& base)
{
    TSearchRequest request = base;
    // A one-byte replacement equal to none of the search texts in the tables, so no match is
    // passed over as a text replaced by itself; because every answer is Skip, it is never
    // inserted.
    request.replaceText = "\x01";
    request.options |= kReplaceRun;
    Matches asked;
    TSearchCallbacks callbacks;
    callbacks.confirm = [&](const TSearchMatch& match, const std::string&) {
        asked.push_back(match);
        return TReplaceAction::Skip;
    };
    TStringLines view(lines);
    const TSearchOutcome outcome = FindAndReplaceInLines(view, request, callbacks);
    // Every match the run takes is prompted, so the count equals the number of prompts, and
    // skipping all of them plans no replacement.
    EXPECT_EQ(outcome.count, static_cast<int>(asked.size()));
    EXPECT_TRUE(outcome.replacements.empty());
    return asked;
}

// ---- Which matches a run takes, and in which order --------------------------

struct TScopeCase {
    const char* name;
    const Lines* lines;
    const char* searchText;
    TSynSearchOptions options;
    // Where the run starts, unless EntireScope starts it at the text's start, or at its end when
    // searching backwards.
    TSearchPos caret;
    TSearchSelection selection;
    // Each match is {line, byte column, byte length}, listed in the order the run takes them.
    Matches expected;
};

// Makes gtest print a failing parameter by its case name instead of its raw bytes.
void PrintTo(const TScopeCase& c, std::ostream* os) { *os << c.name; }

const Lines kQuest = {
    ":start",
    "pln cat and Cat, CAT.",
    "btn next,cat",
    ":next",
    "pln concatenate cat_1 cat",
    "end",
};

const Lines kRussian = {
    "pln Привет, мир! ПРИВЕТ",
    "pln приветствие привет_1 Ёлка ёлка",
    "btn мир,Мир",
};

const Lines kAs = {"aaaaa"};

// The empty selection used by the cases that have no selection.
const TSearchSelection kNone{};

// Traces: from caret {1,13}, the Cat at 12 begins before the caret and is skipped; backwards from
// {1,14}, that Cat ends at 15, past the caret, so only the cat at 4 is left; WholeWord drops
// concatenate and cat_1 because the underscore is a word character; a column selection of width
// zero counts as none; "aa" matches are split from the line start, so from caret {0,1} the next
// match is at 2, not 1; a regex ignores case unless MatchCase is set, and its \w covers Cyrillic
// letters.
const TScopeCase kScopeCases[] = {
    {"EntireScopeTakesEveryMatchInOrder", &kQuest, "cat", O::EntireScope, {2, 3}, kNone,
     {{1, 4, 3}, {1, 12, 3}, {1, 17, 3}, {2, 9, 3}, {4, 7, 3}, {4, 16, 3}, {4, 22, 3}}},
    {"FromCaretStartsAtCaret", &kQuest, "cat", {}, {1, 12}, kNone,
     {{1, 12, 3}, {1, 17, 3}, {2, 9, 3}, {4, 7, 3}, {4, 16, 3}, {4, 22, 3}}},
    {"FromCaretSkipsMatchBeginningBeforeCaret", &kQuest, "cat", {}, {1, 13}, kNone,
     {{1, 17, 3}, {2, 9, 3}, {4, 7, 3}, {4, 16, 3}, {4, 22, 3}}},
    {"BackwardsTakesLineMatchesInReverse", &kQuest, "cat", O::Backwards, {2, 0}, kNone,
     {{1, 17, 3}, {1, 12, 3}, {1, 4, 3}}},
    {"BackwardsSkipsMatchEndingAfterCaret", &kQuest, "cat", O::Backwards, {1, 14}, kNone,
     {{1, 4, 3}}},
    {"EntireScopeBackwardsStartsAtTheEnd", &kQuest, "cat", O::Backwards | O::EntireScope, {1, 0}, kNone,
     {{4, 22, 3}, {4, 16, 3}, {4, 7, 3}, {2, 9, 3}, {1, 17, 3}, {1, 12, 3}, {1, 4, 3}}},
    {"NoWrapAroundForwards", &kQuest, "cat", {}, {4, 25}, kNone, {}},
    {"NoWrapAroundBackwards", &kQuest, "cat", O::Backwards, {1, 4}, kNone, {}},
    {"NotFound", &kQuest, "dog", O::EntireScope, {0, 0}, kNone, {}},
    {"EmptySearchTextFindsNothing", &kQuest, "", O::EntireScope, {0, 0}, kNone, {}},
    {"MatchCase", &kQuest, "Cat", O::EntireScope | O::MatchCase, {0, 0}, kNone, {{1, 12, 3}}},
    {"WholeWordLatin", &kQuest, "cat", O::EntireScope | O::WholeWord, {0, 0}, kNone,
     {{1, 4, 3}, {1, 12, 3}, {1, 17, 3}, {2, 9, 3}, {4, 22, 3}}},
    {"SelectedOnly", &kQuest, "cat", O::SelectedOnly, {5, 0}, Sel({1, 10}, {4, 10}),
     {{1, 12, 3}, {1, 17, 3}, {2, 9, 3}, {4, 7, 3}}},
    {"SelectionEndCutsMatchOff", &kQuest, "cat", O::SelectedOnly, {0, 0}, Sel({1, 10}, {4, 9}),
     {{1, 12, 3}, {1, 17, 3}, {2, 9, 3}}},
    {"SelectionEndsInEitherOrder", &kQuest, "cat", O::SelectedOnly | O::Backwards, {0, 0},
     Sel({4, 9}, {1, 10}), {{2, 9, 3}, {1, 17, 3}, {1, 12, 3}}},
    {"LineModeSelectionCoversWholeLines", &kQuest, "cat", O::SelectedOnly, {0, 0},
     Sel({1, 10}, {2, 3}, TSearchSelectionMode::Line), {{1, 4, 3}, {1, 12, 3}, {1, 17, 3}, {2, 9, 3}}},
    {"SelectedOnlyWithoutSelectionSearchesFromCaret", &kQuest, "cat", O::SelectedOnly, {2, 0},
     Sel({2, 0}, {2, 0}), {{2, 9, 3}, {4, 7, 3}, {4, 16, 3}, {4, 22, 3}}},
    {"ZeroWidthColumnSelectionIsNoSelection", &kQuest, "cat", O::SelectedOnly | O::EntireScope, {0, 0},
     Sel({1, 5}, {4, 5}, TSearchSelectionMode::Column),
     {{1, 4, 3}, {1, 12, 3}, {1, 17, 3}, {2, 9, 3}, {4, 7, 3}, {4, 16, 3}, {4, 22, 3}}},
    {"MatchesDoNotOverlap", &kAs, "aa", O::EntireScope, {0, 0}, kNone,
     {{0, 0, 2}, {0, 2, 2}}},
    {"OverlapIsCountedFromLineStartNotFromCaret", &kAs, "aa", {}, {0, 1}, kNone,
     {{0, 2, 2}}},

    {"CyrillicLetterCase", &kRussian, "привет", O::EntireScope, {0, 0}, kNone,
     {{0, 4, 12}, {0, 26, 12}, {1, 4, 12}, {1, 27, 12}}},
    {"CyrillicWholeWord", &kRussian, "привет", O::EntireScope | O::WholeWord, {0, 0}, kNone,
     {{0, 4, 12}, {0, 26, 12}}},
    {"CyrillicYo", &kRussian, "ёЛКА", O::EntireScope, {0, 0}, kNone, {{1, 42, 8}, {1, 51, 8}}},
    {"CyrillicMatchCase", &kRussian, "Мир", O::EntireScope | O::MatchCase, {0, 0}, kNone,
     {{2, 11, 6}}},
    {"ColumnSelectionCountsCharacters", &kRussian, "мир", O::SelectedOnly, {0, 0},
     Sel({2, 11}, {0, 4}, TSearchSelectionMode::Column), {{2, 4, 6}, {2, 11, 6}}},

    {"RegexIgnoresCase", &kQuest, "c[a-z]t", O::EntireScope | O::RegularExpression, {0, 0}, kNone,
     {{1, 4, 3}, {1, 12, 3}, {1, 17, 3}, {2, 9, 3}, {4, 7, 3}, {4, 16, 3}, {4, 22, 3}}},
    {"RegexMatchCase", &kQuest, "C.T", O::EntireScope | O::RegularExpression | O::MatchCase, {0, 0},
     kNone, {{1, 17, 3}}},
    {"RegexWholeWord", &kQuest, "ca.", O::EntireScope | O::RegularExpression | O::WholeWord, {0, 0},
     kNone, {{1, 4, 3}, {1, 12, 3}, {1, 17, 3}, {2, 9, 3}, {4, 22, 3}}},
    {"RegexUnicodeWordsAndCase", &kRussian, "прив\\w+", O::EntireScope | O::RegularExpression, {0, 0},
     kNone, {{0, 4, 12}, {0, 26, 12}, {1, 4, 22}, {1, 27, 14}}},
    {"RegexEmptyMatchOnEveryLine", &kRussian, "^", O::EntireScope | O::RegularExpression, {0, 0},
     kNone, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}},
    {"RegexFromCaret", &kQuest, "cat\\b", O::RegularExpression, {2, 0}, kNone,
     {{2, 9, 3}, {4, 22, 3}}},
};

class ScopeTest : public ::testing::TestWithParam<TScopeCase> {};

// Runs each case as a replace run that answers Skip every time, so the prompts list every match
// the run would take, in order.
TEST_P(ScopeTest, TakesTheseMatchesInThisOrder)
{
    const TScopeCase& c = GetParam();
    const TSearchRequest request{c.searchText, "", c.options, c.caret, c.selection};
    EXPECT_EQ(TakenMatches(*c.lines, request), c.expected);
}

// The same request without Replace stops at the first match it takes: count 1, and that match
// becomes the selection.
TEST_P(ScopeTest, PlainSearchSelectsTheFirstOfThem)
{
    const TScopeCase& c = GetParam();
    TStringLines view(*c.lines);
    const TSearchOutcome outcome =
        FindAndReplaceInLines(view, {c.searchText, "", c.options, c.caret, c.selection});
    // A case that expects no match only checks that nothing was found; the selection and caret are
    // not compared.
    if (c.expected.empty()) {
        EXPECT_EQ(outcome.count, 0);
        return;
    }
    const TSearchMatch& first = c.expected.front();
    const TSearchPos start{first.line, first.column};
    const TSearchPos end{first.line, first.column + first.length};
    EXPECT_EQ(outcome.count, 1);
    EXPECT_EQ(outcome.selStart, start);
    EXPECT_EQ(outcome.selEnd, end);
    // The caret goes to the match's end, or to its start when searching backwards.
    EXPECT_EQ(outcome.caret, c.options.Has(O::Backwards) ? start : end);
    EXPECT_TRUE(outcome.replacements.empty());
}

// Each instance is named after the case's name field, so a single case can be picked with a gtest
// filter.
INSTANTIATE_TEST_SUITE_P(Search, ScopeTest, ::testing::ValuesIn(kScopeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Replace decisions ------------------------------------------------------

struct TReplaceCase {
    const char* name;
    Lines lines;
    const char* searchText;
    const char* replaceText;
    TSynSearchOptions options;
    // Answers given at the prompts in turn; once they run out, the callbacks answer Cancel.
    std::vector<TReplaceAction> answers;
    // Where each prompt found its match, in the text as it stood at that prompt.
    Matches expectedPrompts;
    // Matches counted, including the one answered Cancel.
    int expectedCount;
    Lines expectedLines;
    // The end of the last replacement, or of the last match when it was skipped or cancelled; when
    // searching backwards, its start instead.
    TSearchPos expectedCaret;
};

void PrintTo(const TReplaceCase& c, std::ostream* os) { *os << c.name; }

// One-letter names for the answers, so that each case in the table fits on a line.
constexpr auto Y = TReplaceAction::Replace;
constexpr auto N = TReplaceAction::Skip;
constexpr auto A = TReplaceAction::ReplaceAll;
constexpr auto C = TReplaceAction::Cancel;

const Lines kCats = {"cat dog cat", "no match here", "Cat"};

const TReplaceCase kReplaceCases[] = {
    {"YesToEach", kCats, "cat", "lion", kReplaceRun, {Y, Y, Y},
     {{0, 0, 3}, {0, 9, 3}, {2, 0, 3}}, 3, {"lion dog lion", "no match here", "lion"}, {2, 4}},
    {"NoToEach", kCats, "cat", "lion", kReplaceRun, {N, N, N},
     {{0, 0, 3}, {0, 8, 3}, {2, 0, 3}}, 3, kCats, {2, 3}},
    {"AllReplacesTheRestWithoutAsking", kCats, "cat", "lion", kReplaceRun, {N, A},
     {{0, 0, 3}, {0, 8, 3}}, 3, {"cat dog lion", "no match here", "lion"}, {2, 4}},
    {"CancelStopsAtOnceKeepingEarlierReplacements", kCats, "cat", "lion", kReplaceRun, {Y, C},
     {{0, 0, 3}, {0, 9, 3}}, 2, {"lion dog cat", "no match here", "Cat"}, {0, 12}},
    {"CancelAtFirstChangesNothing", kCats, "cat", "lion", kReplaceRun, {C},
     {{0, 0, 3}}, 1, kCats, {0, 3}},
    {"ShorterReplacementShiftsLaterMatchesLeft", kCats, "cat", "x", kReplaceRun, {Y, Y, N},
     {{0, 0, 3}, {0, 6, 3}, {2, 0, 3}}, 3, {"x dog x", "no match here", "Cat"}, {2, 3}},
    {"BackwardsNeedsNoShift", kCats, "cat", "lion", kReplaceRun | O::Backwards | O::EntireScope,
     {Y, N, Y}, {{2, 0, 3}, {0, 8, 3}, {0, 0, 3}}, 3, {"lion dog cat", "no match here", "lion"}, {0, 0}},
    {"ReplaceWithoutReplaceAllEndsAfterFirst", kCats, "cat", "lion", O::Replace | O::Prompt, {Y},
     {{0, 0, 3}}, 1, {"lion dog cat", "no match here", "Cat"}, {0, 4}},
    {"NoPromptReplacesEverything", kCats, "cat", "lion", O::Replace | O::ReplaceAll, {},
     {}, 3, {"lion dog lion", "no match here", "lion"}, {2, 4}},
    {"ReplacementWithLineBreaksSplitsLines", {"a,b,c", "d,e"}, ",", ";\r\n", kReplaceRun, {Y, N, Y},
     {{0, 1, 1}, {1, 1, 1}, {2, 1, 1}}, 3, {"a;", "b,c", "d;", "e"}, {3, 0}},
    {"LineBreaksThenMoreMatchesOnTheSameLine", {"a,b,c", "d,e"}, ",", "\n", kReplaceRun, {Y, Y, Y},
     {{0, 1, 1}, {1, 1, 1}, {3, 1, 1}}, 3, {"a", "b", "c", "d", "e"}, {4, 0}},
    {"RegexGroupsAreExpanded", {"set gold=10 & key=5"}, "(\\w+)=(\\d+)", "$2=$1",
     kReplaceRun | O::RegularExpression, {A}, {{0, 4, 7}}, 2, {"set 10=gold & 5=key"}, {0, 19}},
};

class ReplaceTest : public ::testing::TestWithParam<TReplaceCase> {};

// Replacements made as they are decided: the prompts see the text as it is then.
TEST_P(ReplaceTest, AppliedAsTheyCome)
{
    const TReplaceCase& c = GetParam();
    Lines lines = c.lines;
    TStringLines view(lines);
    Matches prompts;
    std::vector<std::string> foundAtPrompts;
    TSearchCallbacks callbacks;
    // Cancel once the table's answers are used up ends any run that asks more than expected,
    // instead of reading past the vector.
    callbacks.confirm = [&](const TSearchMatch& match, const std::string&) {
        prompts.push_back(match);
        // Reads the text at the reported position in lines as already changed; the check at the
        // end compares it with the search text ignoring case, which holds only if positions follow
        // the earlier replacements.
        foundAtPrompts.push_back(lines[match.line].substr(match.column, match.length));
        return prompts.size() <= c.answers.size() ? c.answers[prompts.size() - 1] : TReplaceAction::Cancel;
    };
    // Applies each replacement to lines at once, so the next prompt sees it; with this callback
    // the outcome keeps no list of replacements.
    callbacks.replace = [&](const TReplacement& r) { ApplyReplacement(lines, r); };

    const TSearchOutcome outcome = FindAndReplaceInLines(view, {c.searchText, c.replaceText, c.options}, callbacks);
    EXPECT_EQ(outcome.count, c.expectedCount);
    EXPECT_EQ(prompts, c.expectedPrompts);
    EXPECT_EQ(lines, c.expectedLines);
    EXPECT_EQ(outcome.caret, c.expectedCaret);
    EXPECT_TRUE(outcome.replacements.empty());
    EXPECT_TRUE(outcome.error.empty());
    // Regular expression matches are not copies of the pattern text, so only literal searches get
    // this check.
    if (!c.options.Has(O::RegularExpression))
        for (const std::string& found : foundAtPrompts)
            EXPECT_EQ(FoldCase(found), FoldCase(c.searchText));
}

// The same run planned over the unchanged text, the plan applied afterwards.
TEST_P(ReplaceTest, PlannedThenApplied)
{
    const TReplaceCase& c = GetParam();
    const Lines original = c.lines;
    // The view reads the unchanged original, and no replace callback is given, so the decided
    // replacements come back in the outcome.
    TStringLines view(original);
    size_t asked = 0;
    TSearchCallbacks callbacks;
    callbacks.confirm = [&](const TSearchMatch&, const std::string&) {
        return ++asked <= c.answers.size() ? c.answers[asked - 1] : TReplaceAction::Cancel;
    };
    const TSearchOutcome outcome = FindAndReplaceInLines(view, {c.searchText, c.replaceText, c.options}, callbacks);
    Lines lines = original;
    // Applying them in the outcome's order must give the same lines as applying them as they came,
    // so each one's position already allows for those before it, as the shifted line numbers of
    // the line-break cases show.
    for (const TReplacement& r : outcome.replacements)
        ApplyReplacement(lines, r);
    EXPECT_EQ(outcome.count, c.expectedCount);
    // Prompts are only counted here, not recorded, so only their number is compared.
    EXPECT_EQ(asked, c.expectedPrompts.size());
    EXPECT_EQ(lines, c.expectedLines);
    EXPECT_EQ(outcome.caret, c.expectedCaret);
}

INSTANTIATE_TEST_SUITE_P(Replace, ReplaceTest, ::testing::ValuesIn(kReplaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReplaceSelection, ReplacedMatchLeavesNothingSelectedSkippedMatchStaysSelected)
{
    const Lines lines = kCats;
    TStringLines view(lines);
    TSearchCallbacks yes;
    yes.confirm = [](const TSearchMatch&, const std::string&) { return TReplaceAction::Replace; };
    // Replace without ReplaceAll stops after one match; answered Yes, the selection collapses to
    // the end of the inserted "lion", at column 4.
    const TSearchOutcome replaced = FindAndReplaceInLines(view, {"cat", "lion", O::Replace | O::Prompt}, yes);
    EXPECT_EQ(replaced.selStart, (TSearchPos{0, 4}));
    EXPECT_EQ(replaced.selEnd, (TSearchPos{0, 4}));

    TSearchCallbacks no;
    no.confirm = [](const TSearchMatch&, const std::string&) { return TReplaceAction::Skip; };
    // Answered No, the match stays selected from column 0 to 3 and no replacement is planned.
    const TSearchOutcome skipped = FindAndReplaceInLines(view, {"cat", "lion", O::Replace | O::Prompt}, no);
    EXPECT_EQ(skipped.selStart, (TSearchPos{0, 0}));
    EXPECT_EQ(skipped.selEnd, (TSearchPos{0, 3}));
    EXPECT_TRUE(skipped.replacements.empty());
}

// ---- Replacing a text by itself asks nothing --------------------------------

struct TSameTextCase {
    const char* name;
    const char* searchText;
    const char* replaceText;
    TSynSearchOptions options;
    // Prompts expected; in every case the count is 3, whether the matches were asked about or not.
    int expectedPrompts;
    Lines expectedLines;
};

void PrintTo(const TSameTextCase& c, std::ostream* os) { *os << c.name; }

const Lines kSameSource = {"cat CAT", "cat"};

// "$0" makes each regex replacement equal to its match, so nothing is asked; "c.t" as a
// replacement is literal text that differs from the matched cat, so all three matches are asked
// about and replaced.
const TSameTextCase kSameTextCases[] = {
    {"EqualTextsAskNothing", "cat", "cat", kReplaceRun, 0, kSameSource},
    // Equality is of the two texts, so a match in other letter case stays too.
    {"EqualTextsLeaveOtherCaseAlone", "CAT", "CAT", kReplaceRun, 0, kSameSource},
    {"TextsDifferingInCaseAsk", "cat", "Cat", kReplaceRun, 3, {"Cat Cat", "Cat"}},
    {"RegexWholeMatchAsksNothing", "c.t", "$0", kReplaceRun | O::RegularExpression, 0, kSameSource},
    {"RegexEqualToPatternStillAsks", "c.t", "c.t", kReplaceRun | O::RegularExpression, 3,
     {"c.t c.t", "c.t"}},
};

class SameTextTest : public ::testing::TestWithParam<TSameTextCase> {};

TEST_P(SameTextTest, PromptsAndResult)
{
    const TSameTextCase& c = GetParam();
    Lines lines = kSameSource;
    TStringLines view(lines);
    int prompts = 0;
    TSearchCallbacks callbacks;
    callbacks.confirm = [&](const TSearchMatch&, const std::string&) {
        ++prompts;
        return TReplaceAction::Replace;
    };
    callbacks.replace = [&](const TReplacement& r) { ApplyReplacement(lines, r); };
    const TSearchOutcome outcome = FindAndReplaceInLines(view, {c.searchText, c.replaceText, c.options}, callbacks);
    // Matches passed over without a prompt still count, so the count is 3 either way.
    EXPECT_EQ(outcome.count, 3);
    EXPECT_EQ(prompts, c.expectedPrompts);
    EXPECT_EQ(lines, c.expectedLines);
    if (c.expectedPrompts == 0) {
        // The run ends with the last match selected.
        EXPECT_EQ(outcome.selStart, (TSearchPos{1, 0}));
        EXPECT_EQ(outcome.selEnd, (TSearchPos{1, 3}));
    }
}

INSTANTIATE_TEST_SUITE_P(Replace, SameTextTest, ::testing::ValuesIn(kSameTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Regular expressions ----------------------------------------------------

struct TRegexReplaceCase {
    const char* name;
    Lines lines;
    const char* pattern;
    const char* replaceText;
    Lines expectedLines;
};

void PrintTo(const TRegexReplaceCase& c, std::ostream* os) { *os << c.name; }

// $$ gives one dollar and $0 the whole match; groups that took no part, and $9, which the pattern
// lacks, give nothing; a $ followed by neither a digit nor a dollar stays as it is. On "axb", x*
// matches empty before a, the x itself, empty before b and empty at the end, giving -a--b-; on
// "яя", each empty match steps over a whole two-byte letter. The lookbehind can see the b because
// matching runs over the whole line.
const TRegexReplaceCase kRegexReplaceCases[] = {
    {"GroupsSwapped", {"set gold=10 & key=5"}, "(\\w+)=(\\d+)", "$2=$1", {"set 10=gold & 5=key"}},
    {"WholeMatchAndDollar", {"cost 5 and 10"}, "\\d+", "$$$0", {"cost $5 and $10"}},
    {"UnsetGroupGivesNothing", {"ab"}, "(a)|(b)", "[$1$2$9]", {"[a][b]"}},
    {"LoneDollarsStayLiteral", {"x"}, "x", "$y$", {"$y$"}},
    {"EmptyMatchesAtLineStarts", {"pln a", "", "end"}, "^", "; ", {"; pln a", "; ", "; end"}},
    {"EmptyMatchesBetweenCharacters", {"axb"}, "x*", "-", {"-a--b-"}},
    {"EmptyMatchesStepOverWholeCharacters", {"яя"}, "x*", "|", {"|я|я|"}},
    {"CyrillicIgnoresCase", {"Мир мир МИР"}, "мир", "world", {"world world world"}},
    {"GroupsAcrossCyrillic", {"inv+ 2,Ключ от двери"}, "inv\\+ (\\d+),(\\w+)", "$2 x$1",
     {"Ключ x2 от двери"}},
    {"LookbehindSeesTheWholeLine", {"aXbX"}, "(?<=b)X", "!", {"aXb!"}},
};

class RegexReplaceTest : public ::testing::TestWithParam<TRegexReplaceCase> {};

TEST_P(RegexReplaceTest, ReplaceAll)
{
    const TRegexReplaceCase& c = GetParam();
    Lines lines = c.lines;
    TStringLines view(lines);
    TSearchCallbacks callbacks;
    callbacks.replace = [&](const TReplacement& r) { ApplyReplacement(lines, r); };
    // With ReplaceAll and without Prompt, every match is replaced without calling confirm.
    const TSearchOutcome outcome = FindAndReplaceInLines(
        view, {c.pattern, c.replaceText, O::Replace | O::ReplaceAll | O::RegularExpression | O::EntireScope},
        callbacks);
    // Streaming the error shows the compile message when a pattern fails.
    EXPECT_TRUE(outcome.error.empty()) << outcome.error;
    EXPECT_EQ(lines, c.expectedLines);
}

INSTANTIATE_TEST_SUITE_P(Regex, RegexReplaceTest, ::testing::ValuesIn(kRegexReplaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct TBadPatternCase {
    const char* name;
    const char* pattern;
    const char* expectedError;
};

void PrintTo(const TBadPatternCase& c, std::ostream* os) { *os << c.name; }

// Offsets count characters, so for "ёж(" the end is offset 3 even though the pattern is 5 bytes
// long.
const TBadPatternCase kBadPatterns[] = {
    {"UnclosedGroup", "(cat", "missing closing parenthesis at offset 4"},
    {"UnclosedClass", "[cat", "missing terminating ] for character class at offset 4"},
    {"OffsetCountsCharacters", "ёж(", "missing closing parenthesis at offset 3"},
    {"NothingToRepeat", "*cat", "quantifier does not follow a repeatable item at offset 0"},
};

class BadPatternTest : public ::testing::TestWithParam<TBadPatternCase> {};

TEST_P(BadPatternTest, ReportsItsErrorAndSearchesNothing)
{
    const TBadPatternCase& c = GetParam();
    // Holds each bad pattern once as literal text, for the literal search in the second half of
    // the test.
    const Lines lines = {"(cat [cat *cat ёж("};
    TStringLines view(lines);
    bool called = false;
    TSearchCallbacks callbacks;
    callbacks.confirm = [&](const TSearchMatch&, const std::string&) {
        called = true;
        return TReplaceAction::Replace;
    };
    // Neither callback may run when the pattern fails to compile.
    callbacks.replace = [&](const TReplacement&) { called = true; };
    const TSearchOutcome outcome =
        FindAndReplaceInLines(view, {c.pattern, "x", kReplaceRun | O::RegularExpression}, callbacks);
    EXPECT_EQ(outcome.error, c.expectedError);
    EXPECT_EQ(outcome.count, 0);
    EXPECT_FALSE(called);

    // The same text without the regular expression option is literal and found.
    const TSearchOutcome literal = FindAndReplaceInLines(view, {c.pattern, "", O::EntireScope});
    EXPECT_TRUE(literal.error.empty());
    EXPECT_EQ(literal.count, 1);
}

INSTANTIATE_TEST_SUITE_P(Regex, BadPatternTest, ::testing::ValuesIn(kBadPatterns),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RegexLimits, RunawayPatternStopsTheRunWithItsError)
{
    const Lines lines = {"aaa", std::string(40, 'a') + "b", "aaa"};
    TStringLines view(lines);
    const TSearchOutcome outcome = FindAndReplaceInLines(view, {"(a+)+$", "", O::RegularExpression | O::Backwards, {2, 0}});
    EXPECT_EQ(outcome.error, "match limit exceeded in line 2");
    EXPECT_EQ(outcome.count, 0);
}

TEST(LiteralReplace, DollarsAndBackslashesAreNotSpecial)
{
    Lines lines = {"a.b a.b"};
    TStringLines view(lines);
    TSearchCallbacks callbacks;
    callbacks.replace = [&](const TReplacement& r) { ApplyReplacement(lines, r); };
    // Without RegularExpression, the replacement "$1\0" is inserted exactly as written.
    FindAndReplaceInLines(view, {"a.b", "$1\\0", O::Replace | O::ReplaceAll}, callbacks);
    EXPECT_EQ(lines, (Lines{"$1\\0 $1\\0"}));
}

// ---- Characters -------------------------------------------------------------

struct TFoldCase {
    const char* name;
    const char* text;
    const char* expected;
};

void PrintTo(const TFoldCase& c, std::ostream* os) { *os << c.name; }

// Each fold keeps the byte length of its input: ß and the long s stay as they are, µ becomes Greek
// μ and final ς becomes σ, full-width Latin letters are left alone, and bytes that form no
// character pass through unchanged.
const TFoldCase kFoldCases[] = {
    {"Ascii", "Inv+ KEY_1", "inv+ key_1"},
    {"Latin1", "ÀÉÖØÞß", "àéöøþß"},
    {"LatinExtended", "ĀŁŽŸǄ", "āłžÿǆ"},
    {"Greek", "ΑΣΩς µ", "ασωσ μ"},
    {"Cyrillic", "АБЯЁЇҐӀ", "абяёїґӏ"},
    {"LongSKeepsItsLength", "ſ", "ſ"},
    {"OtherScriptsStay", "中文 ＡＢ", "中文 ＡＢ"},
    {"BrokenBytesStay", "A\xC3 \xD0", "a\xC3 \xD0"},
};

class FoldCaseTest : public ::testing::TestWithParam<TFoldCase> {};

TEST_P(FoldCaseTest, Folds)
{
    const std::string folded = FoldCase(GetParam().text);
    EXPECT_EQ(folded, GetParam().expected);
    EXPECT_EQ(folded.size(), std::string_view(GetParam().text).size());
}

INSTANTIATE_TEST_SUITE_P(Characters, FoldCaseTest, ::testing::ValuesIn(kFoldCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct TWordCharCase {
    const char* name;
    char32_t c;
    bool word;
};

void PrintTo(const TWordCharCase& c, std::ostream* os) { *os << c.name; }

// Letters and digits of any script, the underscore and combining marks count as word characters;
// spaces, including the no-break space, punctuation and symbols do not.
const TWordCharCase kWordChars[] = {
    {"LatinLetter", U'q', true},      {"Digit", U'7', true},
    {"Underscore", U'_', true},       {"CyrillicLetter", U'ж', true},
    {"CyrillicYo", U'Ё', true},       {"LatinAccented", U'é', true},
    {"Greek", U'λ', true},            {"Arabic", U'ب', true},
    {"Cjk", U'中', true},             {"ArabicIndicDigit", U'٣', true},
    {"CombiningAcute", U'\u0301', true}, {"Space", U' ', false},
    {"Comma", U',', false},           {"Hyphen", U'-', false},
    {"Plus", U'+', false},            {"NoBreakSpace", U'\u00A0', false},
    {"Guillemet", U'«', false},       {"EuroSign", U'€', false},
    {"EmDash", U'—', false},
};

class WordCharTest : public ::testing::TestWithParam<TWordCharCase> {};

TEST_P(WordCharTest, Classifies)
{
    EXPECT_EQ(IsWordCharacter(GetParam().c), GetParam().word);
}

INSTANTIATE_TEST_SUITE_P(Characters, WordCharTest, ::testing::ValuesIn(kWordChars),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- History ----------------------------------------------------------------

struct THistoryCase {
    const char* name;
    std::vector<std::string> history;
    const char* text;
    std::vector<std::string> expected;
};

void PrintTo(const THistoryCase& c, std::ostream* os) { *os << c.name; }

const std::vector<std::string> kTen = {"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9"};

// Duplicates are found ignoring case, so KEY removes Key and goes first in its new spelling; at
// most ten texts are kept, so the oldest entry drops out and a longer list is cut to ten.
const THistoryCase kHistoryCases[] = {
    {"NewTextGoesFirst", {"a", "b"}, "c", {"c", "a", "b"}},
    {"EmptyTextChangesNothing", {"a", "b"}, "", {"a", "b"}},
    {"SameTextMovesToTop", {"a", "b", "c"}, "c", {"c", "a", "b"}},
    {"OtherCaseReplacesOlderEntry", {"gold", "Key", "door"}, "KEY", {"KEY", "gold", "door"}},
    {"CyrillicOtherCaseReplacesOlderEntry", {"Привет", "мир"}, "ПРИВЕТ", {"ПРИВЕТ", "мир"}},
    {"AtMostTenTexts", kTen, "new", {"new", "t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8"}},
    {"RepeatInFullHistoryKeepsTheOthers", kTen, "T9",
     {"T9", "t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8"}},
    {"LongerHistoryIsCut", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}, "x",
     {"x", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
};

class HistoryTest : public ::testing::TestWithParam<THistoryCase> {};

TEST_P(HistoryTest, Adds)
{
    std::vector<std::string> history = GetParam().history;
    AddToSearchHistory(history, GetParam().text);
    EXPECT_EQ(history, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(History, HistoryTest, ::testing::ValuesIn(kHistoryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Settings to options ----------------------------------------------------

struct TOptionsCase {
    const char* name;
    TSearchSettings settings;
    bool replace;
    bool backwards;
    bool continueFromCaret;
    TSynSearchOptions expected;
};

void PrintTo(const TOptionsCase& c, std::ostream* os) { *os << c.name; }

TSearchSettings Settings(bool caseSensitive, bool selectedOnly, bool wholeWords, bool regex)
{
    TSearchSettings s;
    s.caseSensitive = caseSensitive;
    s.selectedOnly = selectedOnly;
    s.wholeWords = wholeWords;
    s.regularExpression = regex;
    return s;
}

// A search that does not continue from the caret covers the entire scope, replace adds asking and
// going on, and Backwards comes from the backwards parameter.
const TOptionsCase kOptionsCases[] = {
    {"FirstSearchCoversEntireScope", {}, false, false, false, O::EntireScope},
    {"ContinuingSearchStartsAtCaret", {}, false, false, true, {}},
    {"ReplaceAsksAndGoesOn", {}, true, false, true, kReplaceRun},
    {"BackwardsComesFromTheCommand", {}, false, true, true, O::Backwards},
    {"CheckBoxes", Settings(true, true, true, true), false, false, true,
     O::MatchCase | O::SelectedOnly | O::WholeWord | O::RegularExpression},
};

class OptionsTest : public ::testing::TestWithParam<TOptionsCase> {};

TEST_P(OptionsTest, FromSettings)
{
    const TOptionsCase& c = GetParam();
    EXPECT_EQ(RunSearchOptions(c.settings, c.replace, c.backwards, c.continueFromCaret), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Settings, OptionsTest, ::testing::ValuesIn(kOptionsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SearchSettings, StartEmpty)
{
    const TSearchSettings fresh;
    EXPECT_FALSE(fresh.backwards || fresh.caseSensitive || fresh.fromCaret || fresh.selectedOnly
                 || fresh.wholeWords || fresh.regularExpression);
    EXPECT_TRUE(fresh.text.empty() && fresh.history.empty() && fresh.replaceText.empty()
                && fresh.replaceHistory.empty());
}

// ---- Smaller rules ----------------------------------------------------------

TEST(CaretAfterNotFound, GoesToSelectionEndOrStart)
{
    // Forwards, the caret goes to the later end, {3,5}; backwards, to the earlier, {1,2},
    // whichever of the two is the selection's start.
    const TSearchSelection sel = Sel({3, 5}, {1, 2});
    EXPECT_EQ(CaretAfterNotFound(sel, false), (TSearchPos{3, 5}));
    EXPECT_EQ(CaretAfterNotFound(sel, true), (TSearchPos{1, 2}));
}

TEST(InventorySearch, FindsTheItemLiterallyWithOrWithoutRegex)
{
    const Lines lines = {"pln x", "inv+ 2,Key (old)", "inv+ Key (old)"};
    TStringLines view(lines);
    for (bool regex : {false, true}) {
        TSynSearchOptions options = O::EntireScope;
        if (regex)
            options |= O::RegularExpression;
        const std::string text = InventorySearchText("Key (old)", regex);
        const TSearchOutcome outcome = FindAndReplaceInLines(view, {text, "", options});
        EXPECT_TRUE(outcome.error.empty()) << outcome.error;
        EXPECT_EQ(outcome.count, 1) << "regex " << regex;
        EXPECT_EQ(outcome.selStart, (TSearchPos{2, 0})) << "regex " << regex;
    }
    EXPECT_EQ(InventorySearchText("Key", false), "inv+ Key");
}

TEST(ApplyReplacement, ReplacesAndSplits)
{
    Lines lines = {"one two", "three"};
    ApplyReplacement(lines, {0, 4, 3, "2"});
    EXPECT_EQ(lines, (Lines{"one 2", "three"}));
    // CR LF, a lone LF and a lone CR each break a line, so replacing the "r" in "three" gives th,
    // x, y and ee.
    ApplyReplacement(lines, {1, 2, 1, "\r\nx\ny\r"});
    EXPECT_EQ(lines, (Lines{"one 2", "th", "x", "y", "ee"}));
    // A line index past the end changes nothing.
    ApplyReplacement(lines, {9, 0, 1, "ignored"});
    EXPECT_EQ(lines.size(), 5u);
}

TEST(EmptyDocument, FindsNothing)
{
    const Lines none;
    TStringLines view(none);
    EXPECT_EQ(FindAndReplaceInLines(view, {"x", "", O::EntireScope}).count, 0);
    EXPECT_EQ(FindAndReplaceInLines(view, {"x", "", O::Backwards}).count, 0);
}

TEST(CaretOutsideText, IsClampedToTheText)
{
    const Lines lines = {"cat", "cat"};
    TStringLines view(lines);
    EXPECT_EQ(FindAndReplaceInLines(view, {"cat", "", O::Backwards, {99, 99}}).selStart, (TSearchPos{1, 0}));
    EXPECT_EQ(FindAndReplaceInLines(view, {"cat", "", {}, {-5, 0}}).selStart, (TSearchPos{0, 0}));
    EXPECT_EQ(FindAndReplaceInLines(view, {"cat", "", {}, {99, 0}}).count, 0);
}

// ---- A repeated search moves on from the match it selected --------------------

struct TRepeatCase {
    const char* name;
    TSynSearchOptions options;
    TSearchSelection selection; // the match selected last, caret at its end
    // The remembered selection that a SelectedOnly search stays in; nullopt for plain searches.
    std::optional<TSearchSelection> scope;
    std::optional<TSearchMatch> expected;
};

void PrintTo(const TRepeatCase& c, std::ostream* os) { *os << c.name; }

class RepeatTest : public ::testing::TestWithParam<TRepeatCase> {};

TEST_P(RepeatTest, TakesTheNextMatchNeverTheSelectedOne)
{
    const TRepeatCase& c = GetParam();
    TStringLines view(kQuest);
    TSearchRequest request{"cat", "", c.options, c.selection.end, c.selection};
    // Points into the case table, which outlives the call.
    request.scope = c.scope ? &*c.scope : nullptr;
    const TSearchOutcome outcome = FindAndReplaceInLines(view, request);
    if (!c.expected) {
        EXPECT_EQ(outcome.count, 0);
        return;
    }
    ASSERT_EQ(outcome.count, 1);
    EXPECT_EQ(outcome.selStart, (TSearchPos{c.expected->line, c.expected->column}));
    EXPECT_EQ(outcome.selEnd, (TSearchPos{c.expected->line, c.expected->column + c.expected->length}));
}

// Backwards from a selected Cat at 12..15, the caret sits at 15, where that Cat would qualify
// again, so the run must pass it and take the cat at 4; forwards from the reversed selection, the
// caret is at 12 and the next match is CAT at 17. A remembered scope ending at {1,16} cuts off CAT
// at 17, while EntireScope starts the whole scope over and takes the cat at 4.
const TRepeatCase kRepeatCases[] = {
    {"FindPreviousAfterFindNext", O::Backwards, Sel({1, 12}, {1, 15}), std::nullopt, TSearchMatch{1, 4, 3}},
    {"FindNextAfterFindPrevious", {}, Sel({1, 15}, {1, 12}), std::nullopt, TSearchMatch{1, 17, 3}},
    {"SelectedOnlyGoesOnInTheRememberedSelection", O::SelectedOnly, Sel({1, 4}, {1, 7}),
     Sel({1, 0}, {2, 12}), TSearchMatch{1, 12, 3}},
    {"SelectedOnlyBackwards", O::SelectedOnly | O::Backwards, Sel({2, 12}, {2, 9}), Sel({1, 0}, {2, 12}),
     TSearchMatch{1, 17, 3}},
    {"SelectedOnlyEndsAtTheRememberedSelection", O::SelectedOnly, Sel({1, 12}, {1, 15}), Sel({1, 0}, {1, 16}),
     std::nullopt},
    {"SelectedOnlyWholeSelectionAgainWithEntireScope", O::SelectedOnly | O::EntireScope, Sel({1, 12}, {1, 15}),
     Sel({1, 0}, {1, 16}), TSearchMatch{1, 4, 3}},
};

INSTANTIATE_TEST_SUITE_P(Search, RepeatTest, ::testing::ValuesIn(kRepeatCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Whole runs are bounded and can be cancelled --------------------------------

// A pattern that backtracks a long time on every line without hitting the
// per-match limit.
Lines SlowLines(int count)
{
    // Twenty-one x's, a hyphen and y: (x+x+)+y never matches, because a hyphen stands before the
    // y, but it tries many splits of the x's before giving up.
    return Lines(static_cast<size_t>(count), "xxxxxxxxxxxxxxxxxxxxx-y");
}

TEST(RegexLimits, AWholeRunStopsAtItsTimeLimit)
{
    const Lines lines = SlowLines(1700);
    TStringLines view(lines);
    TSearchRequest request{"(x+x+)+y", "", O::RegularExpression | O::EntireScope};
    // Over 1700 such lines, 100 ms runs out before the run ends, which is reported as TimeLimit
    // and not as an error.
    request.timeLimit = std::chrono::milliseconds(100);
    const TSearchOutcome outcome = FindAndReplaceInLines(view, request);
    EXPECT_EQ(outcome.stopped, TSearchStop::TimeLimit);
    EXPECT_EQ(outcome.count, 0);
    EXPECT_TRUE(outcome.error.empty()) << outcome.error;
}

TEST(RegexLimits, ARunGoesInSlicesAndCanBeCancelled)
{
    const Lines lines = SlowLines(1700);
    TStringLines view(lines);
    Lines changed = lines;
    TSearchCallbacks callbacks;
    callbacks.replace = [&](const TReplacement& r) { ApplyReplacement(changed, r); };
    const TSearchRequest request{"(x+x+)+y|-", "+", O::RegularExpression | O::EntireScope | O::Replace | O::ReplaceAll};
    TSearchRun run(view, request, callbacks);
    // A 1 ms slice does not finish the run: Continue returns false, with at least one line done
    // but not all of them.
    EXPECT_FALSE(run.Continue(std::chrono::milliseconds(1)));
    EXPECT_FALSE(run.Finished());
    EXPECT_GE(run.LinesDone(), 1);
    EXPECT_LT(run.LinesDone(), run.LinesTotal());
    // Cancel ends the run at once; a later Continue returns true without searching further, even
    // with an hour to spend.
    run.Cancel();
    EXPECT_TRUE(run.Finished());
    EXPECT_TRUE(run.Continue(std::chrono::hours(1)));
    EXPECT_EQ(run.Outcome().stopped, TSearchStop::Cancelled);
    // What was replaced before the cancel stands, nothing after it.
    EXPECT_EQ(run.Outcome().replaced, run.LinesDone());
    // The hyphen is the only match on each line, so the replacements equal the lines done; the
    // first line has its '+', and the last line is untouched.
    EXPECT_EQ(changed[0], "xxxxxxxxxxxxxxxxxxxxx+y");
    EXPECT_EQ(changed.back(), lines.back());
}

TEST(RegexLimits, ARunThatEndsReportsItsReplacements)
{
    Lines lines = {"a-b-c", "d", "-"};
    TStringLines view(lines);
    TSearchCallbacks callbacks;
    callbacks.replace = [&](const TReplacement& r) { ApplyReplacement(lines, r); };
    const TSearchOutcome outcome =
        FindAndReplaceInLines(view, {"-", "+", O::EntireScope | O::Replace | O::ReplaceAll}, callbacks);
    EXPECT_EQ(outcome.replaced, 3);
    EXPECT_EQ(outcome.stopped, TSearchStop::None);
    EXPECT_EQ(lines, (Lines{"a+b+c", "d", "+"}));
}

// ---- Matches never split a character ----------------------------------------------

TEST(RegexCharacters, OneByteEscapeIsRefused)
{
    // \C matches a single byte and could split Ж, so the pattern is refused: there is an error, no
    // match and no change.
    Lines lines = {"aЖ"};
    TStringLines view(lines);
    TSearchCallbacks callbacks;
    callbacks.replace = [&](const TReplacement& r) { ApplyReplacement(lines, r); };
    const TSearchOutcome outcome =
        FindAndReplaceInLines(view, {"a\\C", "x", O::RegularExpression | O::EntireScope | O::Replace | O::ReplaceAll},
                              callbacks);
    EXPECT_FALSE(outcome.error.empty());
    EXPECT_EQ(outcome.count, 0);
    EXPECT_EQ(lines, (Lines{"aЖ"}));
}

struct TBoundaryCase {
    const char* name;
    const char* pattern;
};

class BoundaryTest : public ::testing::TestWithParam<TBoundaryCase> {};

// Every match of these patterns over text with Cyrillic letters and broken
// bytes starts and ends between characters.
TEST_P(BoundaryTest, EveryMatchLiesOnCharacterBoundaries)
{
    const std::string line = "aЖb\xD0 ё\x96z Жж";
    TSearchPattern pattern;
    ASSERT_TRUE(pattern.Compile(GetParam().pattern, O::RegularExpression));
    std::vector<TLineMatch> matches;
    pattern.FindInLine(line, matches);
    EXPECT_FALSE(matches.empty());
    // A position is a boundary at the line's start or end, or where its byte is not a UTF-8
    // continuation byte (10xxxxxx).
    const auto boundary = [&](size_t at) {
        return at == 0 || at >= line.size() || (static_cast<unsigned char>(line[at]) & 0xC0) != 0x80;
    };
    for (const TLineMatch& m : matches) {
        EXPECT_TRUE(boundary(m.start)) << m.start;
        EXPECT_TRUE(boundary(m.end)) << m.end;
    }
}

// Covers any single character, empty matches, a lookbehind, a word boundary, and \K, which moves
// the match start past the a.
const TBoundaryCase kBoundaryCases[] = {
    {"AnyCharacter", "."}, {"EmptyMatches", "x*"}, {"Lookbehind", "(?<=ж)"},
    {"WordBoundary", "\\b"}, {"ResetStart", "a\\K."},
};

INSTANTIATE_TEST_SUITE_P(Regex, BoundaryTest, ::testing::ValuesIn(kBoundaryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Lines that cannot hold a match are passed over -------------------------

struct TFilterCase {
    const char* name;
    const char* searchText;
    TSynSearchOptions options;
    const char* bytes; // the bytes a line must hold one of, in any order
};

void PrintTo(const TFilterCase& c, std::ostream* os) { *os << c.name; }

class FilterBytesTest : public ::testing::TestWithParam<TFilterCase> {};

TEST_P(FilterBytesTest, NamesBytesEveryMatchingLineHolds)
{
    const TFilterCase& c = GetParam();
    TSearchPattern pattern;
    ASSERT_TRUE(pattern.Compile(c.searchText, c.options));
    std::string bytes = pattern.FilterBytes();
    std::string expected = c.bytes;
    std::sort(bytes.begin(), bytes.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(bytes, expected);
}

// A search that ignores case names one letter in both cases, and MatchCase names one exact byte;
// "tidy" passes over its other letters for d, and "tea" takes its first letter. A regular
// expression, or a search text that is not whole UTF-8, names no bytes, so no line is passed over.
const TFilterCase kFilterCases[] = {
    {"LetterInBothCases", "door", {}, "dD"},
    {"CommonLettersPassedOver", "tidy", {}, "dD"},
    {"AllCommonTakesTheFirst", "tea", {}, "tT"},
    {"DigitOnce", "room7", O::MatchCase, "m"},
    {"MatchCaseExactByte", "Door", O::MatchCase, "D"},
    // п (D0 BF) and П (D0 9F): their last bytes.
    {"CyrillicInBothCases", "\xD0\xBF\xD0\xBE", {}, "\xBF\x9F"},
    // р (D1 80) and Р (D0 A0) differ in both bytes.
    {"CyrillicLeadBytesDiffer", "\xD1\x80", {}, "\x80\xA0"},
    {"RegularExpressionNone", "d.or", O::RegularExpression, ""},
    {"BrokenByteNone", "\xD1", {}, ""},
};

INSTANTIATE_TEST_SUITE_P(Search, FilterBytesTest, ::testing::ValuesIn(kFilterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Lines that look ahead by scanning, and remember which lines were read.
class SeekingLines : public TStringLines {
public:
    // Keeps a reference to the lines, so they must outlive this view.
    explicit SeekingLines(const Lines& lines) : TStringLines(lines), m_lines(lines) {}
    std::string_view Line(int index) const override
    {
        // Records every line index the engine reads through this view.
        read.push_back(index);
        return TStringLines::Line(index);
    }
    // Looks from from to to inclusive, in either direction, for the first line that holds any of
    // the bytes; when none does, it returns one step beyond to, for example 8 forwards to 7, or -1
    // backwards to 0.
    int SeekLine(int from, int to, std::string_view bytes) const override
    {
        const int dir = to >= from ? 1 : -1;
        for (int i = from; i != to + dir; i += dir)
            if (m_lines[static_cast<size_t>(i)].find_first_of(bytes) != std::string::npos)
                return i;
        return to + dir;
    }
    mutable std::vector<int> read;

private:
    const Lines& m_lines;
};

TEST(SearchSeek, AFindReadsOnlyLinesThatMayMatchAndFindsWhatAPlainRunFinds)
{
    const Lines lines = {"alpha", "d is here", "nothing", "the DOOR", "more", "\xD0\x9F\xD0\xBE", "door", "end"};
    struct TRun {
        const char* text;
        TSynSearchOptions options;
        TSearchPos caret;
    };
    const TRun runs[] = {
        {"door", {}, {0, 0}},
        {"door", O::Backwards, {7, 3}},
        {"door", O::MatchCase, {0, 0}},
        {"\xD0\xBF\xD0\xBE", {}, {0, 0}},
        {"\xD0\xBF\xD0\xBE", O::Backwards, {7, 0}},
        {"zebra", {}, {0, 0}},
    };
    for (const TRun& run : runs) {
        SCOPED_TRACE(run.text);
        TSearchRequest request;
        request.searchText = run.text;
        request.options = run.options;
        request.caret = run.caret;
        TStringLines plain(lines);
        // A plain TStringLines run gives the reference result, which the seeking view must
        // reproduce.
        const TSearchOutcome expected = FindAndReplaceInLines(plain, request, {});
        SeekingLines seeking(lines);
        const TSearchOutcome outcome = FindAndReplaceInLines(seeking, request, {});
        EXPECT_EQ(outcome.count, expected.count);
        EXPECT_EQ(outcome.selStart, expected.selStart);
        EXPECT_EQ(outcome.selEnd, expected.selEnd);
        TSearchPattern pattern;
        ASSERT_TRUE(pattern.Compile(run.text, run.options));
        const std::string filter = pattern.FilterBytes();
        ASSERT_FALSE(filter.empty());
        // Every line actually read must hold one of the filter bytes, so the other lines were
        // passed over by SeekLine rather than read and rejected.
        for (const int line : seeking.read)
            EXPECT_NE(lines[static_cast<size_t>(line)].find_first_of(filter), std::string::npos) << line;
        // "alpha", "nothing" and "more" hold none of the bytes looked for: never read.
        for (const int skipped : {0, 2, 4})
            EXPECT_EQ(std::count(seeking.read.begin(), seeking.read.end(), skipped), 0) << skipped;
    }
}

} // namespace
