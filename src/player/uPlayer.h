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

enum class TPlayStop : std::uint8_t { None, Choice, Input, Anykey, Pause, Quit, Stall, Error };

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
    // Total statements run since loading.
    long long StepsRun() const { return m_totalSteps; }

    class TImpl;

private:
    std::unique_ptr<TImpl> m_impl;
    TPlayState m_state;
    std::vector<TPlayWarning> m_warnings;
    std::vector<std::string> m_files;
    long long m_totalSteps = 0;
    friend class TImpl;
};
