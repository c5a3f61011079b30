// The player's debugger and live play: breakpoints, steps, editing variables,
// starting at a location, lines never run, replaying choices on a changed
// text, and cancelling random walks.
#include "player/uPlayTranscript.h"
#include "player/uPlayVariables.h"
#include "player/uPlayer.h"

#include "PlayerTestSupport.h"

#include <gtest/gtest.h>

using playtest::Screen;
using playtest::StartQuest;
using playtest::TMemoryQuest;

namespace {

// Loads without starting, so breakpoints can be set first.
void load(TPlayer& p, const std::string& text, TPlayOptions o = {})
{
    // The files live only in memory, keyed by the name the loader is given.
    TMemoryQuest q;
    // This single file gets index 0, which is the File part of every TPlaySource compared below.
    q.Files["_quest.qst"] = text;
    q.Load(p, {"_quest.qst"}, o);
}

// A position is file, 0-based line and 1-based column. A breakpoint is given at column 1 of its
// line, yet the player also stops at a later statement on that line when it is reached anew, as
// the column 10 stops below show.
TPlaySource line(int n) { return TPlaySource{0, n, 1}; }

// Lines (0-based): 0 :s  1 pln one  2 proc p & pln back  3 pln two  4 btn s, Again
// 5 end  6 :p  7 pln in p  8 pln still p  9 end
const char* kCalls = ":s\npln one\nproc p & pln back\npln two\nbtn s, Again\nend\n:p\npln in p\npln still p\nend\n";

TEST(PlayerDebug, BreakpointStopsBeforeItsLineOncePerArrival)
{
    TPlayer p;
    load(p, kCalls);
    p.SetBreakpoints({line(2), line(8)});
    p.Start();
    ASSERT_EQ(p.State().Stop, TPlayStop::Break);
    EXPECT_EQ(p.State().StopPos, (TPlaySource{0, 2, 1}));
    EXPECT_EQ(Screen(p), "one");
    EXPECT_FALSE(p.ClickButton(0)) << "no choice is taken while stopped";
    ASSERT_TRUE(p.Resume());
    EXPECT_EQ(p.State().StopPos, (TPlaySource{0, 8, 1}));
    EXPECT_EQ(Screen(p), "one / in p");
    // Back on line 2 after the call: a new arrival on the line stops again.
    ASSERT_TRUE(p.Resume());
    EXPECT_EQ(p.State().Stop, TPlayStop::Break);
    // Column 10 is where pln back starts, after the call to p has returned.
    EXPECT_EQ(p.State().StopPos, (TPlaySource{0, 2, 10}));
    ASSERT_TRUE(p.Resume());
    EXPECT_EQ(p.State().Stop, TPlayStop::Choice);
    EXPECT_EQ(Screen(p), "one / in p / still p / back / two [1] Again");
    EXPECT_FALSE(p.Resume()) << "only a break stop resumes";
    // A click that comes to the line stops there too.
    ASSERT_TRUE(p.ClickButton(0));
    EXPECT_EQ(p.State().Stop, TPlayStop::Break);
    EXPECT_EQ(Screen(p), "one");
}

TEST(PlayerDebug, StepsGoWhereTheySay)
{
    // Each row gives where to break, how to step from there and the stop that must follow.
    struct TCase {
        const char* Name;
        TPlaySource Break;
        TPlayStep Step;
        TPlaySource Expected; // the next stop
    };
    const TCase cases[] = {
        {"into enters the call", {0, 2, 1}, TPlayStep::Into, {0, 7, 1}},
        {"over runs the call", {0, 2, 1}, TPlayStep::Over, {0, 2, 10}},
        {"over to the next line", {0, 1, 1}, TPlayStep::Over, {0, 2, 1}},
        {"over the last statement of a call returns", {0, 9, 1}, TPlayStep::Over, {0, 2, 10}},
        {"out leaves the call", {0, 7, 1}, TPlayStep::Out, {0, 2, 10}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPlayer p;
        load(p, kCalls);
        // Only the line of Break is used; its column 1 matches line(), so the assertion after
        // Start holds.
        p.SetBreakpoints({line(c.Break.Line)});
        p.Start();
        ASSERT_EQ(p.State().StopPos, c.Break);
        // Each step ends on a Break stop at Expected, although no breakpoint is set there.
        ASSERT_TRUE(p.Resume(c.Step));
        EXPECT_EQ(p.State().Stop, TPlayStop::Break);
        EXPECT_EQ(p.State().StopPos, c.Expected);
    }
}

TEST(PlayerDebug, StepOutAtTheTopRunsToTheNextStopAndAStepCanWaitForAChoice)
{
    TPlayer p;
    load(p, kCalls);
    p.SetBreakpoints({line(1)});
    p.Start();
    EXPECT_EQ(p.CallDepth(), 0);
    ASSERT_TRUE(p.Resume(TPlayStep::Out));
    EXPECT_EQ(p.State().Stop, TPlayStop::Choice);
    // With the breakpoints cleared, the next stop can come only from the step armed below.
    p.SetBreakpoints({});
    p.StepNextChoice(TPlayStep::Into);
    ASSERT_TRUE(p.ClickButton(0));
    EXPECT_EQ(p.State().Stop, TPlayStop::Break);
    EXPECT_EQ(p.State().StopPos, (TPlaySource{0, 1, 1}));
}

TEST(PlayerDebug, EditedVariablesAndItemsCarryOn)
{
    TPlayer p;
    load(p, ":s\nx = 0\nif x = 5 then pln five else pln not five\npln #name$ has #inv_coin$ coins\nend\n");
    p.SetBreakpoints({line(2)});
    p.Start();
    ASSERT_EQ(p.State().Stop, TPlayStop::Break);
    // A copy taken before the edits; PlayVariableRows compares against it to mark rows as Changed.
    const TPlayState before = p.State();
    // The name matches regardless of case, so X edits x, and the typed text is parsed as a number.
    p.SetVariable("X", ParseEditedPlayValue("5"));
    // The quotes make the value text.
    p.SetVariable("Name", ParseEditedPlayValue("\"Bob\""));
    // Setting inv_Coin gives an item Coin with count 3 and, as the changed rows show, also changes
    // a plain coin variable.
    p.SetVariable("inv_Coin", TPlayValue::Num(3));
    const auto rows = PlayVariableRows(p.State(), &before, "");
    std::vector<std::string> changed;
    for (const TPlayVariableRow& r : rows)
        if (r.Changed)
            changed.push_back(r.Name);
    // Changed rows come in the order of the listing test below: plain variables by name first,
    // item counts last.
    EXPECT_EQ(changed, (std::vector<std::string>{"coin", "name", "x", "inv_Coin"}));
    ASSERT_TRUE(p.Resume());
    // five shows that the edited x took effect in the if; Bob and 3 come from the edited name and
    // item count.
    EXPECT_EQ(Screen(p), "five / Bob has 3 coins");
    ASSERT_EQ(p.State().Items.size(), 1u);
    // The item keeps the spelling used in the edit.
    EXPECT_EQ(p.State().Items[0].Name, "Coin");
}

TEST(PlayerDebug, VariableRowsTellKindsApartAndFilter)
{
    TPlayer p;
    StartQuest(p, ":s\nn = 2\nt = \"word\"\nnum = \"12\"\ninv+ 2, Lamp\ngoto r\n:r\nend\n");
    auto names = [](const std::vector<TPlayVariableRow>& rows) {
        std::string out;
        for (const auto& r : rows)
            out += r.Name + ":" + std::to_string(r.Kind) + " ";
        return out;
    };
    // Kinds as seen here: 0 for numbers (n, lamp), 1 for text (t, num, current_loc, previous_loc),
    // 2 for count_ counters and 3 for inv_ items. num stays text because it was assigned in
    // quotes, and inv+ also sets the plain lamp variable.
    EXPECT_EQ(names(PlayVariableRows(p.State(), nullptr, "")),
              "current_loc:1 lamp:0 n:0 num:1 previous_loc:1 t:1 count_r:2 inv_Lamp:3 ");
    // The filter matches any part of the name, regardless of case.
    EXPECT_EQ(names(PlayVariableRows(p.State(), nullptr, "LAM")), "lamp:0 inv_Lamp:3 ");
    // Without a previous state, no row counts as changed.
    for (const auto& r : PlayVariableRows(p.State(), nullptr, ""))
        EXPECT_FALSE(r.Changed);
    const struct {
        const char* Typed;
        TPlayValue Value;
    } edits[] = {{"12", TPlayValue::Num(12)}, {" 3,5", TPlayValue::Num(3.5)}, {"\"12\"", TPlayValue::Str("12")},
                 {"'a b'", TPlayValue::Str("a b")}, {"hall", TPlayValue::Str("hall")}, {"", TPlayValue::Str("")}};
    // A bare number becomes a number, a comma serves as the decimal point with surrounding spaces
    // dropped, double or single quotes make text, a bare word is text, and empty input is empty
    // text.
    for (const auto& e : edits)
        EXPECT_EQ(ParseEditedPlayValue(e.Typed), e.Value) << e.Typed;
}

TEST(PlayerDebug, StartAtALocationAndTheLocationOfALine)
{
    TMemoryQuest q;
    q.Files["_main.qst"] = "pln title\n:start\npln begin\nend\n";
    q.Files["b.qst"] = ":hall\npln in hall #count_hall$ #current_loc$\nend\n:cellar\npln dark\nend\n";
    TPlayer p;
    q.Load(p, {"_main.qst", "b.qst"});
    EXPECT_EQ(p.LocationAtLine(0, 0), "");
    // The end line after :start still belongs to start; in b.qst each line belongs to the nearest
    // head above it.
    EXPECT_EQ(p.LocationAtLine(0, 3), "start");
    EXPECT_EQ(p.LocationAtLine(1, 1), "hall");
    EXPECT_EQ(p.LocationAtLine(1, 4), "cellar");
    // The lookup ignores case and gives the head's own position at column 1.
    EXPECT_EQ(p.LocationPos("CELLAR"), (TPlaySource{1, 3, 1}));
    // File -1 marks a location that was not found.
    EXPECT_EQ(p.LocationPos("nowhere").File, -1);
    ASSERT_TRUE(p.StartAt("Hall"));
    // StartAt counts as an arrival: count_hall is 1, and current_loc holds the lowercase name
    // although Hall was asked for.
    EXPECT_EQ(Screen(p), "in hall 1 hall");
    // A failed StartAt returns false, yet the screen afterwards shows the normal start from the
    // top of _main.qst.
    EXPECT_FALSE(p.StartAt("nowhere"));
    EXPECT_EQ(Screen(p), "title / begin");
}

TEST(PlayerDebug, LinesNeverRunAreThoseWithNoStatementRun)
{
    TPlayer p;
    // Lines: 0 :s, 1 pln a with an if, 2 btn, 3 end, 4 :t, 5 and 6 the body of t, 7 :u, 8 pln u.
    StartQuest(p, ":s\npln a & if 1 = 2 then pln b\nbtn t, Go\nend\n:t\npln t1\npln t2 & end\n:u\npln u\n");
    auto lines = [&p] {
        std::vector<int> out;
        for (const TPlaySource& s : p.LinesNeverRun())
            out.push_back(s.Line);
        return out;
    };
    EXPECT_EQ(lines(), (std::vector<int>{5, 6, 8}));
    ASSERT_TRUE(p.ClickButton(0));
    EXPECT_EQ(lines(), (std::vector<int>{8}));
}

// Builds the choice list in the given order from code and caption pairs.
std::vector<TPlayChoice> choices(std::initializer_list<std::pair<const char*, const char*>> list)
{
    std::vector<TPlayChoice> out;
    for (const auto& [code, caption] : list)
        out.push_back({code, caption});
    return out;
}

TEST(PlayerReplay, ChoicesFollowTheirCaptionsOnTheNewText)
{
    const char* before = ":s\nbtn a, Left\nbtn b, Right\nend\n:a\npln A\ninput n\npln hi #n$\nbtn s, Home\nend\n:b\npln B\nend\n";
    // A button added before the others, a text changed.
    const char* after = ":s\nbtn b, Right\nbtn s, Stay\nbtn a, Left\nend\n:a\npln A2\ninput n\npln hello #n$\nbtn s, Home\nend\n:b\nend\n";
    // Codes as used in these tests: a button number with its caption, = and an input answer, c to
    // go on after a pause, and k with a key code. The caption is what lets a button be found again
    // on a changed text.
    const auto taken = choices({{"1", "Left"}, {"=Ann", ""}, {"1", "Home"}, {"1", "Left"}});
    TPlayer p;
    load(p, before);
    // On the text it was made from, every choice is taken; Lost of -1 means none was lost.
    TPlayReplay r = ReplayPlayChoices(p, taken);
    EXPECT_EQ(r.Taken, 4);
    EXPECT_EQ(r.Lost, -1);
    // Left is now the third button, yet it is found by its caption.
    load(p, after);
    p.SetBreakpoints({line(1)});
    r = ReplayPlayChoices(p, taken);
    EXPECT_EQ(r.Taken, 4) << "the breakpoint is not stopped at while replaying";
    EXPECT_EQ(r.Lost, -1);
    // The last choice, Left, leads to a's input, so the replay ends there with A2 shown.
    EXPECT_EQ(Screen(p), "A2");
    EXPECT_EQ(p.Breakpoints().size(), 1u);
    ASSERT_EQ(r.Before.size(), 4u);
    // Before[i] is the state just before choice i; index 2 is before Home, after the answer Ann.
    p.Restore(r.Before[2]);
    EXPECT_EQ(Screen(p), "A2 / hello Ann [1] Home");
}

TEST(PlayerReplay, ALostChoiceStopsTheReplayThere)
{
    struct TCase {
        const char* Name;
        const char* Quest;
        int Taken;
        int Lost;
    };
    const auto taken = choices({{"1", "Go"}, {"2", "Open"}, {"k65", ""}});
    // Lost is the index of the first choice that could not be taken, and Taken counts the choices
    // before it. A renamed caption loses choice 1, a missing anykey loses the key press at 2, and
    // a renamed first button loses 0.
    const TCase cases[] = {
        {"all there", ":s\nbtn r, Go\nend\n:r\nbtn s, Back\nbtn t, Open\nend\n:t\nanykey\npln ok\nend\n", 3, -1},
        {"caption renamed", ":s\nbtn r, Go\nend\n:r\nbtn s, Back\nbtn t, Unlock\nend\n:t\nanykey\nend\n", 1, 1},
        {"no key asked now", ":s\nbtn r, Go\nend\n:r\nbtn s, Back\nbtn t, Open\nend\n:t\npln ok\nend\n", 2, 2},
        {"first choice gone", ":s\nbtn r, Run\nend\n:r\nend\n", 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPlayer p;
        load(p, c.Quest);
        const TPlayReplay r = ReplayPlayChoices(p, taken);
        EXPECT_EQ(r.Taken, c.Taken);
        EXPECT_EQ(r.Lost, c.Lost);
        // One saved state is kept for each taken choice.
        EXPECT_EQ(static_cast<int>(r.Before.size()), c.Taken);
    }
}

TEST(PlayerReplay, ReplayFromALocationAndGoingOnAfterAPause)
{
    TPlayOptions o;
    // With this option the pause becomes a stop, which the replay gets past with the c choice.
    o.StopAtPause = true;
    TPlayer p;
    load(p, ":s\npln start\nend\n:r\npln r\npause 100\npln after\nbtn s, Home\nend\n", o);
    // The third argument starts the replay at location r instead of at the start.
    const TPlayReplay r = ReplayPlayChoices(p, choices({{"c", ""}, {"1", "Home"}}), "r");
    EXPECT_EQ(r.Taken, 2);
    // Home leads to s, which clears the screen and prints start.
    EXPECT_EQ(Screen(p), "start");
    // s offers no buttons, so code 1 has no caption.
    EXPECT_EQ(PlayChoiceCaption(p, "1"), "");
    // A walkthrough made without stopping at pauses: they are waited out.
    const TPlayReplay walk = ReplayPlayChoices(p, choices({{"1", "Home"}}), "r", true);
    // With the fourth argument true the pause is waited out, so Home is the first choice.
    EXPECT_EQ(walk.Taken, 1);
    EXPECT_EQ(Screen(p), "start");
    EXPECT_EQ(ReplayPlayChoices(p, choices({{"1", "Home"}}), "r").Lost, 0) << "the button comes after the pause";
}

TEST(PlayerRandom, CancelStopsAfterTheRunUnderWayAndWarningsComeOnce)
{
    TPlayer p;
    load(p, ":s\nfrobnicate\nbtn s, Again\nbtn nowhere, Lost\nend\n");
    std::atomic<bool> cancel = false;
    // Five runs are done; the other two arguments are the same in both calls.
    const TRandomReport all = RandomWalks(p, 5, 10, 1);
    EXPECT_EQ(all.RunsDone, 5);
    EXPECT_FALSE(all.Cancelled);
    // Every run can meet the same problems, yet each is reported only once.
    ASSERT_EQ(all.Warnings.size(), 2u);
    EXPECT_EQ(all.Warnings[0].Pos, (TPlaySource{0, 1, 1}));
    EXPECT_NE(all.Warnings[1].Message.find("nowhere"), std::string::npos);
    // The callback gets the number of finished runs; setting cancel after the third stops the
    // walks before a fourth run.
    const TRandomReport some = RandomWalks(p, 100, 10, 1, [&](int done) {
        if (done == 3)
            cancel = true;
    }, &cancel);
    EXPECT_TRUE(some.Cancelled);
    EXPECT_EQ(some.RunsDone, 3);
}

} // namespace
