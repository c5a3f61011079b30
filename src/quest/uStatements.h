// Reading quest statements: where words, statements, buttons and links begin
// and end. One reading of the language for the player, the quest index and
// everything built on them. Texts are UTF-8; offsets are bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Letters of any script, digits and "_" (see the .cpp for what counts as a
// letter outside ASCII).
bool IsQuestWordCodePoint(char32_t c);
// The code point starting at byte `i` (a stray continuation byte stands for itself).
char32_t QuestCodePointAt(std::string_view s, size_t i);
// A word character ends right before byte `i` / starts at byte `i`.
bool QuestWordBefore(std::string_view s, size_t i);
bool QuestWordAt(std::string_view s, size_t i);

// `s` begins with the lower-case ASCII `word`, letter case ignored.
bool StartsWithNoCase(std::string_view s, std::string_view word);
// The lower-case ASCII `word` stands at byte `pos` as a whole word.
bool IsQuestWordAt(std::string_view s, size_t pos, std::string_view word);
// The first whole word `word` at or after `from` and before `to`; npos when none.
size_t FindQuestWord(std::string_view s, std::string_view word, size_t from = 0,
                     size_t to = std::string_view::npos);
// The first `c` at or after `from` and before `to` that is not inside "[[ ]]";
// npos when none.
size_t FindOutsideLinks(std::string_view s, char c, size_t from = 0, size_t to = std::string_view::npos);

// A command word of the language (letter case ignored): goto, proc, p, pln,
// btn, inv+, if and the others.
bool IsQuestStatementWord(std::string_view word);

// One link of printed text: [[TEXT]], [[TEXT|TARGET]] or [[TEXT|PREFIX|A, B]].
struct TQuestLinkSpan {
    size_t Begin = 0, End = 0;             // the whole link, brackets included
    size_t TextBegin = 0, TextEnd = 0;     // what is shown
    size_t TargetBegin = 0, TargetEnd = 0; // the target (the text itself for [[TEXT]]); the prefix of a menu
    bool Menu = false;
    std::vector<std::pair<size_t, size_t>> Items; // a menu's items, trimmed
};
// The links of a text, left to right. "[[" without a later "]]" is text.
std::vector<TQuestLinkSpan> FindQuestLinks(std::string_view text);

// The first word of a statement: up to the first space.
std::string_view QuestFirstWord(std::string_view statement);

// A target that is statements rather than a location name: its first word is
// a command word, or it holds "&" or "=".
bool IsQuestStatementTarget(std::string_view target);

// One statement of a line as the quest index reads it.
struct TQuestStatement {
    size_t Begin = 0, End = 0;             // the statement's text (a button: "btn" to the caption's end)
    bool Button = false;                   // btn TARGET, CAPTION
    size_t TargetBegin = 0, TargetEnd = 0; // a button's target
};
// Reads `code` (a line cut at its first ";") from the left between `from` and
// `to`. A statement that begins with the word btn, where a comma outside
// "[[ ]]" follows, takes the text up to that comma as its target and its
// caption up to the next "&" outside "[[ ]]"; any other statement ends at the
// next "&" outside "[[ ]]" or at a whole word then or else.
void ReadQuestStatements(std::string_view code, std::vector<TQuestStatement>& out, size_t from = 0,
                         size_t to = std::string_view::npos);

// "%include PATH": the path as written (up to ";", trimmed, "\" read as "/"),
// with its byte offset in the line; empty when the line is no include.
struct TQuestIncludeLine {
    bool Present = false;
    std::string Path;
    size_t Byte = 0, Bytes = 0;
    bool operator==(const TQuestIncludeLine&) const = default;
};
TQuestIncludeLine ParseQuestInclude(std::string_view line);
