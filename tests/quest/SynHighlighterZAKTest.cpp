/*
 * Tests the ZAK highlighter TSynZAKSyn: how it splits a line into tokens, the state it carries
 * across lines, the statement-keywords option, its attributes and their change notifications, its
 * character tables, its file filter from the language text, and a golden file. renderLine drives
 * the calling protocol (StartLine, then TokenStart/TokenLength/TokenKind/TokenText until
 * AtLineEnd, advancing with NextToken). It turns a line into a "{kind}text" string, which the
 * tables compare as plain text. The kinds checked together here are {0} for a comment, {1} for an
 * identifier, {2} for a keyword, {4} for a space, {5} for a location, {6} for a string and {7} for
 * other.
 */
#include "quest/SynHighlighterZAK.h"

#include "core/uAppFolder.h"
#include "core/uCodePage.h"
#include "core/untLang.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// One line in the calling protocol, written as "{K}text" per token. Also checks
// that the tokens cover the line in order without gaps.
std::string renderLine(TSynCustomHighlighter& hl, std::string_view line, int index = 0)
{
    // expectedStart is the sum of the lengths seen so far. Each token must start exactly there, so
    // any gap or overlap shows up as a mismatch.
    std::string out;
    int expectedStart = 0;
    hl.StartLine(line, index);
    while (!hl.AtLineEnd()) {
        EXPECT_EQ(hl.TokenStart(), expectedStart) << "gap or overlap in \"" << line << "\"";
        EXPECT_GT(hl.TokenLength(), 0) << "empty token in \"" << line << "\"";
        const std::string text = hl.TokenText();
        EXPECT_EQ(static_cast<int>(text.size()), hl.TokenLength());
        out += "{" + std::to_string(hl.TokenKind()) + "}" + text;
        expectedStart += hl.TokenLength();
        hl.NextToken();
        // Stops a scanner that keeps going past the end of the line, so a faulty scanner fails the
        // test instead of looping forever.
        if (expectedStart > static_cast<int>(line.size()) + 1)
            break; // a runaway scanner; the checks above already failed
    }
    // After the loop, the token lengths must add up to the line length, and the line-end position
    // must sit at the end of the line.
    EXPECT_EQ(expectedStart, static_cast<int>(line.size())) << "tokens do not cover \"" << line << "\"";
    EXPECT_EQ(hl.TokenStart(), static_cast<int>(line.size()));
    return out;
}

struct TTokenCase {
    const char* name;
    std::string line;
    std::string tokens;
    // LineState after the line: 3 after a string left open by the line, 0 in every other case in
    // the table.
    int stateAfter;
};

void PrintTo(const TTokenCase& c, std::ostream* os) { *os << c.name; }

using namespace std::string_literals;

// Keywords match as whole words in any letter case. Each digit and each non-ASCII character is its
// own other token. '#' opens a string that ends at '$' or at a line break. A ':' alone is a
// location when a blank, a slash or the line end follows it. Otherwise the location runs to the
// line end or to a ':' before a blank. CR LF forms one space token, while each lone LF is its own.
// "fi" and "if" share a bucket because their CharValue entries add up to the same 15 (6 + 9). The
// NUL cases need std::string literals so the NUL byte stays in the string.
const TTokenCase kTokenCases[] = {
    {"EmptyLine", "", "", 0},
    {"GotoEnd", "goto end", "{2}goto{4} {2}end", 0},
    {"KeywordInMixedCase", "GoTo", "{2}GoTo", 0},
    {"KeywordInUpperCase", "GOTO", "{2}GOTO", 0},
    {"LongerWordIsIdentifier", "gotox", "{1}gotox", 0},
    {"ShorterWordIsIdentifier", "go", "{1}go", 0},
    {"UnderscoreBelongsToIdentifier", "goto_", "{1}goto_", 0},
    {"SameBucketOtherLettersIsIdentifier", "fi", "{1}fi", 0},   // bucket of "if"
    {"SecondKeywordOfBucket", "clsb", "{2}clsb", 0},           // shares its bucket with "btn"
    {"SingleLetterKeyword", "p x", "{2}p{4} {1}x", 0},
    {"DigitsAreOtherTokens", "loc12", "{1}loc{7}1{7}2", 0},
    {"CommentAfterCode", "pln Hi; note", "{2}pln{4} {1}Hi{0}; note", 0},
    {"CommentAtLineStart", ";; goto #x", "{0};; goto #x", 0},
    {"InvPlusWithSpace", "inv+ lamp", "{2}inv+{4} {1}lamp", 0},
    {"InvPlusGlued", "inv+lamp", "{2}inv+{1}lamp", 0},
    {"InvMinusUpperCase", "INV-lamp", "{2}INV-{1}lamp", 0},
    {"InvAloneIsIdentifier", "inv", "{1}inv", 0},
    {"InvWithOtherSign", "inv*", "{1}inv{7}*", 0},
    {"SignAfterOtherKeyword", "pln+", "{2}pln{7}+", 0},
    {"SignAfterIdentifier", "invx+", "{1}invx{7}+", 0},
    {"ClosedString", "#abc$ x", "{6}#abc${4} {1}x", 0},
    {"EmptyString", "#$", "{6}#$", 0},
    {"UnclosedString", "#abc", "{6}#abc", 3},
    {"LoneHash", "#", "{6}#", 3},
    {"StringHidesComment", "pln #a;b$;c", "{2}pln{4} {6}#a;b${0};c", 0},
    {"UnclosedStringAfterClosedOne", "x #a$b#c", "{1}x{4} {6}#a${1}b{6}#c", 3},
    {"LocationToLineEnd", ":start", "{5}:start", 0},
    {"LocationWithBlank", ":my room", "{5}:my room", 0},
    {"ColonBeforeBlank", ": x", "{5}:{4} {1}x", 0},
    {"ColonAtLineEnd", "btn a:", "{2}btn{4} {1}a{5}:", 0},
    {"ColonBeforeSlashes", "x://y", "{1}x{5}:{7}/{7}/{1}y", 0},
    {"LocationEndsAtColonBeforeBlank", ":loc: x", "{5}:loc:{4} {1}x", 0},
    {"TwoColons", "::", "{5}::", 0},
    {"TabAndControlsAreOneSpace", "\t \x01\x1f" "x", "{4}\t \x01\x1f{1}x", 0},
    {"SpaceRunSwallowsLineBreaks", "a \r\n b", "{1}a{4} \r\n {1}b", 0},
    {"CrLfIsOneSpaceToken", "a\r\nb", "{1}a{4}\r\n{1}b", 0},
    {"LoneLineFeeds", "a\n\nb", "{1}a{4}\n{4}\n{1}b", 0},
    {"CommentStopsAtLineBreak", "; c\rx", "{0}; c{4}\r{1}x", 0},
    {"StringStopsAtLineBreak", "#a\nb$", "{6}#a{4}\n{1}b{7}$", 0},
    {"CyrillicLetterIsOneOtherToken", "ж", "{7}ж", 0},
    {"CyrillicWord", "pln Да", "{2}pln{4} {7}Д{7}а", 0},
    {"CyrillicGluedToIdentifier", "abcж1", "{1}abc{7}ж{7}1", 0},
    {"FourByteCharacter", "a\xF0\x9F\x98\x80" "b", "{1}a{7}\xF0\x9F\x98\x80{1}b", 0},
    {"StrayContinuationBytes", "\x80\xBF", "{7}\x80{7}\xBF", 0},
    {"TruncatedSequence", "\xD0x\xE2\x82", "{7}\xD0{1}x{7}\xE2\x82", 0},
    {"CyrillicInComment", "; привет", "{0}; привет", 0},
    {"CyrillicInString", "#привет$ x", "{6}#привет${4} {1}x", 0},
    {"CyrillicInUnclosedString", "#привет", "{6}#привет", 3},
    {"CyrillicLocation", ":комната 1", "{5}:комната 1", 0},
    {"CyrillicLocationLabel", ":дом: x", "{5}:дом:{4} {1}x", 0},
    // The character after next is the slash, as it is for one byte in a single-byte code page.
    {"ColonThenCyrillicThenSlash", ":ю/x", "{5}:{7}ю{7}/{1}x", 0},
    {"SumAboveLastBucketIsIdentifier", "invkillinvkill", "{1}invkillinvkill", 0},
    {"UnderscoreAlone", "_", "{1}_", 0},
    {"AllKeywords",
     "if p and end or cls btn clsb else pln inv+ inv- clsl then save not proc play goto pause "
     "music quit include input instr anykey perkill invkill",
     "{2}if{4} {2}p{4} {2}and{4} {2}end{4} {2}or{4} {2}cls{4} {2}btn{4} {2}clsb{4} {2}else{4} "
     "{2}pln{4} {2}inv+{4} {2}inv-{4} {2}clsl{4} {2}then{4} {2}save{4} {2}not{4} {2}proc{4} "
     "{2}play{4} {2}goto{4} {2}pause{4} {2}music{4} {2}quit{4} {2}include{4} {2}input{4} "
     "{2}instr{4} {2}anykey{4} {2}perkill{4} {2}invkill",
     0},
    {"NulInsideLineIsOther", "a\0b"s, "{1}a{7}\0{1}b"s, 0},
    {"NulInsideCommentIsKept", "; a\0b"s, "{0}; a\0b"s, 0},
};

class TokenTable : public ::testing::TestWithParam<TTokenCase> {};

TEST_P(TokenTable, SplitsLine)
{
    const TTokenCase& c = GetParam();
    TSynZAKSyn hl;
    // Resetting first means stateAfter reflects only this line.
    hl.ResetLineState();
    EXPECT_EQ(renderLine(hl, c.line), c.tokens);
    EXPECT_EQ(hl.LineState(), c.stateAfter);
}

// Whatever state the previous line ended in, the line splits the same way.
TEST_P(TokenTable, HandedInStateDoesNotChangeSplit)
{
    const TTokenCase& c = GetParam();
    TSynZAKSyn hl;
    // State 3 is what an unclosed string leaves behind. A line handed that state still splits as
    // if it started fresh, so an open string never continues onto the next line.
    hl.SetLineState(3);
    EXPECT_EQ(renderLine(hl, c.line, 1), c.tokens);
}

// Names each instance after its case. All the case names consist of letters only.
INSTANTIATE_TEST_SUITE_P(Highlighter, TokenTable, ::testing::ValuesIn(kTokenCases),
                         [](const ::testing::TestParamInfo<TTokenCase>& info) { return info.param.name; });

// Keywords coloured only where they are statements ({2}) or wherever they
// stand: the tokens of one line in both states of the option.
struct TStatementCase {
    const char* name;
    std::string line;
    // The same line is rendered once per setting of the option: statements with it on, exact with
    // it off.
    std::string statements; // the option on
    std::string exact;      // the option off: the token rules alone
};

void PrintTo(const TStatementCase& c, std::ostream* os) { *os << c.name; }

// With the option on, a keyword counts as one only where it stands as a statement. In "p you or
// me", "or" is printed text and so an identifier. In "btn goto x, p", goto is the button's target,
// so it stays a keyword, while the p after the comma is caption text. In "p=1", p is assigned and
// is no command. In "goto end", end names a location and is an identifier.
const TStatementCase kStatementCases[] = {
    {"PrintedText", "p you or me", "{2}p{4} {1}you{4} {1}or{4} {1}me", "{2}p{4} {1}you{4} {2}or{4} {1}me"},
    {"ButtonCaption", "btn x, go or input", "{2}btn{4} {1}x{7},{4} {1}go{4} {1}or{4} {1}input",
     "{2}btn{4} {1}x{7},{4} {1}go{4} {2}or{4} {2}input"},
    {"ButtonTargetOfStatements", "btn goto x, p", "{2}btn{4} {2}goto{4} {1}x{7},{4} {1}p",
     "{2}btn{4} {2}goto{4} {1}x{7},{4} {2}p"},
    {"IfThenElse", "if a or not b then goto c else p end",
     "{2}if{4} {1}a{4} {2}or{4} {2}not{4} {1}b{4} {2}then{4} {2}goto{4} {1}c{4} {2}else{4} {2}p{4} {1}end",
     "{2}if{4} {1}a{4} {2}or{4} {2}not{4} {1}b{4} {2}then{4} {2}goto{4} {1}c{4} {2}else{4} {2}p{4} {2}end"},
    {"ProcStatementAndProcInText", "proc x & p proc", "{2}proc{4} {1}x{4} {7}&{4} {2}p{4} {1}proc",
     "{2}proc{4} {1}x{4} {7}&{4} {2}p{4} {2}proc"},
    {"AmpersandJoined", "inv+ a & pln or&input v", "{2}inv+{4} {1}a{4} {7}&{4} {2}pln{4} {1}or{7}&{2}input{4} {1}v",
     "{2}inv+{4} {1}a{4} {7}&{4} {2}pln{4} {2}or{7}&{2}input{4} {1}v"},
    {"Indented", "  pln or", "{4}  {2}pln{4} {1}or", "{4}  {2}pln{4} {2}or"},
    {"CommentHidesCommands", "x = 1 ; goto y", "{1}x{4} {7}={4} {7}1{4} {0}; goto y", "{1}x{4} {7}={4} {7}1{4} {0}; goto y"},
    {"AssignmentIsNoCommand", "p=1", "{1}p{7}={7}1", "{2}p{7}={7}1"},
    {"LinkTargetInText", "p [[go|end]] or", "{2}p{4} {7}[{7}[{1}go{7}|{1}end{7}]{7}]{4} {1}or",
     "{2}p{4} {7}[{7}[{1}go{7}|{2}end{7}]{7}]{4} {2}or"},
    {"Include", "%include part.qst", "{7}%{2}include{4} {1}part{7}.{1}qst", "{7}%{2}include{4} {1}part{7}.{1}qst"},
    {"KeywordAfterALocationName", "goto end", "{2}goto{4} {1}end", "{2}goto{4} {2}end"},
};

class StatementKeywordTable : public ::testing::TestWithParam<TStatementCase> {};

TEST_P(StatementKeywordTable, OnAndOff)
{
    // The option is off on a new highlighter. The same object renders the line under both settings
    // without being reset in between.
    TSynZAKSyn hl;
    EXPECT_FALSE(hl.StatementKeywords()) << "the token rules alone until the editor asks";
    EXPECT_EQ(renderLine(hl, GetParam().line), GetParam().exact);
    hl.SetStatementKeywords(true);
    EXPECT_EQ(renderLine(hl, GetParam().line), GetParam().statements);
}

INSTANTIATE_TEST_SUITE_P(Highlighter, StatementKeywordTable, ::testing::ValuesIn(kStatementCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A line too long to be read whole on every key, and the rest of such a line
// read from a token on, keep the token rules.
TEST(Highlighter, StatementKeywordsLeaveOverlongLinesToTheTokenRules)
{
    TSynZAKSyn hl;
    hl.SetStatementKeywords(true);
    std::string line = "p or";
    EXPECT_EQ(renderLine(hl, line), "{2}p{4} {1}or");
    // The line becomes "p ", then kStatementLineLimit x's, then " or". That makes it longer than
    // the limit, so the statement reading is skipped and "or" is a keyword again. "{4} {2}or" is
    // the nine-character tail compared below.
    line.insert(2, std::string(TSynZAKSyn::kStatementLineLimit, 'x') + " ");
    const std::string tokens = renderLine(hl, line);
    EXPECT_EQ(tokens.substr(tokens.size() - 9), "{4} {2}or") << "the token rules";
    // A line read from a token in its middle also falls back to the token rules: " or" gives a
    // space token, then a keyword.
    hl.StartLinePart(" or", 0);
    EXPECT_EQ(hl.TokenKind(), TokenSpace);
    hl.NextToken();
    EXPECT_EQ(hl.TokenKind(), TokenKeyword);
}

TEST(Highlighter, StatementKeywordsOptionTellsTheListenersOnlyWhenItChanges)
{
    TSynZAKSyn hl;
    int told = 0;
    hl.AddChangeListener([&] { ++told; });
    // ReadingRevision moves when something that changes how lines are read changes.
    const unsigned revision = hl.ReadingRevision();
    hl.SetStatementKeywords(true);
    EXPECT_EQ(told, 1);
    EXPECT_NE(hl.ReadingRevision(), revision);
    // ReadsWholeLine is true for a line of 100 and false for one of kStatementLineLimit + 1,
    // matching the limit used above.
    EXPECT_TRUE(hl.ReadsWholeLine(100));
    EXPECT_FALSE(hl.ReadsWholeLine(TSynZAKSyn::kStatementLineLimit + 1));
    // Setting the option to the value it already has notifies nobody.
    hl.SetStatementKeywords(true);
    EXPECT_EQ(told, 1);
    // KeyAttri starts bold, so this is a real change: listeners are told, but the revision stays
    // at the single step the option change made.
    hl.KeyAttri->SetStyle(fsNone); // a colour change is no change of reading
    EXPECT_EQ(told, 2);
    EXPECT_EQ(hl.ReadingRevision(), revision + 1);
}

TEST(Highlighter, EmptyLineIsAtLineEndAtOnce)
{
    TSynZAKSyn hl;
    // An empty line yields the line-end token at once: kind TokenLineEnd, start 0, length 0 and no
    // attributes.
    hl.StartLine("", 0);
    EXPECT_TRUE(hl.AtLineEnd());
    EXPECT_EQ(hl.TokenKind(), TokenLineEnd);
    EXPECT_EQ(hl.TokenStart(), 0);
    EXPECT_EQ(hl.TokenLength(), 0);
    EXPECT_EQ(hl.TokenAttributes(), nullptr);
}

TEST(Highlighter, LineEndRepeats)
{
    TSynZAKSyn hl;
    hl.StartLine("x", 0);
    hl.NextToken();
    ASSERT_TRUE(hl.AtLineEnd());
    // NextToken at the line end keeps returning the line end, at start 1 for the one-character
    // line.
    hl.NextToken();
    hl.NextToken();
    EXPECT_TRUE(hl.AtLineEnd());
    EXPECT_EQ(hl.TokenStart(), 1);
}

TEST(Highlighter, StateAcrossLines)
{
    TSynZAKSyn hl;
    hl.ResetLineState();
    // "pln #open" leaves a string open and ends in state 3.
    renderLine(hl, "pln #open", 0);
    const std::uint8_t afterOpen = hl.LineState();
    EXPECT_EQ(afterOpen, 3);

    hl.SetLineState(afterOpen);
    // Handed state 3, the next line still splits normally: the "$" is an other token, not the
    // close of the earlier string, and the state returns to 0.
    EXPECT_EQ(renderLine(hl, "goto end$", 1), "{2}goto{4} {2}end{7}$");
    EXPECT_EQ(hl.LineState(), 0);

    // A line without tokens has nothing to end a string: it reports the state it was given.
    hl.SetLineState(3);
    renderLine(hl, "", 2);
    EXPECT_EQ(hl.LineState(), 3);
    hl.ResetLineState();
    renderLine(hl, "", 3);
    EXPECT_EQ(hl.LineState(), 0);
}

TEST(Highlighter, TokenAttributesByKind)
{
    TSynZAKSyn hl;
    struct {
        const char* line;
        int kind;
        TSynHighlighterAttributes* attribute;
    } const cases[] = {
        {"; c", TokenComment, hl.CommentAttri},   {"x", TokenIdentifier, hl.IdentifierAttri},
        {"end", TokenKeyword, hl.KeyAttri},       {" ", TokenSpace, hl.SpaceAttri},
        {":loc", TokenLocation, hl.KeyAttri},     {"#s$", TokenString, hl.StringAttri},
        {"ж", TokenOther, hl.IdentifierAttri},    {"", TokenLineEnd, nullptr},
    };
    for (const auto& c : cases) {
        hl.StartLine(c.line, 0);
        EXPECT_EQ(hl.TokenKind(), c.kind) << c.line;
        EXPECT_EQ(hl.TokenAttributes(), c.attribute) << c.line;
    }
}

TEST(Highlighter, AttributesInOrderWithDefaults)
{
    TSynZAKSyn hl;
    // Five attributes, indexed from 0 in the order listed below. An index outside 0..4 gives
    // nullptr.
    ASSERT_EQ(hl.AttrCount(), 5);
    const TSynHighlighterAttributes* expected[] = {hl.CommentAttri, hl.IdentifierAttri, hl.KeyAttri,
                                                   hl.SpaceAttri, hl.StringAttri};
    const char* names[] = {"Comment", "Identifier", "Reserved Word", "Space", "String"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(hl.Attribute(i), expected[i]);
        EXPECT_EQ(hl.Attribute(i)->Name(), names[i]);
        // No attribute has a default background.
        EXPECT_FALSE(hl.Attribute(i)->Background().has_value());
    }
    EXPECT_EQ(hl.Attribute(5), nullptr);
    EXPECT_EQ(hl.Attribute(-1), nullptr);

    EXPECT_EQ(hl.CommentAttri->Style(), fsItalic);
    EXPECT_EQ(hl.CommentAttri->Foreground(), std::optional<TColor>(0x800000));
    EXPECT_EQ(hl.IdentifierAttri->Style(), fsNone);
    EXPECT_FALSE(hl.IdentifierAttri->Foreground().has_value());
    EXPECT_EQ(hl.KeyAttri->Style(), fsBold);
    EXPECT_EQ(hl.KeyAttri->Foreground(), std::optional<TColor>(0x800000));
    EXPECT_EQ(hl.SpaceAttri->Style(), fsNone);
    EXPECT_FALSE(hl.SpaceAttri->Foreground().has_value());
    EXPECT_EQ(hl.StringAttri->Style(), fsBold);
    EXPECT_EQ(hl.StringAttri->Foreground(), std::optional<TColor>(0x008000));

    // DefaultAttributes uses its own order, in which index 3 is the string attribute and index 4
    // the space attribute. Anything outside 0..4 gives nullptr.
    EXPECT_EQ(hl.DefaultAttributes(0), hl.CommentAttri);
    EXPECT_EQ(hl.DefaultAttributes(1), hl.IdentifierAttri);
    EXPECT_EQ(hl.DefaultAttributes(2), hl.KeyAttri);
    EXPECT_EQ(hl.DefaultAttributes(3), hl.StringAttri);
    EXPECT_EQ(hl.DefaultAttributes(4), hl.SpaceAttri);
    EXPECT_EQ(hl.DefaultAttributes(5), nullptr);
    EXPECT_EQ(hl.DefaultAttributes(-1), nullptr);
}

TEST(Highlighter, CharacterTables)
{
    // Checks all 256 byte values. Only letters and '_' are identifier characters. Letters get
    // values 1 to 26 in either case, since |0x20 lowers an upper-case letter: 'G' is 71, | 0x20
    // gives 103 ('g'), so its value is 7. '_' gets 31 and every other byte 0.
    for (int b = 0; b < 256; ++b) {
        const bool letter = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
        EXPECT_EQ(IsIdentChar[b], letter || b == '_') << b;
        const int value = letter ? (b | 0x20) - 'a' + 1 : (b == '_' ? 31 : 0);
        EXPECT_EQ(CharValue[b], value) << b;
    }
    TSynZAKSyn hl;
    std::string fromTable;
    // IdentifierChars must hold exactly the identifier bytes, in ascending byte order.
    for (int b = 0; b < 256; ++b)
        if (IsIdentChar[b])
            fromTable += static_cast<char>(b);
    EXPECT_EQ(hl.IdentifierChars(), fromTable);
}

TEST(Highlighter, NamesAndSample)
{
    EXPECT_EQ(TSynZAKSyn::LanguageName(), "ZAKL");
    TSynZAKSyn hl;
    EXPECT_EQ(hl.SampleSource(), "");
}

// A listener counts the notifications of one highlighter.
TEST(Highlighter, AttributeChangeNotifiesListeners)
{
    TSynZAKSyn hl;
    int calls = 0;
    const auto id = hl.AddChangeListener([&] { ++calls; });

    // KeyAttri's foreground changes here, so there is one notification.
    hl.KeyAttri->SetForeground(RGBColor(255, 0, 0));
    EXPECT_EQ(calls, 1);
    hl.KeyAttri->SetForeground(RGBColor(255, 0, 0)); // no change, no notification
    EXPECT_EQ(calls, 1);
    // Two more real changes make three notifications in all.
    hl.CommentAttri->SetStyle(fsBold);
    hl.StringAttri->SetBackground(clWhite);
    EXPECT_EQ(calls, 3);

    // Once its listener is removed, a further change reaches nobody.
    hl.RemoveChangeListener(id);
    hl.KeyAttri->SetForeground(std::nullopt);
    EXPECT_EQ(calls, 3);
}

TEST(Highlighter, ListenerMayRemoveItselfWhileNotified)
{
    TSynZAKSyn hl;
    int calls = 0;
    TSynCustomHighlighter::TListenerId id = 0;
    // id is assigned before any notification happens, so the lambda removes the right listener.
    id = hl.AddChangeListener([&] {
        ++calls;
        hl.RemoveChangeListener(id);
    });
    int otherCalls = 0;
    hl.AddChangeListener([&] { ++otherCalls; });
    // Both calls are real changes, since KeyAttri starts bold. The self-removing listener runs
    // only on the first, while the other listener is still called on both.
    hl.KeyAttri->SetStyle(fsNone);
    hl.KeyAttri->SetStyle(fsBold);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(otherCalls, 2);
}

TEST(Highlighter, AliveTokenExpiresWithHighlighter)
{
    std::weak_ptr<const void> token;
    {
        TSynZAKSyn hl;
        // The weak pointer stays alive while the highlighter exists and expires when it is
        // destroyed.
        token = hl.AliveToken();
        EXPECT_FALSE(token.expired());
    }
    EXPECT_TRUE(token.expired());
}

// Language files are read from a temporary program folder.
class HighlighterFilter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // AppFolder and QuestFilter are globals the highlighter and the language table read. They
        // are saved here and restored in TearDown.
        m_savedFolder = AppFolder;
        m_savedFilter = QuestFilter;
        // The random seed and the test name make the folder distinct per test, so tests do not
        // share language files.
        m_folder = std::filesystem::temp_directory_path() /
                   ("zak_hl_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder / "data" / "languages");
        // The program folder is given with a trailing slash.
        AppFolder = m_folder.string() + "/";
    }
    void TearDown() override
    {
        // Deletes the table loadLanguage created and nulls the global so no later test sees it.
        delete LanguageTable;
        LanguageTable = nullptr;
        AppFolder = m_savedFolder;
        QuestFilter = m_savedFilter;
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    void loadLanguage(const std::string& content)
    {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the new TLang is built from it.
        std::ofstream(m_folder / "data" / "languages" / LanguageFileName, std::ios::binary) << content;
        delete LanguageTable;
        LanguageTable = new TLang;
    }

    std::filesystem::path m_folder;
    std::string m_savedFolder;
    std::string m_savedFilter;
};

TEST_F(HighlighterFilter, LanguageTextReplacesFilter)
{
    // Language text 112 replaces QuestFilter when a highlighter is constructed, and DefaultFilter
    // takes its value from it.
    loadLanguage("112=Quests (*.qst)|*.qst\r\n");
    TSynZAKSyn hl;
    EXPECT_EQ(QuestFilter, "Quests (*.qst)|*.qst");
    EXPECT_EQ(hl.DefaultFilter, QuestFilter);
    EXPECT_FALSE(hl.IsFilterChanged());
    // IsFilterChanged compares DefaultFilter with the current QuestFilter, so a difference in
    // letter case alone counts as changed.
    hl.DefaultFilter = "quests (*.qst)|*.qst"; // the comparison is case-sensitive
    EXPECT_TRUE(hl.IsFilterChanged());
}

TEST_F(HighlighterFilter, MissingLanguageTextKeepsBuiltInFilter)
{
    QuestFilter = "ZAK files (*.qst)|*.qst";
    // The file has no key 112, so the filter set beforehand survives both the load and the
    // construction.
    loadLanguage("111=Something else\r\n");
    TSynZAKSyn hl;
    EXPECT_EQ(QuestFilter, "ZAK files (*.qst)|*.qst");
    EXPECT_EQ(hl.DefaultFilter, "ZAK files (*.qst)|*.qst");
    EXPECT_FALSE(hl.IsFilterChanged());
}

TEST_F(HighlighterFilter, EachNewHighlighterTakesCurrentText)
{
    loadLanguage("112=First|*.qst\r\n");
    TSynZAKSyn first;
    loadLanguage("112=Second|*.qst\r\n");
    TSynZAKSyn second;
    EXPECT_EQ(QuestFilter, "Second|*.qst");
    // The second highlighter changed QuestFilter, so the first one's DefaultFilter now differs
    // from it.
    EXPECT_TRUE(first.IsFilterChanged());
    EXPECT_FALSE(second.IsFilterChanged());
}

// Golden files: each .qst under fixtures/quest is rendered line by line (the
// state carried from line to line) and compared with its .tokens file. A
// mismatch writes the actual rendering beside it as .tokens.new.
std::string renderFile(const std::vector<std::string>& lines)
{
    TSynZAKSyn hl;
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        // The first line starts from a reset state. Each later line is handed the state the
        // previous line ended in, as the editor would hand it on.
        if (i == 0)
            hl.ResetLineState();
        else
            hl.SetLineState(hl.LineState());
        out += renderLine(hl, lines[i], static_cast<int>(i));
        out += '\n';
    }
    return out;
}

class GoldenTokens : public ::testing::TestWithParam<const char*> {};

TEST_P(GoldenTokens, MatchesExpected)
{
    // ZAK_FIXTURES_DIR names the fixtures folder. The parameter is the shared base name of the
    // .qst and .tokens files.
    const std::filesystem::path base = std::filesystem::path(ZAK_FIXTURES_DIR) / "quest" / GetParam();
    std::vector<std::string> lines;
    std::string error;
    ASSERT_TRUE(ReadTextLines(base.string() + ".qst", lines, nullptr, &error)) << error;
    const std::string actual = renderFile(lines);

    std::string expected;
    ASSERT_TRUE(ReadFileBytes(base.string() + ".tokens", expected, &error)) << error;
    const std::string newPath = base.string() + ".tokens.new";
    // On a mismatch, the actual rendering is written next to the expected file so it can be
    // compared or adopted.
    if (actual != expected) {
        std::ofstream(newPath, std::ios::binary) << actual;
        FAIL() << "token rendering differs; actual output written to " << newPath;
    }
    std::error_code ec;
    // On a match, any .tokens.new left from an earlier failure is removed. A missing file is not
    // an error here.
    std::filesystem::remove(newPath, ec);
}

// One golden file so far. Each name added here needs both a .qst and a .tokens file in
// fixtures/quest.
INSTANTIATE_TEST_SUITE_P(Highlighter, GoldenTokens, ::testing::Values("highlight_utf8"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
