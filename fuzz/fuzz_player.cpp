// The quest player: any bytes as a quest play without a crash or a hang, and
// play is deterministic: the same choices give the same transcript on a fresh
// player, and a copied state put back and given the same choice again comes to
// the same state as the first time.
#include "FuzzCheck.h"

#include "player/uPlayTranscript.h"
#include "player/uPlayer.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

TPlayOptions options()
{
    TPlayOptions o;
    o.Seed = 3;
    o.MaxSteps = 20000;
    o.MaxDepth = 200;
    o.FixedClock = true;
    o.ClockSeconds = 1797469323;
    return o;
}

// The quest is the main file; it may include itself or "b.qst", which holds a
// second piece of the input.
void load(TPlayer& player, const std::string& main, const std::string& second)
{
    player.Load(
        {"q/a.qst"},
        [&](const std::string& path, std::string& bytes, std::string& error) {
            if (path == "q/a.qst") {
                bytes = main;
                return true;
            }
            if (path == "q/b.qst") {
                bytes = second;
                return true;
            }
            error = "no such file";
            return false;
        },
        options());
}

// Everything of a state, numbers as the player shows them.
std::string stateText(const TPlayState& s)
{
    std::string out = std::to_string(static_cast<int>(s.Stop)) + " " + s.StopVariable + " "
                      + std::to_string(s.Pos.Line) + ":" + std::to_string(s.Pos.Instr) + " r" + std::to_string(s.Random)
                      + (s.GameOver ? " over" : "") + " clears " + std::to_string(s.Clears) + "\n";
    for (const TPlayFrame& f : s.Frames)
        out += "frame " + std::to_string(f.FrameKind) + " " + std::to_string(f.Return.Line) + ":"
               + std::to_string(f.Return.Instr) + " " + std::to_string(f.Location) + "\n";
    std::map<std::string, std::string> vars;
    for (const auto& [k, v] : s.Vars)
        vars[k] = (v.IsText ? "t:" : "n:") + v.ToText();
    for (const auto& [k, v] : vars)
        out += "var " + k + "=" + v + "\n";
    for (const TPlayItem& i : s.Items)
        out += "item " + i.Name + " " + std::to_string(i.Count) + "\n";
    for (const TPlayPiece& p : s.Text)
        out += "text " + p.Text + "|" + p.Image + (p.LineEnd ? "$" : "") + std::to_string(p.Link) + "\n";
    for (const TPlayButton& b : s.Buttons)
        out += "button " + b.Caption + " -> " + b.Target + "\n";
    for (const TPlayLink& l : s.Links)
        out += "link " + l.Caption + " -> " + l.Target + (l.Live ? "" : " (dead)") + "\n";
    return out + "music " + s.Music + " sound " + s.Sound + "\n";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string second = in.ConsumeRandomLengthString(512);
    const std::string main = in.ConsumeRandomLengthString(4096);
    std::vector<std::uint8_t> picks = in.ConsumeRemainingBytes<std::uint8_t>();
    if (picks.size() > 24)
        picks.resize(24);

    // A walk chosen by the input; at every stop, the choice is taken twice
    // from the same state.
    TPlayer player;
    load(player, main, second);
    player.Start();
    std::vector<std::string> choices;
    for (const std::uint8_t pick : picks) {
        std::vector<std::string> offered = OfferedPlayChoices(player);
        offered.push_back("3");  // perhaps not offered
        offered.push_back("=1"); // an answer where none is asked
        const std::string choice = offered[pick % offered.size()];
        const TPlayState before = player.State();
        const bool taken = TakePlayChoice(player, choice);
        const std::string first = stateText(player.State());
        player.Restore(before);
        FUZZ_CHECK(stateText(player.State()) == stateText(before), FuzzShow(main));
        FUZZ_CHECK(TakePlayChoice(player, choice) == taken, FuzzShow(main) + " choice " + choice);
        FUZZ_CHECK(stateText(player.State()) == first,
                   FuzzShow(main) + " choice " + choice + "\nfirst:\n" + first + "again:\n" + stateText(player.State()));
        if (taken)
            choices.push_back(choice);
    }

    // The same choices on two fresh players: the same transcript.
    TPlayWalk walk;
    walk.Choices = choices;
    walk.Vars = true;
    TPlayer a, b;
    load(a, main, second);
    load(b, main, second);
    const TPlayRun ra = PlayTranscript(a, walk);
    const TPlayRun rb = PlayTranscript(b, walk);
    FUZZ_CHECK(ra.Transcript == rb.Transcript, FuzzShow(main) + "\n" + ra.Transcript + "\n---\n" + rb.Transcript);
    FUZZ_CHECK(ra.Choices == choices || ra.End != TPlayEnd::NoMoreChoices, FuzzShow(main) + "\n" + ra.Transcript);
    return 0;
}
