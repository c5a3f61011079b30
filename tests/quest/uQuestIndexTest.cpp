/*
 * Checks the quest parser and index against expected results: how one line yields a head or
 * references, which diagnostics a quest earns, how several files form one quest, and how renames
 * and completions are planned. Many tests compare two indexes through describe(), a text dump of
 * every list and lookup, so an index changed in place by ReplaceLines or RemoveFile must read the
 * same as a fresh one that describeWhole builds from the final lines. Files are numbered in the
 * order AddFile is called, and removing one moves the later ones down a number, so both indexes
 * must add their files in the same order.
 */
#include "quest/uQuestIndex.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace {

// Every list of the index, one entry a line, so that a difference reads at a glance.
std::string describe(const TQuestIndex& index)
{
    std::ostringstream out;
    // Each list is written in its stored order, so an edited index holding the same entries in
    // another order still reads differently.
    for (const TQuestHead& h : index.Heads())
        out << "head " << h.Name << " f" << h.File << " l" << h.Line << "-" << h.EndLine << " c" << h.Column << " b"
            << h.Byte << "/" << h.NameByte << "+" << h.NameBytes << " loc" << h.Location << "\n";
    for (const TQuestLocation& l : index.Locations())
        out << "location " << l.Name << " f" << l.File << " l" << l.Line << "-" << l.EndLine << " c" << l.Column
            << " head" << l.Head << " x" << l.HeadCount << " refs" << l.StaticRefs << "\n";
    for (const TQuestReference& r : index.References())
        out << "ref " << QuestRefKindName(r.Kind) << " " << r.Target << (r.Dynamic ? " dynamic" : "") << " f" << r.File
            << " l" << r.Line << " c" << r.Column << "+" << r.Length << " b" << r.Byte << "+" << r.Bytes << " head"
            << r.Head << " loc" << r.Location << " to" << r.Resolved << (r.WordAfter ? " wordafter" : "")
            << (r.InLink ? " link" : "") << " menu[" << r.MenuPrefix() << "]\n";
    for (const TQuestInclude& i : index.Includes())
        out << "include " << i.Written << " " << i.Path << " f" << i.File << " l" << i.Line << " c" << i.Column << " b"
            << i.Byte << "+" << i.Bytes << " to" << i.Target << "\n";
    for (const TQuestDiagnostic& d : index.Diagnostics())
        out << QuestSeverityName(d.Severity) << " " << QuestDiagCodeName(d.Code) << " " << d.Name << " f" << d.File
            << " l" << d.Line << " c" << d.Column << " b" << d.Byte << "+" << d.Bytes << "\n";
    // The lookups follow the lists: FindLocation is asked for each location name and each
    // reference target, so a disagreement in name lookup shows even where the lists agree.
    for (const TQuestLocation& l : index.Locations())
        out << "find " << l.Name << " " << index.FindLocation(l.Name) << "\n";
    for (const TQuestReference& r : index.References())
        out << "find " << r.Target << " " << index.FindLocation(r.Target) << "\n";
    // Every line of every file gets its head and section, so line counts and section bounds are
    // compared too.
    for (int f = 0; f < index.FileCount(); ++f)
        for (int line = 0; line < index.LineCount(f); ++line)
            out << "at " << f << ":" << line << " head" << index.HeadAt(f, line) << " section" << index.SectionAt(f, line)
                << "\n";
    return out.str();
}

// An index of the files read whole.
std::string describeWhole(const std::vector<std::pair<std::string, std::vector<std::string>>>& files)
{
    // Files are added in the order given, and that order fixes their numbers, so callers list them
    // as the compared index added them.
    TQuestIndex whole;
    for (const auto& [path, lines] : files)
        whole.SetLines(whole.AddFile(path), lines);
    return describe(whole);
}

// --- Heads ----------------------------------------------------------------

struct HeadCase {
    const char* name;
    const char* line;
    const char* expected; // the location name, nullptr for no head
    int column;           // of the ":"
};

// gtest finds this overload by argument-dependent lookup in this namespace and prints a failing
// case by its name.
void PrintTo(const HeadCase& c, std::ostream* os) { *os << c.name; }

// Columns count characters from 1, a tab as one: "  \t:cave" has its ':' at 4, and "  :Пещера" at
// 3 though the name's bytes run longer. A head needs ':' first after blanks, and a name left once
// the text from ';' or '&' on is cut and the blanks are trimmed.
const HeadCase kHeadCases[] = {
    {"PlainHead", ":start", "start", 1},
    {"IndentedHead", "  \t:cave", "cave", 4},
    {"CommentIsCut", ":start ; begin here", "start", 1},
    {"AmpersandIsCut", ":shop & pln Welcome", "shop", 1},
    {"BlanksAroundTheName", ":   dark room   ", "dark room", 1},
    {"CyrillicName", "  :Пещера", "Пещера", 3},
    {"EmptyNameIsNoHead", ":", nullptr, 0},
    {"CommentOnlyIsNoHead", ": ; nothing", nullptr, 0},
    {"AmpersandFirstIsNoHead", ":&goto x", nullptr, 0},
    {"ColonNotFirstIsNoHead", "pln :no", nullptr, 0},
    {"EmptyLine", "", nullptr, 0},
};

class QuestHead : public testing::TestWithParam<HeadCase> {};

TEST_P(QuestHead, NameAndColumn)
{
    const HeadCase& c = GetParam();
    const TQuestLineHead h = ParseQuestHead(c.line);
    // A case with no expected name checks only that no head is found; Name and Column are then not
    // looked at.
    if (!c.expected) {
        EXPECT_FALSE(h.Present);
        return;
    }
    ASSERT_TRUE(h.Present);
    EXPECT_EQ(h.Name, c.expected);
    EXPECT_EQ(h.Column, c.column);
    // NameByte and NameBytes are a byte span in the line, not characters, and must cover exactly
    // the trimmed name: for ":   dark room   " that is "dark room" without the blanks around it.
    EXPECT_EQ(std::string_view(c.line).substr(static_cast<size_t>(h.NameByte), static_cast<size_t>(h.NameBytes)),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rules, QuestHead, testing::ValuesIn(kHeadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- References -------------------------------------------------------------

struct RefCase {
    const char* name;
    const char* line;
    std::vector<std::string> expected; // "KIND TARGET @COLUMN"
};

void PrintTo(const RefCase& c, std::ostream* os) { *os << c.name; }

// Gives each reference of a line as "KIND TARGET @COLUMN" and, on the way, checks that the menu
// prefix followed by the reference's byte span rebuilds its target.
std::vector<std::string> refsOf(std::string_view line)
{
    std::vector<TQuestLineRef> refs;
    ParseQuestRefs(line, refs);
    std::vector<std::string> out;
    for (const TQuestLineRef& r : refs) {
        out.push_back(std::string(QuestRefKindName(r.Kind)) + " " + r.Target + " @" + std::to_string(r.Column));
        // For a menu item the span covers only the item: in "[[Take|take_|apple, old_coin]]" the
        // target "take_apple" is the prefix "take_" plus the span "apple".
        EXPECT_EQ(std::string(r.MenuPrefix()) + std::string(line.substr(static_cast<size_t>(r.Byte), static_cast<size_t>(r.Bytes))),
                  r.Target);
    }
    return out;
}

// Columns count characters from 1 up to the target's first letter: in "pln Hi & goto a & proc b"
// the 'a' is the 15th character. A line splits into pieces at '&' and at whole-word then or else.
// Each piece must start with goto, proc or btn and a blank, trailing blanks leave the target, and
// a btn target stops at its comma.
const RefCase kRefCases[] = {
    {"PlainGoto", "goto cave", {"goto cave @6"}},
    {"IndentedProcWithTab", "  proc\tinit", {"proc init @8"}},
    {"KeywordCaseIgnored", "GoTo Cave", {"goto Cave @6"}},
    {"BtnWithCaption", "btn cave, Go into the cave", {"btn cave @5"}},
    {"BtnWithoutCaption", "btn cave", {"btn cave @5"}},
    {"BtnCaptionHoldsGotoText", "btn hall, goto the hall", {"btn hall @5"}},
    {"CommentIsCut", "goto cave ; goto nowhere", {"goto cave @6"}},
    {"CommentedOutLine", "; goto cave", {}},
    {"AmpersandSplits", "pln Hi & goto a & proc b", {"goto a @15", "proc b @24"}},
    {"ThenElseSplit", "if x=1 then goto a else goto b", {"goto a @18", "goto b @30"}},
    {"ThenElseCaseIgnored", "IF x=1 THEN goto a ELSE btn b", {"goto a @18", "btn b @29"}},
    {"ThenWithinAWordDoesNotSplit", "goto athens", {"goto athens @6"}},
    {"ThenAfterUnderscoreDoesNotSplit", "goto my_then", {"goto my_then @6"}},
    {"ThenBeforeDigitDoesNotSplit", "goto then2", {"goto then2 @6"}},
    {"ThenAfterCyrillicDoesNotSplit", "goto жthen", {"goto жthen @6"}},
    {"TargetWithBlanks", "goto dark  room  ", {"goto dark  room @6"}},
    {"KeywordNeedsBlank", "gotocave", {}},
    {"KeywordAloneIsNoReference", "goto", {}},
    {"EmptyTargetIsNoReference", "goto   , x", {}},
    {"KeywordMustStartThePiece", "pln goto cave", {}},
    {"DynamicTarget", "goto room#n#", {"goto room#n# @6"}},
    {"CyrillicColumnCountsCharacters", "pln Привет & goto Пещера", {"goto Пещера @19"}},
    {"HeadLineHoldsNoReference", ":a then goto b & goto c", {}},
    {"ButtonTargetOfStatements", "btn proc test_proc, Check", {"proc test_proc @10"}},
    {"ActionButtonGivesItsGoto", "btn gold = gold - 5 & goto inn, Pay", {"goto inn @28"}},
    {"ActionButtonGivesNoLocationOfItsOwn", "btn n=n+1, Count", {}},
    {"ButtonTargetRunsToTheComma", "btn a & goto b, B", {"goto b @14"}},
    {"LinkNamesItsText", "pln Go [[north]] now", {"btn north @10"}},
    {"LinkWithATarget", "p [[Go| hall ]] & goto x", {"btn hall @9", "goto x @24"}},
    {"LinkOfStatements", "pln [[Pay|gold=gold-1 & goto inn]]", {"goto inn @30"}},
    {"MenuNamesEachItem", "pln [[Take|take_|apple, old_coin]]", {"btn take_apple @18", "btn take_old_coin @25"}},
    {"LinksOnlyInPrintedText", "instr x=[[a]]", {}},
    {"AmpersandInsideALinkDoesNotSplit", "println [[a|b & goto c]] & goto d", {"goto c @22", "goto d @33"}},
    {"CommaInsideALinkIsNoButtonComma", "btn x [[a,b]] & goto y", {"btn x [[a,b]] @5", "goto y @22"}},
};

class QuestRefs : public testing::TestWithParam<RefCase> {};

TEST_P(QuestRefs, KindTargetAndColumn)
{
    // Links inside printed text count as btn references to their text or target, or, when they
    // hold statements, give those statements' references; inside the brackets neither '&' nor ','
    // splits the line.
    EXPECT_EQ(refsOf(GetParam().line), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rules, QuestRefs, testing::ValuesIn(kRefCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Diagnostics ------------------------------------------------------------

// "FILE:LINE:COL: SEVERITY: NAME [CODE]" with 1-based lines.
std::vector<std::string> diagnosticsOf(const TQuestIndex& index)
{
    // Diagnostics are listed in the index's own order. File stays a 0-based number and Line is
    // printed from 1, while Column already counts from 1 as stored: "goto hal" reports 6.
    std::vector<std::string> out;
    for (const TQuestDiagnostic& d : index.Diagnostics())
        out.push_back(std::to_string(d.File) + ":" + std::to_string(d.Line + 1) + ":" + std::to_string(d.Column)
                      + ": " + QuestSeverityName(d.Severity) + ": " + d.Name + " [" + QuestDiagCodeName(d.Code)
                      + "]");
    return out;
}

struct DiagCase {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> expected;
};

void PrintTo(const DiagCase& c, std::ostream* os) { *os << c.name; }

// Names match without regard to case, Cyrillic included. A duplicate head warns at each head after
// the first. A location no reference reaches is a note, except the quest's first one and those
// named common, common_… or use_… in any case. A dynamic target names every location that begins
// with its text before the first '#', so "#where#" names them all.
const DiagCase kDiagCases[] = {
    {"AllLinked", {":start", "goto hall", ":hall", "btn start, Back"}, {}},
    {"MissingTarget",
     {":start", "goto hal"},
     {"0:2:6: error: hal [missing-location]"}},
    {"LatinCaseIgnored", {":Start", "goto HALL", ":hall", "goto start"}, {}},
    {"CyrillicCaseIgnored", {":Начало", "goto ЗАЛ", ":зал", "btn нАЧАЛО, Назад"}, {}},
    {"DuplicateHeadWarnedAfterTheFirst",
     {":start", "goto hall", ":hall", "  :HALL ; again", ":hall"},
     {"0:4:3: warning: HALL [duplicate-location]", "0:5:1: warning: hall [duplicate-location]"}},
    {"UnreferencedLocationIsANote",
     {":start", ":lonely", "goto start"},
     {"0:2:1: note: lonely [unreferenced-location]"}},
    {"FirstLocationNeedsNoReference", {"; intro", ":start"}, {}},
    {"CommonAndUseNeedNoReference", {":start", ":common", ":Common_1", ":USE_lamp", ":commoner"},
     {"0:5:1: note: commoner [unreferenced-location]"}},
    {"DynamicTargetIsNeverMissing", {":start", "goto room#n#"}, {}},
    {"DynamicPrefixNamesLocations",
     {":start", "goto room#n#", ":room1", ":Room2", ":hall"},
     {"0:5:1: note: hall [unreferenced-location]"}},
    {"DynamicWithEmptyPrefixNamesEverything", {":start", "proc #where#", ":a", ":b"}, {}},
    {"DynamicPrefixOfCyrillicName", {":start", "goto КОМН#n#", ":комната1", ":зал"},
     {"0:4:1: note: зал [unreferenced-location]"}},
    {"ReferenceInACommentDoesNotCount",
     {":start", "; goto lonely", ":lonely"},
     {"0:3:1: note: lonely [unreferenced-location]"}},
    {"MissingInclude",
     {":start", "  %include parts\\x.qst ; the rest", "%include main.qst"},
     {"0:2:12: error: parts/x.qst [missing-include]"}},
    {"SortedByLineAndColumn",
     {":start", "goto x & goto y", ":z"},
     {"0:2:6: error: x [missing-location]", "0:2:15: error: y [missing-location]",
      "0:3:1: note: z [unreferenced-location]"}},
};

class QuestDiagnostics : public testing::TestWithParam<DiagCase> {};

TEST_P(QuestDiagnostics, Listed)
{
    TQuestIndex index;
    // The file has no folder, so in the MissingInclude case "%include main.qst" names this very
    // file and is no error, while "parts\x.qst" becomes "parts/x.qst" and is missing.
    index.SetLines(index.AddFile("main.qst"), GetParam().lines);
    EXPECT_EQ(diagnosticsOf(index), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rules, QuestDiagnostics, testing::ValuesIn(kDiagCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The model as a whole --------------------------------------------------

TEST(QuestIndex, TwoFilesFormOneQuest)
{
    TQuestIndex index;
    const int main = index.AddFile("main.qst");
    const int part = index.AddFile("part.qst");
    // SetText takes whole texts; the CRLF line ends of main and the LF ends of part give the same
    // kind of lines.
    index.SetText(main, ":start\r\ngoto forest\r\n:hall\r\nbtn start, Back\r\n");
    index.SetText(part, ":forest\ngoto hall\n:start\n:nowhere\n");

    // Four locations, not five: the second "start", in part.qst, duplicates main's and adds none.
    ASSERT_EQ(index.Locations().size(), 4u);
    const TQuestLocation& forest = index.Locations()[static_cast<size_t>(index.FindLocation("FOREST"))];
    EXPECT_EQ(forest.File, part);
    EXPECT_EQ(forest.Line, 0);
    EXPECT_EQ(forest.EndLine, 1);
    EXPECT_EQ(forest.StaticRefs, 1);
    // The first file's first location starts the quest; part.qst's own first does not.
    EXPECT_EQ(diagnosticsOf(index), (std::vector<std::string>{"1:3:1: warning: start [duplicate-location]",
                                                               "1:4:1: note: nowhere [unreferenced-location]"}));

    // References are numbered across files in file order: main's "goto forest" and "btn start" are
    // 0 and 1, so part's "goto hall" is 2.
    const TQuestReference& toHall = index.References()[2];
    EXPECT_EQ(toHall.File, part);
    EXPECT_EQ(toHall.Target, "hall");
    // Location is the section the reference stands in, while Resolved is the location it names,
    // here one in the other file.
    EXPECT_EQ(toHall.Location, index.FindLocation("forest"));
    EXPECT_EQ(index.Locations()[static_cast<size_t>(toHall.Resolved)].File, main);

    // With part.qst gone, its heads and references leave with it: forest is now missing, and hall,
    // reached only from part.qst, is unreferenced.
    index.RemoveFile(part);
    EXPECT_EQ(diagnosticsOf(index), (std::vector<std::string>{"0:2:6: error: forest [missing-location]",
                                                               "0:3:1: note: hall [unreferenced-location]"}));
}

// The references of every file are kept in one list: a file taken out of
// the middle, and edits of the files around it, leave what reading the
// remaining files whole gives.
TEST(QuestIndex, FileRemovedBetweenOthersLeavesWhatAFullReadGives)
{
    // The three files reference one another, so removing b.qst leaves c's "goto b1" naming nothing
    // in both indexes alike.
    std::vector<std::string> a{":start", "goto b1", "btn c1, To c"};
    const std::vector<std::string> b{":b1", "goto start & goto c1"};
    std::vector<std::string> c{":c1", "goto b1", "p [[back|start]]"};
    TQuestIndex index;
    index.SetLines(index.AddFile("/q/a.qst"), a);
    index.SetLines(index.AddFile("/q/b.qst"), b);
    index.SetLines(index.AddFile("/q/c.qst"), c);
    ASSERT_EQ(describe(index), describeWhole({{"/q/a.qst", a}, {"/q/b.qst", b}, {"/q/c.qst", c}}));

    // Removing file 1 moves c.qst down to number 1, the number the ReplaceLines calls below use.
    index.RemoveFile(1);
    EXPECT_EQ(describe(index), describeWhole({{"/q/a.qst", a}, {"/q/c.qst", c}}));

    // An edit read at once (the lists follow it), then two edits read together.
    index.ReplaceLines(1, 1, 1, std::vector<std::string>{"goto start", "goto nowhere"});
    c = {":c1", "goto start", "goto nowhere", "p [[back|start]]"};
    EXPECT_EQ(describe(index), describeWhole({{"/q/a.qst", a}, {"/q/c.qst", c}}));
    index.ReplaceLines(0, 0, 0, std::vector<std::string>{"; first", "goto c1"});
    index.ReplaceLines(1, 3, 1, std::vector<std::string>{});
    a.insert(a.begin(), {"; first", "goto c1"});
    c.pop_back();
    EXPECT_EQ(describe(index), describeWhole({{"/q/a.qst", a}, {"/q/c.qst", c}}));
}

TEST(QuestIndex, SectionsAndLookups)
{
    TQuestIndex index;
    const int f = index.AddFile("q");
    index.SetLines(f, std::vector<std::string>{"goto start", ":start", "pln a & goto end", "", ":end", "btn start"});

    const auto& heads = index.Heads();
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(heads[0].EndLine, 3);
    EXPECT_EQ(heads[1].EndLine, 5);

    const auto& refs = index.References();
    ASSERT_EQ(refs.size(), 3u);
    EXPECT_EQ(refs[0].Head, -1); // before the first head
    EXPECT_EQ(refs[0].Location, -1);
    EXPECT_EQ(refs[1].Location, index.FindLocation("start"));
    EXPECT_EQ(refs[2].Location, index.FindLocation("end"));

    // These columns are 0-based caret positions. In "pln a & goto end" the target "end" takes
    // characters 13 to 15, so carets 13 through 16, the one right after it, find reference 1, and
    // 12 finds none.
    EXPECT_EQ(index.ReferenceAt(f, 2, 12), -1); // on "goto"
    EXPECT_EQ(index.ReferenceAt(f, 2, 13), 1);  // first character of the target
    EXPECT_EQ(index.ReferenceAt(f, 2, 16), 1);  // right after it
    // HeadAt answers only on a head's own line, while SectionAt gives the head whose section holds
    // the line, or -1 before the first head.
    EXPECT_EQ(index.HeadAt(f, 4), 1);
    EXPECT_EQ(index.HeadAt(f, 3), -1);
    EXPECT_EQ(index.SectionAt(f, 3), 0);
    EXPECT_EQ(index.SectionAt(f, 0), -1);
    EXPECT_EQ(index.ReferencesTo(index.FindLocation("START")), (std::vector<int>{0, 2}));
}

// Random edits applied line-wise give what a fresh index of the result gives.
TEST(QuestIndex, ReplaceLinesMatchesAFullRead)
{
    // The pool mixes heads, comments, blank lines, then/else splits and a dynamic target, so
    // random edits keep making and breaking sections, duplicates and missing targets.
    const std::vector<std::string> pool = {":a", ":b", "goto a", "btn b, B", "pln x & proc c", ":c ; c", "",
                                           "if 1 then goto d else goto a", ":d", "goto e#"};
    // A fixed seed repeats the same edits on each run with a given standard library;
    // uniform_int_distribution's output is not fixed across libraries.
    std::mt19937 rng(7);
    // pick(n) returns a value from 0 to n inclusive.
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n)(rng); };
    std::vector<std::string> lines;
    TQuestIndex edited;
    const int f = edited.AddFile("q");
    for (int step = 0; step < 300; ++step) {
        // first may equal the line count, which appends at the end; removed is at most 3 and never
        // runs past the last line, and up to 3 fresh lines come in.
        const int first = static_cast<int>(pick(lines.size()));
        const int removed = static_cast<int>(pick(std::min<size_t>(3, lines.size() - static_cast<size_t>(first))));
        std::vector<std::string> fresh(pick(3));
        for (std::string& l : fresh)
            l = pool[pick(pool.size() - 1)];
        edited.ReplaceLines(f, first, removed, fresh);
        lines.erase(lines.begin() + first, lines.begin() + first + removed);
        lines.insert(lines.begin() + first, fresh.begin(), fresh.end());

        // A fresh index is built from the mirrored lines at every step, so the first step that
        // goes wrong is reported with its number.
        TQuestIndex whole;
        whole.SetLines(whole.AddFile("q"), lines);
        ASSERT_EQ(edited.LineCount(f), static_cast<int>(lines.size()));
        ASSERT_EQ(describe(edited), describe(whole)) << "step " << step;
        // Beyond describe, the stored lists are compared whole with ==, which covers any field
        // describe leaves out.
        ASSERT_EQ(edited.Heads(), whole.Heads()) << "step " << step;
        ASSERT_EQ(edited.References(), whole.References()) << "step " << step;
        ASSERT_EQ(edited.Diagnostics(), whole.Diagnostics()) << "step " << step;
        ASSERT_EQ(edited.Locations(), whole.Locations()) << "step " << step;
    }
}

// --- Rename -----------------------------------------------------------------

std::vector<std::string> applyRename(std::vector<std::string> lines, const TQuestRename& plan)
{
    for (const TQuestEdit& e : plan.Edits)
        lines[static_cast<size_t>(e.Line)].replace(static_cast<size_t>(e.Byte), static_cast<size_t>(e.Bytes), e.Text);
    return lines;
}

TEST(QuestRename, RenamesHeadsAndStaticReferencesOnly)
{
    const std::vector<std::string> lines = {":start", "goto hall & btn HALL, Hall", ":hall ; the hall",
                                            "goto hall#n", ":Hall", "goto start"};
    TQuestIndex index;
    index.SetLines(index.AddFile("q"), lines);
    // The new name is trimmed. The heads spelled hall and Hall and every static reference in any
    // case are renamed, the comment after ":hall" stays, and the dynamic "goto hall#n" is left as
    // written.
    const TQuestRename plan = PlanQuestRename(index, index.FindLocation("hall"), "  Зал ");
    ASSERT_EQ(plan.Error, TQuestRenameError::None);
    EXPECT_EQ(applyRename(lines, plan),
              (std::vector<std::string>{":start", "goto Зал & btn Зал, Hall", ":Зал ; the hall", "goto hall#n",
                                        ":Зал", "goto start"}));
}

TEST(QuestRename, LinksAndMenusAreRenamed)
{
    const std::vector<std::string> lines = {":start", "pln [[hall]] or [[Run|hall]] & btn goto hall, G",
                                            "pln [[Take|ha|ll, x]]", ":hall", ":hax"};
    TQuestIndex index;
    index.SetLines(index.AddFile("q"), lines);
    // Link texts, link targets and the btn target "goto hall" are renamed. In the menu
    // "[[Take|ha|ll, x]]" the target is the prefix "ha" plus the item "ll", so only the item
    // changes, to "rbour", and ":hax" is untouched.
    const TQuestRename plan = PlanQuestRename(index, index.FindLocation("hall"), "harbour");
    ASSERT_EQ(plan.Error, TQuestRenameError::None);
    EXPECT_EQ(applyRename(lines, plan),
              (std::vector<std::string>{":start", "pln [[harbour]] or [[Run|harbour]] & btn goto harbour, G",
                                        "pln [[Take|ha|rbour, x]]", ":harbour", ":hax"}));
    // "room" does not begin with the menu prefix "ha", so it cannot be written as that item and
    // the plan is refused.
    EXPECT_EQ(PlanQuestRename(index, index.FindLocation("hall"), "room").Error, TQuestRenameError::MenuPrefix);
}

TEST(QuestRename, RefusedWhenTheTextAroundWouldReadOtherwise)
{
    // Each case is a new name that would change how the line splits or what kind of reference it
    // is. After "ax" the then of "a.then" sits inside a word and no longer splits, while "a-"
    // keeps it apart. "x=1" turns the button into one of statements, and "goto x" gives the button
    // a goto, yet in "goto goto x" the target is simply longer. "b|c" would give the link the
    // target c.
    struct TCase {
        std::vector<std::string> Lines;
        const char* NewName;
        TQuestRenameError Expected;
    } cases[] = {
        {{":s", "goto a.then goto b", ":a.", ":b"}, "ax", TQuestRenameError::ChangesReading},
        {{":s", "goto a.then goto b", ":a.", ":b"}, "a-", TQuestRenameError::None},
        {{":s", "btn a., Go", ":a."}, "x=1", TQuestRenameError::ChangesReading},
        {{":s", "btn a., Go", ":a."}, "goto x", TQuestRenameError::ChangesReading},
        {{":s", "goto a.", ":a."}, "goto x", TQuestRenameError::None},
        {{":s", "pln [[a.]]", ":a."}, "b|c", TQuestRenameError::ChangesReading},
    };
    // SCOPED_TRACE labels any failure with the new name, since all cases share one test.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.NewName);
        TQuestIndex index;
        index.SetLines(index.AddFile("q"), c.Lines);
        EXPECT_EQ(PlanQuestRename(index, index.FindLocation("a."), c.NewName).Error, c.Expected);
    }
}

TEST(QuestIndex, IncludedFileGivenIsNoProblem)
{
    TQuestIndex index;
    // The include path is taken from the folder of q/_main.qst, so "parts\one.qst" names
    // q/parts/one.qst. The reported column, 10, is that of the path's first character.
    index.SetLines(index.AddFile("q/_main.qst"), std::vector<std::string>{":start", "%include parts\\one.qst", "goto one"});
    EXPECT_EQ(diagnosticsOf(index), (std::vector<std::string>{"0:2:10: error: parts/one.qst [missing-include]",
                                                              "0:3:6: error: one [missing-location]"}));
    // Adding the named file clears both errors at once: the include gains a target, and its ":one"
    // satisfies "goto one"; Target is that file's number.
    index.SetLines(index.AddFile("q/parts/one.qst"), std::vector<std::string>{":one"});
    EXPECT_EQ(diagnosticsOf(index), std::vector<std::string>{});
    ASSERT_EQ(index.Includes().size(), 1u);
    EXPECT_EQ(index.Includes()[0].Target, 1);
}

struct RenameErrorCase {
    const char* name;
    const char* newName;
    TQuestRenameError expected;
};

void PrintTo(const RenameErrorCase& c, std::ostream* os) { *os << c.name; }

// Names are checked trimmed and without regard to case, yet the location's own name in another
// case is allowed. ';', '&', ',' and '#' and a whole-word then are refused, while then inside a
// word is not.
const RenameErrorCase kRenameErrors[] = {
    {"ExistingName", "START", TQuestRenameError::NameExists},
    {"ExistingCyrillicName", "пещера", TQuestRenameError::NameExists},
    {"SameNameOtherCase", "HALL", TQuestRenameError::None},
    {"Empty", "   ", TQuestRenameError::EmptyName},
    {"Semicolon", "a;b", TQuestRenameError::BadName},
    {"Ampersand", "a&b", TQuestRenameError::BadName},
    {"Comma", "a,b", TQuestRenameError::BadName},
    {"Hash", "a#", TQuestRenameError::BadName},
    {"WholeWordThen", "now then", TQuestRenameError::BadName},
    {"ThenInsideAWord", "athena", TQuestRenameError::None},
};

class QuestRenameErrors : public testing::TestWithParam<RenameErrorCase> {};

TEST_P(QuestRenameErrors, Checked)
{
    TQuestIndex index;
    index.SetLines(index.AddFile("q"), std::vector<std::string>{":start", ":hall", ":Пещера"});
    EXPECT_EQ(PlanQuestRename(index, index.FindLocation("hall"), GetParam().newName).Error, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rules, QuestRenameErrors, testing::ValuesIn(kRenameErrors),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// --- Completion ---------------------------------------------------------------

struct CompletionCase {
    const char* name;
    // Text of the line up to the caret, the only input QuestCompletionAt takes.
    const char* before;
    TQuestCompletionKind kind;
    // The start of the word already typed, checked only when Kind is not None.
    const char* entered;
};

void PrintTo(const CompletionCase& c, std::ostream* os) { *os << c.name; }

// Location names are offered after goto, proc or btn and a blank, up to a btn's comma. Keywords
// are offered at the start of a piece, after '&', then or else. Inside printed text or after ';'
// nothing is offered, and "goto" with no blank yet is still a keyword being typed.
const CompletionCase kCompletionCases[] = {
    {"AfterGoto", "goto ", TQuestCompletionKind::Locations, ""},
    {"PartOfTheName", "  GOTO Ha", TQuestCompletionKind::Locations, "Ha"},
    {"AfterProcWithTab", "proc\t", TQuestCompletionKind::Locations, ""},
    {"BtnBeforeTheComma", "btn ca", TQuestCompletionKind::Locations, "ca"},
    {"BtnCaptionIsNoName", "btn cave, Go", TQuestCompletionKind::None, ""},
    {"AfterThen", "if a=1 then goto x", TQuestCompletionKind::Locations, "x"},
    {"AfterAmpersand", "pln Hi & btn ", TQuestCompletionKind::Locations, ""},
    {"LineStartGivesKeywords", "", TQuestCompletionKind::Keywords, ""},
    {"PartOfAKeyword", "  go", TQuestCompletionKind::Keywords, "go"},
    {"StatementAfterElse", "if a then pln x else p", TQuestCompletionKind::Keywords, "p"},
    {"InsideATextNothing", "pln Hello wor", TQuestCompletionKind::None, ""},
    {"InACommentNothing", "goto x ; goto ", TQuestCompletionKind::None, ""},
    {"KeywordWithoutBlankIsAKeyword", "goto", TQuestCompletionKind::Keywords, "goto"},
};

class QuestCompletion : public testing::TestWithParam<CompletionCase> {};

TEST_P(QuestCompletion, Context)
{
    const TQuestCompletion c = QuestCompletionAt(GetParam().before);
    EXPECT_EQ(c.Kind, GetParam().kind);
    if (c.Kind != TQuestCompletionKind::None)
        EXPECT_EQ(c.Entered, GetParam().entered);
}

INSTANTIATE_TEST_SUITE_P(Rules, QuestCompletion, testing::ValuesIn(kCompletionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QuestCompletionWords, FirstWordOfEachPanelEntryOnce)
{
    // Each entry gives its word before the first blank or '|', a blank entry gives none, and a
    // word already seen in any case is dropped with the first spelling kept.
    EXPECT_EQ(QuestKeywordWords({"goto <location>", "btn <location>,<text>", "end", "  ", "inv+ <[count,]item>",
                                 "GOTO again", "cls|Clear"}),
              (std::vector<std::string>{"goto", "btn", "end", "inv+", "cls"}));
}

} // namespace

// --- Edits against a full read ---------------------------------------------------

namespace {

struct EditCase {
    const char* Name;
    std::vector<std::string> Main;     // the main file, "/q/main.qst"
    std::vector<std::string> Included; // a second file, "/q/part.qst"
    // First and Removed select the lines of Main that Lines replaces; both files lie in /q, so
    // "%include part.qst" names the second one.
    int First, Removed;
    std::vector<std::string> Lines;    // replace lines [First, First + Removed) of the main file
};

// Each case makes one edit that affects the quest beyond its own lines: locations gained or lost,
// duplicates moving between first and later, the quest's start renamed, and dynamic prefixes.
// Others change includes gaining or losing a file, or a head of part.qst becoming a duplicate of
// the same name now written in main.qst.
const EditCase kEditCases[] = {
    {"LetterTypedInAName", {":start", "goto loc", ":loc", "goto start", ":end"}, {}, 2, 1, {":locx"}},
    {"HeadAdded", {":start", "goto b", "p x", ":b", "goto a"}, {}, 2, 1, {":a"}},
    {"HeadRemoved", {":start", "goto b", ":a", "p x", ":b", "goto a"}, {}, 2, 1, {"p y"}},
    {"NameMadeADuplicateOfALaterOne", {":start", ":a", "goto b", ":c", ":b", "goto c"}, {}, 1, 1, {":b"}},
    {"NameMadeADuplicateOfAnEarlierOne", {":start", ":a", "goto a", ":c", "goto c"}, {}, 3, 1, {":A"}},
    {"FirstOfADuplicateRenamed", {":start", ":a", "goto a", ":b", ":a", ":c", "goto c"}, {}, 1, 1, {":d"}},
    {"SecondOfADuplicateRenamed", {":start", ":a", "goto a", ":b", ":a", ":c", "goto c"}, {}, 4, 1, {":d"}},
    {"DuplicateRemovedWithItsLines", {":start", ":a", "goto a", ":a", "goto b", ":b"}, {}, 3, 2, {}},
    {"TargetNowNamesALocation", {":start", "goto nowhere", ":here"}, {}, 2, 1, {":nowhere"}},
    {"LocationOfManyReferencesRenamed", {":start", "goto a", "btn a, A", "p [[x|a]]", ":a", "goto start"}, {}, 4, 1, {":b"}},
    {"ReferenceTyped", {":start", "goto a", ":a", ":b"}, {}, 1, 1, {"goto b & proc common_x"}},
    {"LinesInsertedAboveEverything", {":start", "goto a", ":a", "goto nowhere"}, {}, 0, 0, {"; head", "", "p x"}},
    {"LinesJoinedBetweenSections", {":start", "goto a", ":a", "goto b", ":b", "p z", ":c"}, {}, 3, 2, {"goto c"}},
    {"QuestStartRenamed", {":start", "goto a", ":a", ":b", "goto b"}, {}, 0, 1, {":begin"}},
    {"HeadAddedBeforeTheStart", {"p hello", ":start", "goto a", ":a"}, {}, 0, 1, {":first"}},
    {"DynamicTargetAdded", {":start", "goto room1", ":room1", ":room2", ":hall"}, {}, 1, 1, {"goto room#n$"}},
    {"DynamicTargetRemoved", {":start", "goto room#n$", ":room1", ":room2", ":hall"}, {}, 1, 1, {"goto room1"}},
    {"IncludeAdded", {":start", "goto part", "goto gone"}, {":part", "goto start"}, 1, 0, {"%include part.qst"}},
    {"IncludeRemoved", {":start", "%include part.qst", "%include none.qst", "goto part"}, {":part"}, 1, 1, {}},
    {"IncludeNowNamesNoFile", {":start", "%include part.qst", "goto part"}, {":part"}, 1, 1, {"%include parts.qst"}},
    {"HeadInTheSecondFileShadowed", {":start", "goto part", ":x"}, {":part", ":x", "goto x"}, 2, 1, {":part"}},
    {"EverythingRemoved", {":start", "goto a", ":a", "%include part.qst"}, {":b"}, 0, 4, {}},
    {"EverythingWrittenAnew", {}, {":b", "goto a"}, 0, 0, {":start", "goto b", ":a", "goto c", ":a"}},
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.Name; }

class QuestIndexEdits : public testing::TestWithParam<EditCase> {};

TEST_P(QuestIndexEdits, EqualAFullRead)
{
    const EditCase& c = GetParam();
    TQuestIndex edited;
    const int main = edited.AddFile("/q/main.qst");
    const int part = edited.AddFile("/q/part.qst");
    // Part is set even when empty, so both indexes hold two files numbered alike.
    edited.SetLines(main, c.Main);
    edited.SetLines(part, c.Included);
    // Checking the first read means any later difference comes from ReplaceLines alone.
    ASSERT_EQ(describe(edited), describeWhole({{"/q/main.qst", c.Main}, {"/q/part.qst", c.Included}}));

    // The lists have been read: the edit updates them in place.
    edited.ReplaceLines(main, c.First, c.Removed, c.Lines);
    // The expected lines repeat the edit by hand on a copy of Main.
    std::vector<std::string> after = c.Main;
    after.erase(after.begin() + c.First, after.begin() + c.First + c.Removed);
    after.insert(after.begin() + c.First, c.Lines.begin(), c.Lines.end());
    EXPECT_EQ(describe(edited), describeWhole({{"/q/main.qst", after}, {"/q/part.qst", c.Included}}));
}

INSTANTIATE_TEST_SUITE_P(Table, QuestIndexEdits, testing::ValuesIn(kEditCases),
                         [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.Name); });

} // namespace
