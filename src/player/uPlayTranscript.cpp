/*
 * Plays a quest choice by choice and writes each stop as a block of transcript lines, checks a
 * saved transcript by playing its "> " lines again and comparing line by line, runs seeded random
 * walks that count how they ended and gather warnings, and replays recorded choices, matching them
 * by caption when their codes have moved. OfferedPlayChoices and TakePlayChoice share one code
 * scheme ("N", "lN", "uN", "k", "=TEXT", "c"), so a code picked from the offers can be handed
 * straight back to take it. TWriter keeps the text mark and clear count between calls, so one
 * writer must see every stop of one play, in order.
 */
#include "player/uPlayTranscript.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

namespace {

// Strips spaces, tabs and carriage returns from the end only, so a line's trailing blanks never
// make two transcripts differ.
std::string rtrim(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// Keeps a value on one transcript line: a newline becomes the two characters backslash and n and a
// carriage return is dropped, so "a\r\nb" is written as a\nb.
std::string oneLine(std::string_view s)
{
    std::string out;
    for (char c : s) {
        if (c == '\n')
            out += "\\n";
        else if (c != '\r')
            out += c;
    }
    return out;
}

// Strips spaces, tabs and newlines at both ends; a carriage return is kept.
std::string trimmed(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\n'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\n'))
        --e;
    return std::string(s.substr(b, e - b));
}

std::string shownName(std::string s)
{
    std::replace(s.begin(), s.end(), '_', ' ');
    return s;
}

// Succeeds only when the whole non-empty text is an int: "12" gives 12, while "1a" and "" fail;
// from_chars also takes a leading minus, so "-3" reads as -3.
bool parseIndex(std::string_view s, int& value)
{
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

// The walk's own generator, apart from the quest's random numbers.
struct TWalkRandom {
    // The seed state handed to Mulberry32Draw on each draw.
    std::uint32_t A;
    double Draw() { return Mulberry32Draw(A); }
};

// A target naming a location is written as that location; anything else is written as "do: " and
// the target's text on one line.
std::string targetText(const TPlayer& player, const std::string& target)
{
    const std::string loc = player.LocationOf(target);
    return loc.empty() ? "do: " + oneLine(target) : loc;
}

// Writes one transcript block per call; m_stop numbers the blocks and m_mark and m_clears decide
// which text is new since the previous block.
class TWriter {
public:
    TWriter(const TPlayer& player, bool vars) : m_player(player), m_vars(vars) {}

    std::string Block()
    {
        const TPlayState& s = m_player.State();
        ++m_stop;
        std::string out = "=== stop " + std::to_string(m_stop) + ": ";
        // Choice and Pause are both written as "end"; any stop not listed is written as "error".
        switch (s.Stop) {
        case TPlayStop::Choice:
        case TPlayStop::Pause: out += "end"; break;
        case TPlayStop::Input: out += "input"; break;
        case TPlayStop::Anykey: out += "anykey"; break;
        case TPlayStop::Quit: out += "quit"; break;
        case TPlayStop::Stall: out += "stall"; break;
        default: out += "error"; break;
        }
        if ((s.Stop == TPlayStop::Input || s.Stop == TPlayStop::Anykey) && !s.StopVariable.empty())
            out += " " + s.StopVariable;
        // The first block, or one after the screen was cleared (clear count changed), shows the
        // whole text; otherwise only pieces after the previous block's end, and min keeps that
        // start inside a text that has grown shorter.
        const bool fresh = m_stop == 1 || s.Clears != m_clears;
        out += fresh ? "; screen: new\n" : "; screen: kept\n";
        size_t from = fresh ? 0 : std::min(m_mark, s.Text.size());
        // The end of a line begun before this stop adds no line of its own.
        if (!fresh && from > 0 && from < s.Text.size() && !s.Text[from - 1].LineEnd && s.Text[from].LineEnd
            && s.Text[from].Text.empty() && s.Text[from].Image.empty())
            ++from;
        std::string line;
        bool open = false;
        for (size_t k = from; k < s.Text.size(); ++k) {
            const TPlayPiece& p = s.Text[k];
            // An image stands in its line as "[image: NAME]".
            line += p.Image.empty() ? p.Text : "[image: " + p.Image + "]";
            open = true;
            if (p.LineEnd) {
                // Each finished line gets the "| " prefix and is trimmed, so an empty line is
                // written as "|".
                out += rtrim("| " + line) + "\n";
                line.clear();
                open = false;
            }
        }
        // A last line with no end yet is still written when it holds text.
        if (open && !line.empty())
            out += rtrim("| " + line) + "\n";
        m_mark = s.Text.size();
        m_clears = s.Clears;

        // Buttons and links are listed only where a choice can be taken; items, actions and
        // variables are listed at every stop.
        if (s.Stop == TPlayStop::Choice || s.Stop == TPlayStop::Pause) {
            for (size_t k = 0; k < s.Buttons.size(); ++k)
                out += rtrim("button " + std::to_string(k + 1) + ": " + oneLine(trimmed(s.Buttons[k].Caption)) + " -> "
                             + targetText(m_player, s.Buttons[k].Target)) + "\n";
            const auto entries = m_player.LinkEntries();
            for (size_t k = 0; k < entries.size(); ++k)
                out += rtrim("link " + std::to_string(k + 1) + ": " + oneLine(trimmed(entries[k].Caption)) + " -> "
                             + (entries[k].Nothing ? std::string("do:") : targetText(m_player, entries[k].Target)))
                       + "\n";
        }
        for (const TPlayItem& item : s.Items)
            out += rtrim("item: " + oneLine(shownName(item.Name))
                         + (item.Count > 1 ? " (" + std::to_string(item.Count) + ")" : std::string())) + "\n";
        const auto actions = m_player.Actions();
        for (size_t k = 0; k < actions.size(); ++k)
            out += rtrim("use " + std::to_string(k + 1) + ": " + oneLine(actions[k].Caption) + " -> " + actions[k].Location)
                   + "\n";
        // Variables go through a std::map so they are written sorted by name; texts are quoted and
        // numbers are not, so the text "5" and the number 5 read differently.
        if (m_vars) {
            std::map<std::string, const TPlayValue*> sorted;
            for (const auto& [name, value] : s.Vars)
                sorted.emplace(name, &value);
            for (const auto& [name, value] : sorted)
                out += rtrim("var " + oneLine(name) + " = "
                             + (value->IsText ? "\"" + oneLine(value->Text) + "\"" : value->ToText())) + "\n";
        }
        return out;
    }

private:
    const TPlayer& m_player;
    bool m_vars;
    // Blocks written so far.
    int m_stop = 0;
    // Size of the text when the previous block was written.
    size_t m_mark = 0;
    // Clear count when the previous block was written.
    std::uint32_t m_clears = 0;
};

// What the stop means for the walk: keep going, or the end's reason.
bool finalStop(const TPlayer& player, TPlayEnd& end)
{
    // Quit ends as quit; stall, error and none end as engine errors; any other stop ends only when
    // it offers nothing, e.g. a choice stop with no buttons, links or actions is a dead end.
    switch (player.State().Stop) {
    case TPlayStop::Quit: end = TPlayEnd::Quit; return true;
    case TPlayStop::Stall:
    case TPlayStop::Error:
    case TPlayStop::None: end = TPlayEnd::EngineError; return true;
    default: break;
    }
    if (OfferedPlayChoices(player).empty()) {
        end = TPlayEnd::DeadEnd;
        return true;
    }
    return false;
}

// Splits at newlines and right-trims each line (dropping carriage returns too); "a\n\nb\n" gives
// "a", "", "b", with no empty entry after the final newline.
std::vector<std::string> lines(std::string_view text)
{
    std::vector<std::string> out;
    size_t b = 0;
    while (b < text.size()) {
        size_t e = text.find('\n', b);
        if (e == std::string_view::npos)
            e = text.size();
        out.push_back(rtrim(std::string(text.substr(b, e - b))));
        b = e + 1;
    }
    return out;
}

} // namespace

const char* PlayEndName(TPlayEnd end)
{
    switch (end) {
    case TPlayEnd::NoMoreChoices: return "no-more-choices";
    case TPlayEnd::Quit: return "quit";
    case TPlayEnd::DeadEnd: return "dead-end";
    case TPlayEnd::EngineError: return "engine-error";
    case TPlayEnd::BadChoice: return "bad-choice";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

// An input stop offers only "=" (an empty answer) and an anykey stop only "k"; choice and pause
// stops offer buttons, then links, then actions, each numbered from 1. "c" is never offered, so a
// pause with nothing else to take counts as a dead end.
std::vector<std::string> OfferedPlayChoices(const TPlayer& player)
{
    std::vector<std::string> out;
    const TPlayState& s = player.State();
    switch (s.Stop) {
    case TPlayStop::Input: out.push_back("="); return out;
    case TPlayStop::Anykey: out.push_back("k"); return out;
    case TPlayStop::Choice:
    case TPlayStop::Pause: break;
    default: return out;
    }
    for (size_t k = 0; k < s.Buttons.size(); ++k)
        out.push_back(std::to_string(k + 1));
    const size_t links = player.LinkEntries().size();
    for (size_t k = 0; k < links; ++k)
        out.push_back("l" + std::to_string(k + 1));
    const size_t actions = player.Actions().size();
    for (size_t k = 0; k < actions; ++k)
        out.push_back("u" + std::to_string(k + 1));
    return out;
}

// Whole codes "c" and "k" are tested before the prefixes; the numbers in codes are 1-based and are
// passed on less one, as the player's click and use calls count from 0. A bare "k" presses key 13.
bool TakePlayChoice(TPlayer& player, std::string_view c)
{
    int n = 0;
    if (c.starts_with('='))
        return player.Answer(c.substr(1));
    if (c == "c")
        return player.Continue();
    if (c == "k")
        return player.PressKey(13);
    if (c.starts_with('k'))
        return parseIndex(c.substr(1), n) && player.PressKey(n);
    if (c.starts_with('l'))
        return parseIndex(c.substr(1), n) && player.ClickLink(n - 1);
    if (c.starts_with('u'))
        return parseIndex(c.substr(1), n) && player.UseAction(n - 1);
    return parseIndex(c, n) && player.ClickButton(n - 1);
}

// An empty list gives no choices and blank entries are dropped: "1,,l2, " gives "1" and "l2".
// Entries are trimmed, so an answer loses its outer spaces.
std::vector<std::string> SplitPlayChoices(std::string_view list)
{
    std::vector<std::string> out;
    size_t b = 0;
    while (b <= list.size() && !list.empty()) {
        size_t e = list.find(',', b);
        if (e == std::string_view::npos)
            e = list.size();
        const std::string c = trimmed(list.substr(b, e - b));
        if (!c.empty())
            out.push_back(c);
        b = e + 1;
    }
    return out;
}

// A block is written before each choice, so every stop, the last included, has one; the walk takes
// at most Auto choices when Auto is set, else the listed ones.
TPlayRun PlayTranscript(TPlayer& player, const TPlayWalk& walk)
{
    TPlayRun run;
    TWriter writer(player, walk.Vars);
    TWalkRandom random{walk.WalkSeed};
    player.Start();
    size_t next = 0;
    const size_t limit = walk.Auto >= 0 ? static_cast<size_t>(walk.Auto) : walk.Choices.size();
    while (true) {
        run.Transcript += writer.Block();
        if (finalStop(player, run.End))
            break;
        if (next >= limit) {
            run.End = TPlayEnd::NoMoreChoices;
            break;
        }
        std::string choice;
        if (walk.Auto >= 0) {
            const std::vector<std::string> offered = OfferedPlayChoices(player);
            // Offers cannot be empty here, as finalStop ends the walk when none are; min keeps the
            // index inside them when a draw reaches 1.0. With 3 offers, a draw of 0.5 picks index
            // 1.
            choice = offered[std::min(offered.size() - 1, static_cast<size_t>(random.Draw() * static_cast<double>(offered.size())))];
        } else {
            choice = walk.Choices[next];
        }
        ++next;
        // The choice is written before it is taken, so a refused one still appears in the
        // transcript but not in run.Choices.
        run.Transcript += "> " + oneLine(choice) + "\n";
        if (!TakePlayChoice(player, choice)) {
            run.End = TPlayEnd::BadChoice;
            break;
        }
        run.Choices.push_back(choice);
    }
    run.Transcript += std::string("=== end: ") + PlayEndName(run.End) + "\n";
    std::string list;
    for (size_t k = 0; k < run.Choices.size(); ++k)
        list += (k ? "," : "") + oneLine(run.Choices[k]);
    run.Transcript += rtrim("=== choices: " + list) + "\n";
    return run;
}

// Lines are right-trimmed first, so "> " with an empty answer arrives as ">" and gives an empty
// choice; trailing spaces of an answer are lost.
std::vector<std::string> TranscriptChoices(std::string_view transcript)
{
    std::vector<std::string> out;
    for (const std::string& l : lines(transcript))
        if (l.starts_with("> "))
            out.push_back(l.substr(2));
        else if (l == ">")
            out.push_back("");
    return out;
}

// Plays the saved choices again and compares every line, the end and choices lines included; a
// line one side lacks compares as "(nothing)".
bool CheckTranscript(TPlayer& player, std::string_view saved, bool vars, std::string& report)
{
    TPlayWalk walk;
    walk.Choices = TranscriptChoices(saved);
    walk.Vars = vars;
    const TPlayRun run = PlayTranscript(player, walk);
    const std::vector<std::string> expected = lines(saved), actual = lines(run.Transcript);
    const size_t n = std::max(expected.size(), actual.size());
    std::string stop = "start";
    for (size_t k = 0; k < n; ++k) {
        const std::string e = k < expected.size() ? expected[k] : "(nothing)";
        const std::string a = k < actual.size() ? actual[k] : "(nothing)";
        if (e == a) {
            if (e.starts_with("=== stop "))
                stop = e.substr(4, e.find(':') - 4);
            continue;
        }
        report = "differs at " + stop + ", line " + std::to_string(k + 1) + "\nexpected: " + e + "\nactual:   " + a + "\n";
        return false;
    }
    report.clear();
    return true;
}

std::string PlayPositionText(const TPlayer& player, const TPlaySource& pos)
{
    const std::string path = pos.File >= 0 && pos.File < static_cast<int>(player.Files().size())
                                 ? player.Files()[static_cast<size_t>(pos.File)]
                                 : std::string("?");
    return path + ":" + std::to_string(pos.Line + 1) + ":" + std::to_string(pos.Column) + ": ";
}

// Each run r starts the player with seed + r and draws its choices from a generator seeded with
// that value XORed with a constant, so the walk's picks and the quest's random numbers come from
// separate generators.
TRandomReport RandomWalks(TPlayer& player, int runs, int steps, std::uint32_t seed,
                          const std::function<void(int)>& progress, const std::atomic<bool>* cancel)
{
    TRandomReport report;
    std::map<TPlayEnd, int> ends;
    player.ClearWarnings();
    std::vector<TPlayWarning> warnings;
    std::set<std::pair<std::string, std::string>> seen;
    for (int r = 0; r < runs; ++r) {
        // Cancelling is checked only before a run starts.
        if (cancel && cancel->load()) {
            report.Cancelled = true;
            break;
        }
        report.RunsDone = r + 1;
        const std::uint32_t runSeed = seed + static_cast<std::uint32_t>(r);
        TWalkRandom random{runSeed ^ 0x9E3779B9u};
        player.Start(runSeed);
        TPlayEnd end = TPlayEnd::NoMoreChoices;
        for (int step = 0;; ++step) {
            if (finalStop(player, end))
                break;
            if (step >= steps) {
                end = TPlayEnd::NoMoreChoices;
                break;
            }
            const std::vector<std::string> offered = OfferedPlayChoices(player);
            const std::string& c =
                offered[std::min(offered.size() - 1, static_cast<size_t>(random.Draw() * static_cast<double>(offered.size())))];
            // A refused choice is ignored; the step still counts toward `steps`.
            TakePlayChoice(player, c);
        }
        ++ends[end];
        if (end == TPlayEnd::EngineError)
            ++report.EngineErrors;
        for (const TPlayWarning& w : player.Warnings()) {
            const std::string where = PlayPositionText(player, w.Pos);
            // A warning is kept once per printed place and message across all runs; the first run
            // to meet it supplies it.
            if (seen.insert({where, w.Message}).second)
                warnings.push_back(w);
        }
        player.ClearWarnings();
        if (progress)
            progress(r + 1);
    }
    std::string& out = report.Text;
    // The header states the runs asked for, not RunsDone.
    out += "=== random: " + std::to_string(runs) + " runs of at most " + std::to_string(steps) + " choices, seed "
           + std::to_string(seed) + "\n";
    out += "ended:";
    // Only these four ends are listed, with zero for those never met; walks never end with
    // BadChoice, as refusals are ignored.
    for (TPlayEnd e : {TPlayEnd::NoMoreChoices, TPlayEnd::DeadEnd, TPlayEnd::Quit, TPlayEnd::EngineError})
        out += std::string(" ") + PlayEndName(e) + " " + std::to_string(ends[e]);
    out += "\n";
    std::vector<TPlayer::TLocationInfo> never;
    for (const auto& l : player.Locations())
        if (!l.Reached)
            never.push_back(l);
    out += "=== locations never reached: " + std::to_string(never.size()) + "\n";
    for (const auto& l : never)
        out += PlayPositionText(player, l.Pos) + l.Name + "\n";
    const auto notRun = player.StatementsNeverRun();
    out += "=== statements never run: " + std::to_string(notRun.size()) + "\n";
    // The count covers every statement never run, but at most 20 are listed.
    for (size_t k = 0; k < notRun.size() && k < 20; ++k)
        out += rtrim(PlayPositionText(player, notRun[k].Pos) + oneLine(notRun[k].Text)) + "\n";
    out += "=== warnings: " + std::to_string(warnings.size()) + "\n";
    for (const TPlayWarning& w : warnings)
        out += PlayPositionText(player, w.Pos) + (w.EndedPlay ? "error: " : "warning: ") + oneLine(w.Message) + "\n";
    report.Warnings = std::move(warnings);
    return report;
}

// Link and action lists are fetched anew; any other code is read as a button number, and a code
// that does not read as an index in range gives an empty caption.
std::string PlayChoiceCaption(const TPlayer& player, std::string_view code)
{
    int n = 0;
    if (code.starts_with('l')) {
        const auto entries = player.LinkEntries();
        return parseIndex(code.substr(1), n) && n >= 1 && n <= static_cast<int>(entries.size())
                   ? entries[static_cast<size_t>(n - 1)].Caption
                   : std::string();
    }
    if (code.starts_with('u')) {
        const auto actions = player.Actions();
        return parseIndex(code.substr(1), n) && n >= 1 && n <= static_cast<int>(actions.size())
                   ? actions[static_cast<size_t>(n - 1)].Caption
                   : std::string();
    }
    const auto& buttons = player.State().Buttons;
    return parseIndex(code, n) && n >= 1 && n <= static_cast<int>(buttons.size()) ? buttons[static_cast<size_t>(n - 1)].Caption
                                                                                  : std::string();
}

// Answers, keys and "c" match only by the kind of stop. Otherwise a code with no caption must be
// offered as it stands; a code whose caption still matches is returned if offered.
std::string MatchPlayChoice(const TPlayer& player, const TPlayChoice& wanted)
{
    const TPlayStop stop = player.State().Stop;
    const std::string& c = wanted.Code;
    if (c.starts_with('='))
        return stop == TPlayStop::Input ? c : std::string();
    if (c.starts_with('k'))
        return stop == TPlayStop::Anykey ? c : std::string();
    if (c == "c")
        return stop == TPlayStop::Pause ? c : std::string();
    const std::vector<std::string> offered = OfferedPlayChoices(player);
    if (std::find(offered.begin(), offered.end(), c) == offered.end() && wanted.Caption.empty())
        return {};
    if (wanted.Caption.empty() || PlayChoiceCaption(player, c) == wanted.Caption)
        return std::find(offered.begin(), offered.end(), c) != offered.end() ? c : std::string();
    // Else the first offer of the same kind with the wanted caption is used, buttons by a leading
    // digit and links or actions by their first letter: wanted "2" "Open door" with buttons
    // "Look", "Wait", "Open door" gives "3".
    const bool digit = !c.empty() && c[0] >= '0' && c[0] <= '9';
    for (const std::string& o : offered) {
        const bool sameKind = digit ? (o[0] >= '0' && o[0] <= '9') : o[0] == c[0];
        if (sameKind && PlayChoiceCaption(player, o) == wanted.Caption)
            return o;
    }
    return {};
}

// Breakpoints are saved and cleared so the replay runs through them, and put back whether or not
// every choice was taken.
TPlayReplay ReplayPlayChoices(TPlayer& player, const std::vector<TPlayChoice>& choices, const std::string& start,
                              bool continuePauses)
{
    TPlayReplay out;
    const std::vector<TPlaySource> breakpoints = player.Breakpoints();
    player.SetBreakpoints({});
    if (start.empty())
        player.Start();
    else
        player.StartAt(start);
    out.Before.reserve(choices.size());
    for (const TPlayChoice& choice : choices) {
        // With continuePauses, pauses are continued until the stop changes, unless the choice is
        // itself "c".
        while (continuePauses && choice.Code != "c" && player.State().Stop == TPlayStop::Pause)
            player.Continue();
        const std::string code = MatchPlayChoice(player, choice);
        if (code.empty()) {
            out.Lost = out.Taken;
            break;
        }
        out.Before.push_back(player.State());
        if (!TakePlayChoice(player, code)) {
            // The state is dropped again on a refusal, so Before holds exactly Taken states and
            // Lost is the index of the failing choice.
            out.Before.pop_back();
            out.Lost = out.Taken;
            break;
        }
        ++out.Taken;
    }
    player.SetBreakpoints(breakpoints);
    return out;
}
