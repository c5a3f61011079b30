// The player engine: the language's edge cases, choices, taking a choice back,
// menus, loading, the runaway guard and warnings.
#include "player/uPlayer.h"

#include "PlayerTestSupport.h"

#include <gtest/gtest.h>

using playtest::Screen;
using playtest::StartQuest;
using playtest::TMemoryQuest;

namespace {

// One step of an edge case: an action, then the Screen() and stateOf() result it must give.
struct TStep {
    std::string Action;   // "" start, "click N", "use CAPTION", "type TEXT"
    std::string Expected; // Screen()
    std::string State;    // choice, finished, input, warning (finished or choice plus a warning)
};

struct TEdgeCase {
    const char* Name;
    const char* Quest;
    std::vector<TStep> Steps;
};

// Names the stop kind the way the edge-case table spells it.
std::string stateOf(const TPlayer& p)
{
    switch (p.State().Stop) {
    // A choice stop with neither buttons nor links is how a finished quest looks.
    case TPlayStop::Choice: return p.State().Buttons.empty() && p.LinkEntries().empty() ? "finished" : "choice";
    case TPlayStop::Input: return "input";
    case TPlayStop::Anykey: return "anykey";
    case TPlayStop::Quit: return "quit";
    case TPlayStop::Stall: return "stall";
    // Any other stop kind, such as a pause or a break, reads as other, which no table row expects.
    default: return "other";
    }
}

const std::vector<TEdgeCase>& edgeCases()
{
    // Built once and returned by reference. While reading the rows, note that a counter is 0 when
    // its location is reached by falling through and rises on a button or goto arrival. Of two
    // heads differing only in case, the first runs. A location button clears the screen, while an
    // action button and a goto add to it. An inventory action skips both clearing and common, and
    // #7/2$ prints two decimals.
    static const std::vector<TEdgeCase> cases = {
        {"code before the first head, fall-through, counters",
         "pln Title\n:a\npln A #count_a$\n:b\npln B\nbtn a, Again\nend\n",
         {{"", "Title / A 0 / B [1] Again", "choice"}, {"click 1", "A 1 / B [1] Again", "choice"}}},
        {"& inside then and else",
         ":s\nx=1\nif x=1 then pln yes & pln also else pln no & pln nor\n"
         "if x=2 then pln yes2 & pln also2 else pln no2 & pln nor2\nend\n",
         {{"", "yes / also / no2 / nor2", "finished"}}},
        {"goto drops the rest of its line, proc resumes it",
         ":s\nproc p & pln after-proc\ngoto g & pln never\n:g\npln in g\nend\n:p\npln in p & end & pln never2\n",
         {{"", "in p / after-proc / in g", "finished"}}},
        {"duplicate names and letter case",
         ":s\nbtn Room, Go\nend\n:room\npln first\nend\n:ROOM\npln second\nend\n",
         {{"", " [1] Go", "choice"}, {"click 1", "first", "finished"}}},
        {"button to a missing location",
         ":s\npln Hi\nbtn nowhere, Broken\nbtn s, Again\nend\n",
         {{"", "Hi [1] Broken [2] Again", "choice"}, {"click 1", "Hi [1] Again", "warning"}}},
        {"action button and location button",
         ":s\npln Start\nbtn n=n+1 & pln n is #n$, Count\nbtn s, Restart\nend\n",
         {{"", "Start [1] Count [2] Restart", "choice"},
          {"click 1", "Start / n is 1 [1] Restart", "choice"},
          {"click 1", "Start [1] Count [2] Restart", "choice"}}},
        {"common location on a click",
         ":s\npln Start\nbtn r, Go\nend\n:common\npln (tick #count_common$)\nend\n:r\npln Room\nend\n",
         {{"", "Start [1] Go", "choice"}, {"click 1", "(tick 1) / Room", "finished"}}},
        {"substitution forms",
         ":s\ni=2\na2=\"two\"\npln [#a#i$$] [#%a#i$$] [#7/2$] [#i*3$] [x#$y] [##65$] [#zz$] [5$ #i]\n"
         "p one#/$two\npln\nend\n",
         {{"", "[two] [two] [3.50] [6] [x y] [A] [0] [5$ #i] / one / two", "finished"}}},
        {"items: letter case, floor at 0, count test",
         ":s\ninv+ 3, Apple\ninv- Apple\ninv- 5, Apple\ninv+ 2, apple\npln #Apple$ #inv_apple$\n"
         "if 2 apple then pln two or more\nend\n",
         {{"", "2 2 / two or more", "finished"}}},
        {"inventory action: no clearing, no common",
         ":s\npln Room\ninv+ Lamp\nbtn s, Look\nend\n:use_Lamp_Light\npln The lamp glows.\nend\n"
         ":common\npln (common)\nend\n",
         {{"", "Room [1] Look", "choice"}, {"use Lamp > Light", "Room / The lamp glows. [1] Look", "choice"}}},
        {"goto keeps the screen",
         ":s\npln A\nbtn s, One\ngoto t\n:t\npln B #count_t$ #previous_loc$>#current_loc$\nbtn s, Two\nend\n",
         {{"", "A / B 1 s>t [1] One [2] Two", "choice"}}},
        {"no end at the end of the text",
         ":s\npln One\nbtn t, Next\n:t\npln Two\n",
         {{"", "One / Two [1] Next", "choice"}, {"click 1", "Two", "finished"}}},
        {"comments and continuation",
         "; a comment line\n:s\n/* block\ncomment */ pln visible\nif 1=1\n_ then pln joined\n"
         "pln semi; the rest is a comment\nend\n",
         {{"", "visible / joined / semi", "finished"}}},
        {"expression traps",
         ":s\nname=\"Alice\"\nif name=\"ALICE\" then pln eq\nif name==\"a*e\" then pln mask\n"
         "if not name=\"x\" then pln A else pln B\nx = 2+3*4\npln #x$ #7/2$ #-x+1$\n"
         "if -1 then pln neg-true else pln neg-false\nend\n",
         {{"", "eq / mask / B / 14 3.50 -13 / neg-false", "finished"}}},
        {"input against a number, captions",
         ":s\npln Code?\ninput c\nif c=1129 then pln right else pln wrong\nbtn s, Try again, please\n"
         "btn s, Tom ##38$ Jerry\nend\n",
         {{"", "Code?", "input"},
          {"type 1129", "Code? / right [1] Try again, please [2] Tom & Jerry", "choice"}}},
    };
    return cases;
}

bool act(TPlayer& p, const std::string& action)
{
    // Steps number buttons from 1, while ClickButton takes a 0-based index.
    if (action.starts_with("click "))
        return p.ClickButton(std::stoi(action.substr(6)) - 1);
    if (action.starts_with("type "))
        return p.Answer(action.substr(5));
    // Matches the caption exactly as Actions lists it, for example Lamp > Light for
    // :use_Lamp_Light.
    if (action.starts_with("use ")) {
        const auto actions = p.Actions();
        for (size_t i = 0; i < actions.size(); ++i)
            if (actions[i].Caption == action.substr(4))
                return p.UseAction(static_cast<int>(i));
    }
    // An unknown action or an unmatched caption gives false, which fails the step's ASSERT_TRUE.
    return false;
}

TEST(PlayerEdgeCases, EachCaseGivesItsScreens)
{
    for (const TEdgeCase& c : edgeCases()) {
        SCOPED_TRACE(c.Name);
        TPlayer p;
        for (const TStep& step : c.Steps) {
            SCOPED_TRACE(step.Action);
            // Warnings from earlier steps are cleared, so a warning row checks only its own step.
            p.ClearWarnings();
            // An empty action starts the quest afresh on this player.
            if (step.Action.empty())
                StartQuest(p, c.Quest);
            else
                ASSERT_TRUE(act(p, step.Action));
            EXPECT_EQ(Screen(p), step.Expected);
            // A warning row stands for finished or choice, so it checks only that warnings exist
            // and that the stop is a choice.
            if (step.State == "warning") {
                EXPECT_FALSE(p.Warnings().empty());
                EXPECT_EQ(p.State().Stop, TPlayStop::Choice);
            } else {
                EXPECT_EQ(stateOf(p), step.State);
            }
        }
    }
}

TEST(PlayerEdgeCases, InventoryShowsArrivalSpellingAndCount)
{
    TPlayer p;
    StartQuest(p, ":s\ninv+ 3, Apple\ninv- Apple\ninv- 5, Apple\ninv+ 2, apple\ninv+ Red_key\nend\n");
    ASSERT_EQ(p.State().Items.size(), 2u);
    // Apple goes from 3 to 2, then stops at 0 instead of going below it. inv+ 2, apple brings it
    // back with that spelling and a count of 2, and Red_key arrives second.
    EXPECT_EQ(p.State().Items[0].Name, "apple");
    EXPECT_EQ(p.State().Items[0].Count, 2);
    EXPECT_EQ(p.State().Items[1].Name, "Red_key");
}

TEST(PlayerEdgeCases, MissingLocationWarningNamesThePlace)
{
    TPlayer p;
    StartQuest(p, ":s\npln Hi\nbtn nowhere, Broken\nend\n");
    ASSERT_TRUE(p.ClickButton(0));
    ASSERT_EQ(p.Warnings().size(), 1u);
    EXPECT_NE(p.Warnings()[0].Message.find("nowhere"), std::string::npos);
    EXPECT_EQ(p.Warnings()[0].Pos, (TPlaySource{0, 2, 1}));
}

} // namespace

namespace {

// Quests whose first stop shows one screen: a table of the language's rules
// beyond the edge cases above.
struct TScreenCase {
    const char* Name;
    const char* Quest;
    // Screen() at the first stop after starting.
    const char* Expected;
};

TEST(PlayerRules, FirstScreens)
{
    // Some rows traced: 10/4 prints 2.50 but 6/3 prints 2, so whole results drop the decimals. +
    // joins when one side is text, and a quoted number multiplies as a number. perkill zeroes x,
    // yet gem and inv_gem stay 2. An instr value keeps its quotes but not the trailing space.
    // Empty text before a button shows as a leading space.
    const TScreenCase cases[] = {
        {"seeded random numbers", ":s\npln #rnd$ #rnd6$ #rnd#d$$\nend\n", "0.60 3 1"},
        {"a statement kept in a variable", ":s\ninstr go=goto cellar\n#go$\npln never\n:cellar\npln cellar\nend\n",
         "cellar"},
        {"an if made by substitution", ":s\ninstr c=if 1=1 then pln yes ##38$ pln too\n#c$ & pln after\nend\n",
         "yes / too / after"},
        {"stray prose and separators print nothing", ":s\n-----\nThe hero walks.\npln ok\nend\n", "ok"},
        {"markup made plain", ":s\npln <b>bold</b> a<br>b<p>c</p>1 < 2 ##60$i##62$\nend\n",
         "bold a / b / c / 1 < 2 <i>"},
        {"common chosen by its variable", ":s\ncommon = 2\nbtn r, Go\nend\n:r\npln room\nend\n:common_2\npln c2\nend\n",
         " [1] Go"},
        {"perkill keeps the inventory", ":s\nx=5\ninv+ 2, gem\nperkill\npln #x$ #gem$ #inv_gem$\nend\n", "0 2 2"},
        {"numbers as text", ":s\npln #10/4$ #6/3$ #\"Hi\"+5$ #\"2\"*3$ #1/3$\nend\n", "2.50 2 Hi5 6 0.33"},
        {"comparisons give 1 or 0", ":s\npln #1<2$ #\"b\">\"a\"$ #\"x\"<1$ #not 0$\nend\n", "1 1 0 1"},
        {"a quit removes the buttons", ":s\nbtn s, Again\npln bye\nquit\n", "bye"},
        {"instr keeps quotes", ":s\ninstr t = \"quoted\" \npln [#t$]\nend\n", "[\"quoted\"]"},
        {"pattern with one character", ":s\nw=\"Door\"\nif w==\"d??r\" then pln yes\nend\n", "yes"},
        {"a button without a comma", ":s\nbtn hall\nend\n:hall\nend\n", " [1] hall"},
        {"later commas belong to the caption", ":s\nbtn hall, Yes, sir & pln after\nend\n", "after [1] Yes, sir"},
        {"count test against a variable", ":s\ngold=3\nif 3 gold then pln rich\nif 4 gold then pln richer\nend\n", "rich"},
        {"tokens split a text", ":s\ntokens \"take the key\"\npln #tokens_num$ #token3$\nend\n", "3 key"},
        {"a picture in the text flow", ":s\npln a\nimage pic.png|A picture\npln b <img src=\"x.gif\">\nend\n",
         "a / [image: pic.png]b [image: x.gif]"},
        {"forget_procs drops the way back", ":s\nproc p\npln after\nend\n:p\nforget_procs\npln in p\nend\n", "in p"},
        {"clsl leaves the text of links", ":s\npln [[north]] & clsl\nbtn s, Stay\nend\n:north\nend\n", "north [1] Stay"},
        {"goto to a missing location runs on", ":s\ngoto nowhere & pln on\nend\n", "on"},
    };
    for (const TScreenCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPlayer p;
        TPlayOptions o;
        // The fixed seed gives the same rnd values on every run, which the first row relies on.
        o.Seed = 42;
        StartQuest(p, c.Quest, o);
        EXPECT_EQ(Screen(p), c.Expected);
    }
}

TEST(PlayerRules, CommonFallsBackToTheNameWithoutUnderscore)
{
    TPlayer p;
    // With common = 2 and no common_2 location, common2 is used, and it runs before the room's own
    // text.
    StartQuest(p, ":s\ncommon = 2\nbtn r, Go\nend\n:r\npln room\nend\n:common2\npln c2\nend\n");
    ASSERT_TRUE(p.ClickButton(0));
    EXPECT_EQ(Screen(p), "c2 / room");
}

TEST(PlayerRules, FixedClock)
{
    TPlayer p;
    TPlayOptions o;
    o.FixedClock = true;
    o.ClockSeconds = 1797469323; // 2026-12-17T01:02:03Z
    StartQuest(p, ":s\npln #time$ #date$\nend\n", o);
    // time is seconds since midnight: 1797469323 minus 20804 days of 86400 seconds leaves 3723.
    // date is that count of whole days since the Unix epoch.
    EXPECT_EQ(Screen(p), "3723 20804");
}

TEST(PlayerRules, DivisionByZeroGivesZeroAndAWarning)
{
    TPlayer p;
    StartQuest(p, ":s\nx = 0\npln #5/x$\nend\n");
    EXPECT_EQ(Screen(p), "0");
    ASSERT_EQ(p.Warnings().size(), 1u);
    // The warning points at the pln whose substitution divided by zero.
    EXPECT_EQ(p.Warnings()[0].Pos, (TPlaySource{0, 2, 1}));
}

TEST(PlayerRules, UnknownStatementWarnsAtItsColumn)
{
    TPlayer p;
    StartQuest(p, ":s\npln a &   frobnicate now\nend\n");
    ASSERT_EQ(p.Warnings().size(), 1u);
    // Column 11 is where frobnicate starts: columns count from 1, and the spaces after & are
    // skipped.
    EXPECT_EQ(p.Warnings()[0].Pos, (TPlaySource{0, 1, 11}));
    EXPECT_NE(p.Warnings()[0].Message.find("frobnicate"), std::string::npos);
}

TEST(PlayerChoices, TakingAChoiceBackGivesTheSameResultAgain)
{
    TPlayer p;
    TPlayOptions o;
    o.Seed = 7;
    StartQuest(p, ":s\npln Start\nbtn roll, Roll\nend\n:roll\nr = rnd6\npln rolled #r$\ninv+ #r$, die\nbtn s, Back\nend\n", o);
    const TPlayState before = p.State();
    ASSERT_TRUE(p.ClickButton(0));
    const TPlayState first = p.State();
    EXPECT_EQ(Screen(p), "rolled 1 [1] Back");
    // Restore brings back the whole state, the random generator included, so the second roll gives
    // the same state as the first.
    p.Restore(before);
    EXPECT_EQ(Screen(p), "Start [1] Roll");
    ASSERT_TRUE(p.ClickButton(0));
    EXPECT_TRUE(p.State() == first);
}

TEST(PlayerChoices, ChoicesNotOfferedAreRefused)
{
    TPlayer p;
    StartQuest(p, ":s\npln Code?\ninput c\nbtn s, Again\nend\n");
    // While an input is pending, buttons, keys and actions are all refused.
    EXPECT_FALSE(p.ClickButton(0));
    EXPECT_FALSE(p.PressKey(13));
    EXPECT_TRUE(p.Actions().empty());
    ASSERT_TRUE(p.Answer("x"));
    // After the answer the input is gone, so a second answer is refused.
    EXPECT_FALSE(p.Answer("y"));
    // Index 5 lies beyond the only button.
    EXPECT_FALSE(p.ClickButton(5));
    EXPECT_TRUE(p.ClickButton(0));
}

TEST(PlayerChoices, AnykeyStoresTheCode)
{
    TPlayer p;
    StartQuest(p, ":s\nanykey k\npln key #k$\nend\n");
    EXPECT_EQ(p.State().Stop, TPlayStop::Anykey);
    // PressKey stores the code 65 in the variable named after anykey.
    ASSERT_TRUE(p.PressKey(65));
    EXPECT_EQ(Screen(p), "key 65");
}

TEST(PlayerChoices, PauseStopsOnlyWhenAsked)
{
    const char* quest = ":s\npln a\npause 500\npln b\nend\n";
    TPlayer p;
    // Without StopAtPause the pause is passed at once.
    StartQuest(p, quest);
    EXPECT_EQ(Screen(p), "a / b");
    TPlayOptions o;
    o.StopAtPause = true;
    // Starting again on the same player begins afresh, now with the option set.
    StartQuest(p, quest, o);
    EXPECT_EQ(p.State().Stop, TPlayStop::Pause);
    EXPECT_EQ(p.State().PauseMs, 500);
    EXPECT_EQ(Screen(p), "a");
    ASSERT_TRUE(p.Continue());
    EXPECT_EQ(Screen(p), "a / b");
}

TEST(PlayerLinks, LocationAndActionLinks)
{
    TPlayer p;
    // There are two link forms: [[target]] goes to a location and [[caption|code]] runs code. Only
    // the caption is printed.
    StartQuest(p, ":s\npln Go [[north]] or [[pay|gold=gold+1 & pln paid #gold$]].\nend\n:north\npln North\nend\n");
    EXPECT_EQ(Screen(p), "Go north or pay.");
    auto entries = p.LinkEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Target, "north");
    ASSERT_TRUE(p.ClickLink(1));
    // gold was 0 when the link was printed, so its code carries paid 0, although gold becomes 1.
    EXPECT_EQ(Screen(p), "Go north or pay. / paid 0") << "the target was substituted when printed";
    entries = p.LinkEntries();
    ASSERT_EQ(entries.size(), 1u) << "a link works once";
    ASSERT_TRUE(p.ClickLink(0));
    // A location link clears the screen like a location button does.
    EXPECT_EQ(Screen(p), "North");
}

TEST(PlayerLinks, MenuOffersOneEntryPerItem)
{
    TPlayer p;
    // [[caption|prefix|items]] makes one entry per listed item, whose location is the prefix plus
    // the item.
    StartQuest(p, ":s\npln [[Take|take_|apple, old_coin, ghost]]\nend\n:take_apple\npln apple taken\nend\n"
                  ":take_old_coin\npln coin taken\nend\n");
    const auto entries = p.LinkEntries();
    ASSERT_EQ(entries.size(), 3u);
    // Underscores in the item show as spaces in the caption.
    EXPECT_EQ(entries[1].Caption, "old coin");
    EXPECT_FALSE(entries[1].Nothing);
    // ghost has no take_ghost location, so its entry is marked Nothing.
    EXPECT_TRUE(entries[2].Nothing);
    const TPlayState before = p.State();
    // The click is accepted but leaves the state as it was.
    ASSERT_TRUE(p.ClickLink(2));
    EXPECT_TRUE(p.State() == before) << "an item without a location does nothing";
    ASSERT_TRUE(p.ClickLink(1));
    EXPECT_EQ(Screen(p), "coin taken");
}

TEST(PlayerInventory, ActionsOfItemsAndOfTheInventory)
{
    TPlayer p;
    StartQuest(p, ":s\ninv+ Red_key\ninv+ stone\nend\n:use_red_key\nend\n:use_Red_key_Open_door\nend\n"
                  ":use_inv_Look\npln looking\nend\n");
    const auto actions = p.Actions();
    // stone has no use_ location, so it gets no action, which leaves three.
    ASSERT_EQ(actions.size(), 3u);
    // Actions from use_inv_ locations come first.
    EXPECT_EQ(actions[0].Caption, "Inventory > Look");
    // An item's own location gives an action captioned with the item name, with underscores shown
    // as spaces; use_red_key matches Red_key despite case.
    EXPECT_EQ(actions[1].Caption, "Red key");
    EXPECT_EQ(actions[2].Caption, "Red key > Open door");
    // The location name is kept in lower case.
    EXPECT_EQ(actions[2].Location, "use_red_key_open_door");
    ASSERT_TRUE(p.UseAction(0));
    EXPECT_EQ(Screen(p), "looking");
}

TEST(PlayerGuard, RunawayLoopsAndDeepCallsStop)
{
    struct TCase {
        const char* Quest;
        TPlaySource Where;
    } cases[] = {
        {":s\npln x\n:a\ni=i+1\ngoto a\n", {0, 4, 1}},
        {":s\n:a\nproc a\n", {0, 2, 1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Quest);
        TPlayer p;
        TPlayOptions o;
        // The limits are kept small: the goto loop hits MaxSteps, and the self-calling proc hits
        // MaxDepth.
        o.MaxSteps = 10000;
        o.MaxDepth = 100;
        StartQuest(p, c.Quest, o);
        EXPECT_EQ(p.State().Stop, TPlayStop::Stall);
        ASSERT_FALSE(p.Warnings().empty());
        EXPECT_EQ(p.Warnings().back().Pos, c.Where);
    }
}

TEST(PlayerLoading, IncludesComeAfterTheFilesGivenOnceEach)
{
    TMemoryQuest q;
    q.Files["/q/_main.qst"] = ":s\npln main\n%include parts\\one.qst ; the first part\n%include missing.qst\ngoto one\n";
    q.Files["/q/other.qst"] = ":other\n%include parts/one.qst\n";
    q.Files["/q/parts/one.qst"] = ":one\npln one\n%include one.qst\nend\n";
    TPlayer p;
    // The given files load first. The included file is appended third and only once, although both
    // given files include it, one of them with a backslash path. Its own include of one.qst adds
    // no file.
    ASSERT_TRUE(q.Load(p, {"/q/_main.qst", "/q/other.qst"}));
    ASSERT_EQ(p.Files().size(), 3u);
    EXPECT_EQ(p.Files()[2], "/q/parts/one.qst");
    p.Start();
    // goto one reaches the location defined in the included file.
    EXPECT_EQ(Screen(p), "main / one");
    ASSERT_EQ(p.Warnings().size(), 1u);
    // The only warning is for missing.qst, at column 10 where its name starts; the ; comment after
    // the first include is ignored.
    EXPECT_EQ(p.Warnings()[0].Pos, (TPlaySource{0, 3, 10}));
}

TEST(PlayerLoading, PositionsSurviveCommentsAndContinuations)
{
    TPlayer p;
    StartQuest(p, ":s\n  /* a\n  b */  pln one\nif 1=1\n_ then pln two\n\tpln three\nend\n");
    const auto& text = p.State().Text;
    ASSERT_EQ(text.size(), 3u);
    EXPECT_EQ(text[0].Pos, (TPlaySource{0, 2, 9}));
    EXPECT_EQ(text[1].Pos, (TPlaySource{0, 4, 8}));
    EXPECT_EQ(text[2].Pos, (TPlaySource{0, 5, 2}));
}

TEST(PlayerLoading, Windows1251AndBrokenBytes)
{
    // ":Комната" / "goto КОМНАТА" in Windows-1251, an end-of-file byte and NULs.
    const std::string quest = std::string("goto \xCA\xCE\xCC\xCD\xC0\xD2\xC0\n:\xEA\xEE\xEC\xED\xE0\xF2\xE0\npln o\0k\nend\n\x1Apln never\n", 45);
    TPlayer p;
    StartQuest(p, std::string(quest.data(), quest.size()));
    // The NUL between o and k is dropped, and the end-of-file byte stops reading, so pln never
    // does not run. The goto found the head although its letters differ in case.
    EXPECT_EQ(Screen(p), "ok");
    // current_loc is compared byte for byte with the UTF-8 bytes written here.
    EXPECT_EQ(p.State().Vars.at("current_loc").Text, "\xD0\xBA\xD0\xBE\xD0\xBC\xD0\xBD\xD0\xB0\xD1\x82\xD0\xB0");
}

TEST(PlayerLoading, NoFilesAtAll)
{
    TMemoryQuest q;
    TPlayer p;
    // Load fails when none of the given files exists.
    EXPECT_FALSE(q.Load(p, {"/nowhere.qst"}));
    p.Start();
    // Starting with nothing loaded still ends on a choice stop, with one warning.
    EXPECT_EQ(p.State().Stop, TPlayStop::Choice);
    EXPECT_EQ(p.Warnings().size(), 1u);
}

} // namespace

namespace {

TEST(PlayerGuard, DoublingTextsAndEndlessPrintingStayBounded)
{
    TPlayer p;
    StartQuest(p, ":s\nx=\"ab\"\n:l\nx=x+x\nn=n+1\nif n<40 then goto l\npln #n$\nend\n");
    EXPECT_EQ(Screen(p), "40");
    // x starts at 2 characters and doubles 40 times. After 19 doublings it is 1 << 20 long, and it
    // stays at that length, as this check shows.
    EXPECT_EQ(p.State().Vars.at("x").Text.size(), size_t{1} << 20);

    TPlayOptions o;
    o.MaxSteps = 1000000;
    StartQuest(p, ":s\npln line\ngoto s\n", o);
    // An endless printing loop ends as a stall through MaxSteps, and the screen stops taking text
    // at a bounded size, with that warning first.
    EXPECT_EQ(p.State().Stop, TPlayStop::Stall);
    EXPECT_LE(p.State().Text.size(), 200001u);
    EXPECT_EQ(p.Warnings().front().Message, "the screen is full: text is no longer added");
}

} // namespace
