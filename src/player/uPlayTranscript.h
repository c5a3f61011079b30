// Playing a quest from a list of choices and writing what happened as a
// transcript; checking a saved transcript against a new play; seeded random
// walks with a report of what they never reached.
//
// A transcript is UTF-8 text, one block per stop:
//   === stop N: STATUS[ VAR]; screen: new|kept
//   | text added since the previous stop
//   button K: CAPTION -> TARGET
//   link K: CAPTION -> TARGET
//   item: NAME[ (COUNT)]
//   use K: CAPTION -> LABEL
//   var NAME = VALUE            (when asked for)
//   > CHOICE                    (not after the last block)
// and then "=== end: REASON" and "=== choices: C1,C2,...".
#pragma once

#include "player/uPlayer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class TPlayEnd : std::uint8_t { NoMoreChoices, Quit, DeadEnd, EngineError, BadChoice };
const char* PlayEndName(TPlayEnd end);

// A choice: "N" a button, "lN" a link, "uN" an action, "k" or "kCODE" a key,
// "=TEXT" an answer, "c" going on after a pause. Returns false when the
// player did not take it.
bool TakePlayChoice(TPlayer& player, std::string_view choice);
// The choices a stop offers, in the order of the transcript.
std::vector<std::string> OfferedPlayChoices(const TPlayer& player);
// Splits "1,l2,=text" at commas (an answer cannot hold a comma here).
std::vector<std::string> SplitPlayChoices(std::string_view list);

struct TPlayRun {
    std::string Transcript;
    std::vector<std::string> Choices; // those taken
    TPlayEnd End = TPlayEnd::NoMoreChoices;
};

struct TPlayWalk {
    std::vector<std::string> Choices; // taken in order; with Auto, the walk picks them
    int Auto = -1;                    // >= 0: take this many choices by a seeded walk
    std::uint32_t WalkSeed = 0;
    bool Vars = false;
};

// Starts the loaded player and plays it; the transcript holds every stop.
TPlayRun PlayTranscript(TPlayer& player, const TPlayWalk& walk);

// The choices of a saved transcript: its "> CHOICE" lines.
std::vector<std::string> TranscriptChoices(std::string_view transcript);

// Compares a saved transcript with a new play of its choices. Returns true
// when they agree; else `report` names the stop and the first lines that differ.
bool CheckTranscript(TPlayer& player, std::string_view saved, bool vars, std::string& report);

struct TRandomReport {
    std::string Text;
    int EngineErrors = 0;
    std::vector<TPlayWarning> Warnings; // each place and message once
    int RunsDone = 0;
    bool Cancelled = false;
};
// RUNS seeded walks of at most `steps` choices; `progress` is called after
// each run with the number done. When `cancel` turns true the walks stop
// after the run under way (the report covers the runs done).
TRandomReport RandomWalks(TPlayer& player, int runs, int steps, std::uint32_t seed,
                          const std::function<void(int)>& progress = {},
                          const std::atomic<bool>* cancel = nullptr);

// A choice taken while playing, with what it showed: a button's, link's or
// action's caption (empty for keys and answers).
struct TPlayChoice {
    std::string Code; // as for TakePlayChoice
    std::string Caption;
    bool operator==(const TPlayChoice&) const = default;
};
// The caption the choice shows at the player's stop (empty when none).
std::string PlayChoiceCaption(const TPlayer& player, std::string_view code);
// The choice at this stop that stands for `wanted`: the same code when its
// caption is the same, else the first of its kind with that caption (the
// text may have moved it), else none (empty code).
std::string MatchPlayChoice(const TPlayer& player, const TPlayChoice& wanted);

struct TPlayReplay {
    int Taken = 0;       // choices taken again
    int Lost = -1;       // the first choice no longer offered, or -1
    std::vector<TPlayState> Before; // the state before each choice taken
};
// Starts the loaded player (at `start` when not empty, as TPlayer::StartAt)
// and takes the choices again, stopping at the first one not offered.
// Breakpoints are not stopped at. With `continuePauses` a pause is waited
// out before a choice other than "c" (choices of a play whose pauses did not stop).
TPlayReplay ReplayPlayChoices(TPlayer& player, const std::vector<TPlayChoice>& choices, const std::string& start = {},
                              bool continuePauses = false);

// "PATH:LINE:COL: " for a place in the player's files.
std::string PlayPositionText(const TPlayer& player, const TPlaySource& pos);
