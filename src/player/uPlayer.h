// The quest player: loads a quest's files and plays it, one stop at a time.
//
// The player runs statements until a stop (a choice, an input, a key, a quit,
// or the runaway guard), then takes one choice: a button, a link, an
// inventory action, a key or a typed answer. All that changes while playing
// is in TPlayState, which can be copied and put back to take a choice back.
// Random numbers come from a seeded generator and the clock can be fixed, so
// the same choices always give the same play.
//
// Positions: files are numbered in load order (TPlayer::Files), lines are
// 0-based, columns 1-based characters, as the quest index counts them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct TPlaySource {
    int File = -1; // -1: not from the quest text
    int Line = 0;
    int Column = 1;
    bool operator==(const TPlaySource&) const = default;
};

struct TPlayWarning {
    TPlaySource Pos;
    std::string Message;
    bool EndedPlay = false; // the runaway guard or an engine error
    bool operator==(const TPlayWarning&) const = default;
};

struct TPlayValue {
    bool IsText = false;
    double Number = 0;
    std::string Text;

    static TPlayValue Num(double n) { return TPlayValue{false, n, {}}; }
    static TPlayValue Str(std::string s) { return TPlayValue{true, 0, std::move(s)}; }
    // Numbers: whole ones without decimals, others with two.
    std::string ToText() const;
    bool operator==(const TPlayValue&) const = default;
};
std::string FormatPlayNumber(double n);

// One draw of the 32-bit mulberry32 generator whose state is `state`:
// 0 <= x < 1.
double Mulberry32Draw(std::uint32_t& state);

// A piece of printed text. Line breaks are not inside Text: a piece with
// LineEnd ends its line.
struct TPlayPiece {
    std::string Text;
    TPlaySource Pos;
    bool LineEnd = false;
    std::string Image; // a picture shown in the text flow (Text is empty)
    int Color = -1;    // 0xRRGGBB, -1 for the default colour
    int Link = -1;     // the link this text belongs to
    bool operator==(const TPlayPiece&) const = default;
};

struct TPlayButton {
    std::string Caption;
    std::string Target; // trimmed
    TPlaySource Pos;
    bool operator==(const TPlayButton&) const = default;
};

struct TPlayLink {
    std::string Caption;
    std::string Target;             // trimmed; the prefix of a menu
    std::vector<std::string> Items; // a menu's items as written (trimmed)
    bool Menu = false;
    bool Live = true;
    TPlaySource Pos;
    bool operator==(const TPlayLink&) const = default;
};

struct TPlayItem {
    std::string Name; // as it arrived
    std::string Key;  // folded name
    long long Count = 0;
    bool operator==(const TPlayItem&) const = default;
};

// Break: stopped before a statement on a breakpoint line or after a step.
enum class TPlayStop : std::uint8_t { None, Choice, Input, Anykey, Pause, Quit, Stall, Error, Break };

// How far a step goes: the next statement (Into, entering calls), the next
// one not inside a call made meanwhile (Over), or the first one after the
// current call returned (Out).
enum class TPlayStep : std::uint8_t { None, Into, Over, Out };

// Where running code stands: a line (of the quest or made while playing) and
// a statement in it.
struct TPlayCodePos {
    std::uint32_t Line = 0;
    std::uint32_t Instr = 0;
    bool operator==(const TPlayCodePos&) const = default;
};

struct TPlayFrame {
    enum Kind : std::uint8_t { Call, Inline, EnterLocation };
    Kind FrameKind = Call;
    TPlayCodePos Return; // Call, Inline
    int Location = -1;   // EnterLocation: the location to enter after common
    bool operator==(const TPlayFrame&) const = default;
};

// Everything that changes while playing.
struct TPlayState {
    TPlayStop Stop = TPlayStop::None;
    std::string StopVariable; // input, anykey
    TPlaySource StopPos;
    TPlayCodePos Pos;
    std::vector<TPlayFrame> Frames;
    std::unordered_map<std::string, TPlayValue> Vars; // folded names
    std::vector<TPlayItem> Items;                     // count > 0, arrival order
    std::vector<TPlayPiece> Text;
    std::uint32_t Clears = 0; // text clears so far
    std::vector<TPlayButton> Buttons;
    std::vector<TPlayLink> Links;
    std::uint32_t Random = 0;
    std::string Music;     // looping background music, empty when none
    std::string Sound;     // the last sound played
    double PauseMs = 0;    // the time a Pause stop asks to wait
    bool GameOver = false;
    bool operator==(const TPlayState&) const = default;
};

// One clickable link entry: a link, or one item of a menu.
struct TPlayLinkEntry {
    int Link = -1;
    int Item = -1; // -1: the link itself
    std::string Caption;
    std::string Target; // what it runs, as for a button (the location for a menu item)
    bool Nothing = false; // a menu item whose location does not exist
};

// One inventory action offered at a stop.
struct TPlayAction {
    std::string Caption;  // "Inventory > ACTION", "ITEM" or "ITEM > ACTION"
    std::string Location; // the location's name in lower case
    int Head = -1;
};

struct TPlayOptions {
    std::uint32_t Seed = 0;
    long long MaxSteps = 1000000; // statements without a stop
    int MaxDepth = 10000;         // nested calls
    bool StopAtPause = false;     // else a pause is not waited for
    bool FixedClock = false;
    long long ClockSeconds = 0;   // seconds since 1970-01-01 UTC when fixed
};

class TPlayer {
public:
    using TReadFile = std::function<bool(const std::string& path, std::string& bytes, std::string& error)>;

    TPlayer();
    ~TPlayer();
    TPlayer(const TPlayer&) = delete;
    TPlayer& operator=(const TPlayer&) = delete;

    // Reads the files (the main file first) and their includes. A file that
    // cannot be read is a warning; returns false when no text was read at all.
    bool Load(const std::vector<std::string>& paths, const TPlayOptions& options = {});
    // The same with a reader of files, for texts that are not on disk.
    bool Load(const std::vector<std::string>& paths, const TReadFile& read, const TPlayOptions& options);
    // Plays from the start up to the first stop.
    void Start();
    // The same with another seed for the random numbers.
    void Start(std::uint32_t seed);

    const TPlayState& State() const { return m_state; }
    // Puts a copied state back.
    void Restore(const TPlayState& state) { m_state = state; }

    // Choices; each returns false (and changes nothing) when it is not offered.
    bool ClickButton(int index);
    bool ClickLink(int entry); // an entry of LinkEntries()
    bool UseAction(int index); // an entry of Actions()
    bool PressKey(int code);
    bool Answer(std::string_view text);
    // Goes on after a pause (when pauses stop).
    bool Continue();

    // ---- Debugging ----
    // Lines (File, Line of each entry) where the play stops before a
    // statement, once each time it arrives on the line.
    void SetBreakpoints(const std::vector<TPlaySource>& lines);
    const std::vector<TPlaySource>& Breakpoints() const { return m_breakpoints; }
    // At a Break stop: goes on, stopping again where the step says (None:
    // at the next breakpoint). Returns false when not at a Break stop.
    bool Resume(TPlayStep step = TPlayStep::None);
    // Arms a step for the next choice taken at a stop (Into or Over: stop
    // before the first statement the choice runs).
    void StepNextChoice(TPlayStep step) { m_pendingStep = step; }
    // Calls (proc, common) the running code is inside.
    int CallDepth() const;
    // Changes a variable (name as written; "inv_ITEM" sets the item's count).
    void SetVariable(std::string_view name, const TPlayValue& value);

    // Starts with a fresh state at a location, as a "goto" would enter it.
    // Returns false (and starts from the beginning) when there is no such location.
    bool StartAt(std::string_view location);
    // Where a location's head stands (File -1 when there is no such location).
    TPlaySource LocationPos(std::string_view location) const;
    // The location whose head is the last one at or before the line of the
    // file (index in Files()); empty when none.
    std::string LocationAtLine(int file, int line) const;

    std::vector<TPlayLinkEntry> LinkEntries() const;
    std::vector<TPlayAction> Actions() const;
    // The button's target as a location (lower case), or empty for statements.
    std::string LocationOf(std::string_view target) const;

    // Every warning so far, in the order they happened.
    const std::vector<TPlayWarning>& Warnings() const { return m_warnings; }
    void ClearWarnings() { m_warnings.clear(); }

    const std::vector<std::string>& Files() const { return m_files; }
    struct TLocationInfo {
        std::string Name; // as written
        TPlaySource Pos;
        bool Reached = false;
    };
    // The locations (first heads only), in text order.
    std::vector<TLocationInfo> Locations() const;
    struct TStatementInfo {
        TPlaySource Pos;
        std::string Text; // as written
    };
    // Statements of the quest text that never ran (all are read for this).
    std::vector<TStatementInfo> StatementsNeverRun();
    // Lines holding statements of which none ever ran (File, Line; Column 1).
    std::vector<TPlaySource> LinesNeverRun();
    // Total statements run since loading.
    long long StepsRun() const { return m_totalSteps; }

    class TImpl;

private:
    std::unique_ptr<TImpl> m_impl;
    TPlayState m_state;
    std::vector<TPlayWarning> m_warnings;
    std::vector<std::string> m_files;
    long long m_totalSteps = 0;
    std::vector<TPlaySource> m_breakpoints;
    TPlayStep m_pendingStep = TPlayStep::None;
    friend class TImpl;
};
