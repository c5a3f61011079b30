// Search and replace over the lines of a document, with no window involved.
//
// The editor control hands its text over as lines (ITextLines), together with
// the caret, the selection, the options and the two texts; the engine finds the
// matches in scope, asks for the replace decisions through a callback and says
// which replacements to make and where the selection and caret end up. The
// editor control runs it inside one undo action with a replace callback that
// edits its buffer, so a whole Replace run is undone in one step.
//
// Positions: lines are 0-based indexes; columns and lengths are byte offsets
// into the line's UTF-8 text, the unit the editor control uses itself, so no
// conversion is needed on either side. The one exception is the pair of
// columns of a column-mode selection, which count characters (see
// TSearchSelection).
#pragma once

#include <chrono>
#include <compare>
#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// One search option; TSynSearchOptions is a set of them.
enum class TSynSearchOption : unsigned {
    MatchCase = 1u << 0,         // letters must match in case
    WholeWord = 1u << 1,         // the characters around a match must not be word characters
    Backwards = 1u << 2,         // towards the start of the text
    EntireScope = 1u << 3,       // ignore the caret: the whole text or the whole selection
    SelectedOnly = 1u << 4,      // only inside the selection (dropped when nothing is selected)
    Replace = 1u << 5,           // replace the first match handled
    ReplaceAll = 1u << 6,        // go on to the end of the scope
    Prompt = 1u << 7,            // ask before each replacement
    RegularExpression = 1u << 8, // the search text is a PCRE2 pattern
};

class TSynSearchOptions {
public:
    constexpr TSynSearchOptions() = default;
    constexpr TSynSearchOptions(TSynSearchOption option) : m_bits(static_cast<unsigned>(option)) {}

    constexpr bool Has(TSynSearchOption option) const
    {
        return (m_bits & static_cast<unsigned>(option)) != 0;
    }
    constexpr TSynSearchOptions& operator|=(TSynSearchOptions other)
    {
        m_bits |= other.m_bits;
        return *this;
    }
    constexpr TSynSearchOptions Without(TSynSearchOption option) const
    {
        TSynSearchOptions result;
        result.m_bits = m_bits & ~static_cast<unsigned>(option);
        return result;
    }
    friend constexpr TSynSearchOptions operator|(TSynSearchOptions a, TSynSearchOptions b)
    {
        return a |= b;
    }
    constexpr bool operator==(const TSynSearchOptions&) const = default;

private:
    unsigned m_bits = 0;
};

constexpr TSynSearchOptions operator|(TSynSearchOption a, TSynSearchOption b)
{
    return TSynSearchOptions(a) | TSynSearchOptions(b);
}

void PrintTo(TSynSearchOptions options, std::ostream* os);

// Read access to a document's lines, without their line breaks. A returned
// view needs to stay valid only until the next call into the interface or
// into a TSearchCallbacks function.
class ITextLines {
public:
    virtual ~ITextLines() = default;
    virtual int Count() const = 0;
    virtual std::string_view Line(int index) const = 0; // 0 <= index < Count()
    // The first line from `from` towards `to` (either direction, both within
    // Count()) that holds one of `bytes`, or the line one past `to` when none
    // does. Lines that cannot look ahead cheaply answer `from`.
    virtual int SeekLine(int from, int to, std::string_view bytes) const
    {
        (void)to;
        (void)bytes;
        return from;
    }
};

// ITextLines over lines held in memory (not owned).
class TStringLines : public ITextLines {
public:
    explicit TStringLines(const std::vector<std::string>& lines) : m_lines(lines) {}
    int Count() const override { return static_cast<int>(m_lines.size()); }
    std::string_view Line(int index) const override { return m_lines[static_cast<size_t>(index)]; }

private:
    const std::vector<std::string>& m_lines;
};

// A place in the text: 0-based line, byte column.
struct TSearchPos {
    int line = 0;
    int column = 0;
    auto operator<=>(const TSearchPos&) const = default;
};

void PrintTo(const TSearchPos& pos, std::ostream* os);

enum class TSearchSelectionMode {
    Normal, // from start to end
    Line,   // whole lines: the first line's start to the last line's end
    Column, // a rectangle: the same columns on every line from start to end
};

// The editor's selection. start and end may come in either order. In Column
// mode the two columns count characters (code points) from the line start,
// because a rectangle has the same character columns on every line but not
// the same byte offsets; in the other modes they are byte columns.
struct TSearchSelection {
    TSearchPos start;
    TSearchPos end;
    TSearchSelectionMode mode = TSearchSelectionMode::Normal;

    // Nothing is selected: equal ends, or equal columns in Column mode.
    bool IsEmpty() const;
};

// A match as the editor sees it when the run reaches it: its position holds
// in the text with every earlier replacement of the run already made.
struct TSearchMatch {
    int line = 0;
    int column = 0; // bytes
    int length = 0; // bytes
    bool operator==(const TSearchMatch&) const = default;
};

void PrintTo(const TSearchMatch& match, std::ostream* os);

// Put `text` in place of `length` bytes at line/column. Made in order, each
// on the text as the earlier ones left it.
struct TReplacement {
    int line = 0;
    int column = 0;
    int length = 0;
    std::string text;
    bool operator==(const TReplacement&) const = default;
};

void PrintTo(const TReplacement& replacement, std::ostream* os);

// The answers of the replace confirmation.
enum class TReplaceAction { Cancel, Skip, Replace, ReplaceAll };

// The longest a whole search may spend matching a regular expression (time
// spent in the callbacks, such as a person answering a confirmation, does not
// count; a literal text is found in time in proportion to the text).
constexpr std::chrono::milliseconds kSearchTimeLimit{5000};

struct TSearchRequest {
    std::string_view searchText;
    std::string_view replaceText; // literal, or with $0..$9 and $$ for a regular expression
    TSynSearchOptions options;
    TSearchPos caret;
    TSearchSelection selection;
    // With SelectedOnly: the selection a repeated search keeps to (the one
    // the first search of the series started in, while `selection` is the
    // match it found last). The run then also starts behind `selection`
    // (before it, backwards) unless EntireScope is set. Not set: the scope
    // is `selection`.
    const TSearchSelection* scope = nullptr;
    std::chrono::milliseconds timeLimit = kSearchTimeLimit;
};

// Why a run ended before its scope did.
enum class TSearchStop {
    None,      // it ran to its end, or to a match, or to a person's Cancel
    TimeLimit, // matching took longer than the request's time limit
    Cancelled, // TSearchRun::Cancel
};

struct TSearchCallbacks {
    // Asked, while Prompt is on, for each match that would be replaced, with
    // the text that would replace it. The editor selects the match and shows
    // the confirmation. Not asked when replacing would be pointless: literal
    // search and replacement texts equal (in case too), or for a regular
    // expression the found text equal to its replacement; such a match is
    // skipped. When empty, the answer is Replace.
    std::function<TReplaceAction(const TSearchMatch& match, const std::string& replacement)> confirm;
    // When set, takes each replacement as soon as it is decided and changes
    // the text before returning: the engine then reads the later lines from
    // the changed text, and the outcome lists no replacements. When empty,
    // the text is left alone and the outcome lists the replacements.
    std::function<void(const TReplacement& replacement)> replace;
};

struct TSearchOutcome {
    // Matches handled: the editor's FindAndReplace result. 0 also after an error.
    int count = 0;
    // Only when TSearchCallbacks::replace is empty; apply in order.
    std::vector<TReplacement> replacements;
    // When count > 0: where the run leaves the selection (selStart == selEnd
    // when the last match handled was replaced) and the caret, in the text
    // with every replacement made.
    TSearchPos selStart;
    TSearchPos selEnd;
    TSearchPos caret;
    // A regular expression that does not compile: its error, with the
    // character offset; nothing was searched. Or one that could not be
    // matched within PCRE2's limits: its error and the line number; the run
    // stopped there, and what it did before stands.
    std::string error;
    // A run stopped by its time limit or cancelled; what it did before stands.
    TSearchStop stopped = TSearchStop::None;
    // Replacements made (or listed).
    int replaced = 0;
};

// The editor control's search and replace over lines. A run never wraps
// around, finds matches per line from left to right without overlap, takes
// them in reverse order when searching backwards, and takes only matches
// that lie wholly inside the scope (the selection, or the whole text from or
// up to the caret unless EntireScope is set).
TSearchOutcome FindAndReplaceInLines(const ITextLines& lines, const TSearchRequest& request,
                                     const TSearchCallbacks& callbacks = {});

// The same run in slices, so that a window can show its progress and let the
// person cancel it between slices. The lines, request texts and callbacks
// must outlive the run.
class TSearchRun {
public:
    TSearchRun(const ITextLines& lines, const TSearchRequest& request, const TSearchCallbacks& callbacks);
    ~TSearchRun();
    TSearchRun(const TSearchRun&) = delete;
    TSearchRun& operator=(const TSearchRun&) = delete;

    // Goes on until the run ends or it has worked for `slice` (at least one
    // line is searched per call, for a literal text up to 64 lines or 64 KiB
    // between looks at the clock; time spent in the callbacks, such as a
    // person answering a confirmation, does not count). True when the run
    // has ended.
    bool Continue(std::chrono::steady_clock::duration slice);
    // Ends the run where it stands; what it did before stands.
    void Cancel();
    bool Finished() const;
    // Lines searched so far and lines in scope.
    int LinesDone() const;
    int LinesTotal() const;
    const TSearchOutcome& Outcome() const;

private:
    struct TState;
    std::unique_ptr<TState> m_state;
};

// After a search that found nothing: the caret goes to the end of the old
// selection (forwards) or to its start (backwards), and nothing stays selected.
TSearchPos CaretAfterNotFound(const TSearchSelection& selection, bool backwards);

// Applies a replacement to lines held in memory; line breaks in its text split
// the line.
void ApplyReplacement(std::vector<std::string>& lines, const TReplacement& replacement);

// A match inside one line, in bytes: [start, end).
struct TLineMatch {
    size_t start = 0;
    size_t end = 0;
    bool operator==(const TLineMatch&) const = default;
};

// A compiled search text: literal (with its case-folded form) or a PCRE2
// pattern in UTF-8 mode with Unicode properties, compiled once for a run.
class TSearchPattern {
public:
    TSearchPattern();
    ~TSearchPattern();
    TSearchPattern(const TSearchPattern&) = delete;
    TSearchPattern& operator=(const TSearchPattern&) = delete;

    // Uses MatchCase, WholeWord and RegularExpression of the options. Returns
    // false with the error text when a regular expression does not compile.
    bool Compile(std::string_view text, TSynSearchOptions options, std::string* error = nullptr);

    // All matches of the line from left to right, not overlapping: after a
    // match the search goes on behind it. Reuses the buffers it is given.
    void FindInLine(std::string_view line, std::vector<TLineMatch>& matches);
    // The same, and the replacement of each match in `replacements` (groups
    // expanded for a regular expression, replaceText as it is otherwise).
    void FindInLine(std::string_view line, std::vector<TLineMatch>& matches,
                    std::string_view replaceText, std::vector<std::string>& replacements);

    bool IsRegularExpression() const { return m_regex != nullptr; }
    // Bytes of which every line with a match holds at least one (a literal
    // text's first ASCII byte in each letter case it matches); empty when no
    // such short set is known.
    std::string FilterBytes() const;
    // Set when matching a line failed (a pattern that backtracks beyond
    // PCRE2's limits); the line's matches found before it are kept.
    const std::string& MatchError() const { return m_matchError; }

private:
    struct TRegex;
    void Find(std::string_view line, std::vector<TLineMatch>& matches,
              const std::string_view* replaceText, std::vector<std::string>* replacements);
    bool Accept(std::string_view line, size_t start, size_t end) const;
    void ExpandGroups(std::string_view line, std::string_view replaceText, std::string& out) const;

    std::string m_needle; // case-folded unless MatchCase
    bool m_matchCase = false;
    bool m_wholeWord = false;
    std::string m_folded; // the current line, case-folded, reused between lines
    std::string m_matchError;
    std::unique_ptr<TRegex> m_regex;
};

// Simple Unicode case folding of Latin (with Latin-1 and Extended-A/B), Greek
// and Cyrillic letters, U+0000..U+052F; other characters stay. The result has
// the same length in bytes, so offsets into it hold for the original too. The
// three letters whose folding changes their UTF-8 length (long s, U+023A and
// U+023E) are left unfolded.
std::string FoldCase(std::string_view text);
char32_t FoldCodePoint(char32_t c);

// A letter of any script, a combining mark, a decimal digit or the underscore.
bool IsWordCharacter(char32_t c);

// Search and replace histories keep at most this many texts.
constexpr int kSearchHistoryLimit = 10;

// Puts a text typed into a search or replace box on top of its history. An
// empty text changes nothing; an entry equal to it in other letter case is
// replaced; at most kSearchHistoryLimit texts remain, newest first.
void AddToSearchHistory(std::vector<std::string>& history, std::string_view text);

// The program-wide settings of the last search, kept in memory only; every
// field starts false or empty.
struct TSearchSettings {
    bool backwards = false;
    bool caseSensitive = false;
    bool fromCaret = false;
    bool selectedOnly = false;
    bool wholeWords = false;
    bool regularExpression = false;
    std::string text;
    std::vector<std::string> history;
    std::string replaceText;
    std::vector<std::string> replaceHistory;
};

extern TSearchSettings SearchSettings;

// The options of a search run by a document window: replace adds Replace,
// ReplaceAll and Prompt; EntireScope while the window does not yet continue
// from the caret.
TSynSearchOptions RunSearchOptions(const TSearchSettings& settings, bool replace, bool backwards,
                                   bool continueFromCaret);

// The search text for an inventory item: "inv+ " and the name, matched
// literally. With regularExpression set, the characters that a pattern
// treats specially are escaped so the text still matches literally.
std::string InventorySearchText(std::string_view itemName, bool regularExpression);

// Escapes every character a PCRE2 pattern treats specially.
std::string EscapeRegularExpression(std::string_view text);
