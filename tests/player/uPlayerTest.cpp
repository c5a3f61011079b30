// The player engine: the language's edge cases, choices, taking a choice back,
// menus, loading, the runaway guard and warnings.
#include "player/uPlayer.h"

#include "PlayerTestSupport.h"

#include <gtest/gtest.h>

using playtest::Screen;
using playtest::StartQuest;
using playtest::TMemoryQuest;

namespace {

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

std::string stateOf(const TPlayer& p)
{
    switch (p.State().Stop) {
    case TPlayStop::Choice: return p.State().Buttons.empty() && p.LinkEntries().empty() ? "finished" : "choice";
    case TPlayStop::Input: return "input";
    case TPlayStop::Anykey: return "anykey";
    case TPlayStop::Quit: return "quit";
    case TPlayStop::Stall: return "stall";
    default: return "other";
    }
}

const std::vector<TEdgeCase>& edgeCases()
{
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
    if (action.starts_with("click "))
        return p.ClickButton(std::stoi(action.substr(6)) - 1);
    if (action.starts_with("type "))
        return p.Answer(action.substr(5));
    if (action.starts_with("use ")) {
        const auto actions = p.Actions();
        for (size_t i = 0; i < actions.size(); ++i)
            if (actions[i].Caption == action.substr(4))
                return p.UseAction(static_cast<int>(i));
    }
    return false;
}

TEST(PlayerEdgeCases, EachCaseGivesItsScreens)
{
    for (const TEdgeCase& c : edgeCases()) {
        SCOPED_TRACE(c.Name);
        TPlayer p;
        for (const TStep& step : c.Steps) {
            SCOPED_TRACE(step.Action);
            p.ClearWarnings();
            if (step.Action.empty())
                StartQuest(p, c.Quest);
            else
                ASSERT_TRUE(act(p, step.Action));
            EXPECT_EQ(Screen(p), step.Expected);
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
