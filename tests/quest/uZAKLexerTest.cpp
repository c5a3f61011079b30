#include "quest/uZAKLexer.h"

#include "quest/SynHighlighterZAK.h"

#include <Qsci/qsciscintilla.h>

#include <QFontDatabase>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <random>
#include <string>

namespace {

using Sci = QsciScintillaBase;

// An editor painted by the lexer from its own highlighter. The highlighter is
// declared after the editor, so it is destroyed first, as a document window's
// may be; the lexer must cope.
class ZAKLexer : public ::testing::Test {
protected:
    void SetUp() override
    {
        editor.setUtf8(true);
        lexer = new TZAKLexer(&hl, &editor);
        editor.setLexer(lexer);
    }

    void setText(const std::string& utf8)
    {
        editor.SendScintilla(Sci::SCI_CLEARALL);
        editor.SendScintilla(Sci::SCI_ADDTEXT, static_cast<uintptr_t>(utf8.size()), utf8.c_str());
        colourise();
    }
    void colourise() { editor.SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L); }
    int styleAt(long pos) const { return static_cast<int>(editor.SendScintilla(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(pos))); }
    long lineStart(long line) const { return editor.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)); }
    long lineEnd(long line) const { return editor.SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line)); }
    long lineState(long line) const { return editor.SendScintilla(Sci::SCI_GETLINESTATE, static_cast<unsigned long>(line)); }
    long endStyled() const { return editor.SendScintilla(Sci::SCI_GETENDSTYLED); }
    TColor editorFore(int style) const { return static_cast<TColor>(editor.SendScintilla(Sci::SCI_STYLEGETFORE, static_cast<unsigned long>(style))); }
    TColor editorBack(int style) const { return static_cast<TColor>(editor.SendScintilla(Sci::SCI_STYLEGETBACK, static_cast<unsigned long>(style))); }
    int style(const TSynHighlighterAttributes* attribute) const { return lexer->styleOf(attribute); }

    QsciScintilla editor;
    TSynZAKSyn hl;
    TZAKLexer* lexer = nullptr;
};

// Byte offsets: Cyrillic letters take two bytes each.
const std::string kText =
    "pln Привет ; комментарий\n" // 0: pln 0..2, blank 3, П 4..5, ; at 17, LF at 41
    ":комната\r\n"               // 1: starts at 42, CR at 57
    "btn x,#строка$ Я\n"         // 2: starts at 59, # at 65, $ at 78, Я at 80
    "GoTo";                      // 3

TEST_F(ZAKLexer, StylesTokensAtByteOffsets)
{
    setText(kText);
    ASSERT_EQ(lineStart(1), 42);
    ASSERT_EQ(lineStart(2), 59);
    struct {
        const char* what;
        long pos;
        const TSynHighlighterAttributes* attribute;
    } const cases[] = {
        {"keyword", 0, hl.KeyAttri},
        {"keyword end", 2, hl.KeyAttri},
        {"blank", 3, hl.SpaceAttri},
        {"Cyrillic lead byte", 4, hl.IdentifierAttri},
        {"Cyrillic second byte", 5, hl.IdentifierAttri},
        {"comment start", 17, hl.CommentAttri},
        {"comment Cyrillic", 20, hl.CommentAttri},
        {"line break", 41, nullptr},
        {"location", 42, hl.KeyAttri},
        {"location Cyrillic", 45, hl.KeyAttri},
        {"CR of CR LF", 57, nullptr},
        {"button keyword", 59, hl.KeyAttri},
        {"comma", 64, hl.IdentifierAttri},
        {"string hash", 65, hl.StringAttri},
        {"string Cyrillic", 68, hl.StringAttri},
        {"string dollar", 78, hl.StringAttri},
        {"Cyrillic after string", 81, hl.IdentifierAttri},
        {"mixed-case keyword", lineStart(3), hl.KeyAttri},
    };
    for (const auto& c : cases)
        EXPECT_EQ(styleAt(c.pos), style(c.attribute)) << c.what << " at " << c.pos;

    EXPECT_EQ(style(nullptr), 0);
    EXPECT_NE(style(hl.KeyAttri), style(hl.CommentAttri));
    EXPECT_NE(style(hl.KeyAttri), 0);
}

TEST_F(ZAKLexer, StylesFollowAttributes)
{
    EXPECT_EQ(lexer->description(0), "Default");
    EXPECT_EQ(lexer->description(style(hl.KeyAttri)), "Reserved Word");
    EXPECT_EQ(lexer->description(style(hl.StringAttri) + 1), "");
    EXPECT_EQ(QString(lexer->language()), "ZAKL");

    EXPECT_EQ(lexer->color(style(hl.KeyAttri)), QColor(0, 0, 128));
    EXPECT_EQ(lexer->color(style(hl.StringAttri)), QColor(0, 128, 0));
    EXPECT_EQ(editorFore(style(hl.CommentAttri)), RGBColor(0, 0, 128));
    EXPECT_TRUE(lexer->font(style(hl.KeyAttri)).bold());
    EXPECT_TRUE(lexer->font(style(hl.CommentAttri)).italic());
    EXPECT_FALSE(lexer->font(style(hl.IdentifierAttri)).bold());

    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (int s = 0; s <= hl.AttrCount(); ++s) {
        EXPECT_EQ(lexer->font(s).family(), fixed.family()) << s;
        EXPECT_EQ(lexer->font(s).pointSize(), 10) << s;
    }
}

TEST_F(ZAKLexer, KeywordColourChangeRecoloursKeywordsAndLocations)
{
    setText("goto x\n:loc\n; c");
    const int keywordStyle = style(hl.KeyAttri);
    ASSERT_EQ(styleAt(0), keywordStyle);
    ASSERT_EQ(styleAt(lineStart(1)), keywordStyle);
    const TColor commentBefore = editorFore(style(hl.CommentAttri));

    hl.KeyAttri->SetForeground(RGBColor(255, 0, 0));

    EXPECT_EQ(lexer->color(keywordStyle), QColor(255, 0, 0));
    EXPECT_EQ(editorFore(keywordStyle), RGBColor(255, 0, 0));
    EXPECT_EQ(editorFore(style(hl.CommentAttri)), commentBefore);
    EXPECT_EQ(styleAt(0), keywordStyle);
    EXPECT_EQ(styleAt(lineStart(1)), keywordStyle);
}

TEST_F(ZAKLexer, LexerColourCallsReachTheAttribute)
{
    lexer->setColor(QColor(0, 0, 255), style(hl.KeyAttri));
    EXPECT_EQ(hl.KeyAttri->Foreground(), std::optional<TColor>(RGBColor(0, 0, 255)));
    EXPECT_EQ(editorFore(style(hl.KeyAttri)), RGBColor(0, 0, 255));
}

TEST_F(ZAKLexer, EditorColoursFillAttributesWithoutColour)
{
    lexer->setBackgroundColor(QColor(200, 210, 220));
    lexer->setColor(QColor(10, 20, 30));
    const TColor paper = RGBColor(200, 210, 220);
    for (int s : {0, static_cast<int>(Sci::STYLE_DEFAULT), style(hl.KeyAttri), style(hl.IdentifierAttri)})
        EXPECT_EQ(editorBack(s), paper) << s;
    EXPECT_EQ(editorFore(style(hl.IdentifierAttri)), RGBColor(10, 20, 30));
    EXPECT_EQ(editorFore(style(hl.SpaceAttri)), RGBColor(10, 20, 30));
    EXPECT_EQ(editorFore(0), RGBColor(10, 20, 30));
    EXPECT_EQ(editorFore(style(hl.KeyAttri)), RGBColor(0, 0, 128));
    // The attributes themselves stay without colour.
    EXPECT_FALSE(hl.IdentifierAttri->Foreground().has_value());
    EXPECT_FALSE(hl.KeyAttri->Background().has_value());
}

TEST_F(ZAKLexer, UnclosedStringKeepsNextLineSplit)
{
    setText("pln #open\ngoto end$ x");
    EXPECT_EQ(lineState(0), 3);
    EXPECT_EQ(lineState(1), 0);
    const long next = lineStart(1);
    EXPECT_EQ(styleAt(next), style(hl.KeyAttri));          // goto
    EXPECT_EQ(styleAt(next + 4), style(hl.SpaceAttri));
    EXPECT_EQ(styleAt(next + 5), style(hl.KeyAttri));      // end
    EXPECT_EQ(styleAt(next + 8), style(hl.IdentifierAttri)); // $ is no string end here
    EXPECT_EQ(styleAt(next + 10), style(hl.IdentifierAttri));
}

// After an edit the lexer styles the requested lines and goes on only while a
// line's end state changed.
TEST_F(ZAKLexer, StylingStopsOnceLineStateIsUnchanged)
{
    setText("pln a\npln b\npln c\npln d");
    ASSERT_EQ(lineState(0), 0);
    // Wrong colours planted where the lexer is not told: they stay until a
    // line is coloured again, which shows how far styling went.
    const int planted = style(hl.CommentAttri);
    const auto plant = [&](long line) {
        editor.SendScintilla(Sci::SCI_STARTSTYLING, static_cast<unsigned long>(lineStart(line)), 0L);
        editor.SendScintilla(Sci::SCI_SETSTYLING, 3UL, static_cast<long>(planted));
    };
    plant(1);
    plant(3);

    // Opening a string at the end of line 0 changes its state: line 1 is restyled too.
    editor.SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(lineEnd(0)), "#");
    editor.SendScintilla(Sci::SCI_COLOURISE, 0UL, lineEnd(0));
    EXPECT_EQ(lineState(0), 3);
    EXPECT_EQ(styleAt(lineEnd(0) - 1), style(hl.StringAttri));
    EXPECT_EQ(styleAt(lineStart(1)), style(hl.KeyAttri)) << "line 1 coloured again";
    EXPECT_EQ(styleAt(lineStart(3)), planted) << "line 3 left alone";

    // A letter in line 0 leaves its state as it was: styling stops within line 0.
    plant(1);
    editor.SendScintilla(Sci::SCI_INSERTTEXT, 0UL, "x");
    editor.SendScintilla(Sci::SCI_COLOURISE, 0UL, lineEnd(0));
    EXPECT_EQ(lineState(0), 3);
    EXPECT_EQ(styleAt(0), style(hl.IdentifierAttri)); // "xpln"
    EXPECT_EQ(styleAt(lineStart(1)), planted) << "line 1 left alone";

    // Closing the string hands state 0 on again.
    editor.SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(lineEnd(0)), "$");
    editor.SendScintilla(Sci::SCI_COLOURISE, 0UL, lineEnd(0));
    EXPECT_EQ(lineState(0), 0);
    EXPECT_EQ(styleAt(lineStart(1)), style(hl.KeyAttri));
}

// A shown editor without word wrap over a long text: the lexer colours the
// lines it is asked to paint and leaves the rest until they are shown.
class ZAKLexerView : public ZAKLexer {
protected:
    void SetUp() override
    {
        ZAKLexer::SetUp();
        editor.setWrapMode(QsciScintilla::WrapNone);
        editor.resize(600, 300);
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    }
    // `lines` lines "goto x<n>"; `at` replaces single lines.
    void setLines(int lines, const std::map<int, std::string>& at = {})
    {
        std::string text;
        for (int i = 0; i < lines; ++i) {
            const auto it = at.find(i);
            text += it != at.end() ? it->second : "goto x" + std::to_string(i);
            text += "\r\n";
        }
        editor.SendScintilla(Sci::SCI_CLEARALL);
        editor.SendScintilla(Sci::SCI_ADDTEXT, static_cast<uintptr_t>(text.size()), text.c_str());
    }
    // The line first in the view, painted.
    void show(long line)
    {
        editor.SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(line));
        editor.viewport()->repaint();
    }
    void insertAt(long pos, const char* text)
    {
        editor.SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(pos), text);
    }
    int key() const { return style(hl.KeyAttri); }
};

TEST_F(ZAKLexerView, ColoursTheLinesShownAndNotTheWayThere)
{
    setLines(20000);
    show(0);
    EXPECT_EQ(styleAt(lineStart(2)), key());
    show(15000);
    EXPECT_EQ(styleAt(lineStart(15000)), key());
    EXPECT_EQ(styleAt(lineStart(15005) + 4), style(hl.SpaceAttri));
    EXPECT_EQ(styleAt(lineStart(8000)), 0) << "a line never shown is not coloured";
    EXPECT_LT(endStyled(), lineStart(8000)) << "and is still to be coloured when it is shown";
    show(8000);
    EXPECT_EQ(styleAt(lineStart(8000)), key());
}

TEST_F(ZAKLexerView, EditsFarBelowAndFarAboveTheViewAreColouredWhenShown)
{
    setLines(20000);
    show(10000);
    // Far below: a comment replaces a statement.
    const long below = lineStart(19000);
    ASSERT_EQ(styleAt(below), 0) << "not shown yet";
    editor.SendScintilla(Sci::SCI_DELETERANGE, static_cast<unsigned long>(below), 4L);
    insertAt(below, "; no");
    // Far above: a location head and a string in front of a statement.
    insertAt(lineStart(100), ":place\r\n#text$ ");
    show(10000);
    EXPECT_EQ(styleAt(lineStart(10001)), key()) << "the view is coloured as before";

    show(18995);
    // The line inserted above moved it down by one.
    EXPECT_EQ(styleAt(lineStart(19001)), style(hl.CommentAttri));
    EXPECT_EQ(styleAt(lineEnd(19001) - 1), style(hl.CommentAttri));
    EXPECT_EQ(styleAt(lineStart(19000)), key());
    EXPECT_EQ(styleAt(lineStart(19002)), key());

    show(95);
    EXPECT_EQ(styleAt(lineStart(100)), key()); // :place
    EXPECT_EQ(styleAt(lineStart(101)), style(hl.StringAttri));
    EXPECT_EQ(styleAt(lineStart(101) + 5), style(hl.StringAttri)); // $
    EXPECT_EQ(styleAt(lineStart(101) + 7), key());                 // goto after it
}

TEST_F(ZAKLexerView, AReplacementOfMostOfTheTextIsColouredAsItIsShown)
{
    setLines(20000);
    show(0);
    colourise();
    ASSERT_EQ(styleAt(lineStart(15000)), key()) << "coloured once";
    // Lines 5 to 19,000 replaced at once by comments.
    std::string comments;
    for (int i = 5; i < 19000; ++i)
        comments += "; note " + std::to_string(i) + "\r\n";
    editor.SendScintilla(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(lineStart(5)), lineStart(19000));
    editor.SendScintilla(Sci::SCI_REPLACETARGET, static_cast<uintptr_t>(comments.size()), comments.data());
    show(0);
    EXPECT_EQ(styleAt(lineStart(6)), style(hl.CommentAttri));
    EXPECT_EQ(styleAt(lineStart(15000)), 0) << "not coloured before it is shown";
    show(14995);
    EXPECT_EQ(styleAt(lineStart(15000)), style(hl.CommentAttri));
    EXPECT_EQ(styleAt(lineStart(19000)), key());
}

// "pln #open" leaves a string open: state 3 at its end, carried on over the
// empty lines below it; the next line with text is split as if the state were
// 0 and ends with 0. The view starts among the empty lines, near the string's
// line or thousands of lines below it.
struct TStringCase {
    const char* name;
    int emptyLines;
};
class ZAKLexerString : public ZAKLexerView, public ::testing::WithParamInterface<TStringCase> {};

TEST_P(ZAKLexerString, OpenStringStateCarriesOnOverEmptyLines)
{
    const int open = 1000;
    const int empty = GetParam().emptyLines;
    const int after = open + empty + 1;
    std::map<int, std::string> at{{open, "pln #open"}};
    for (int i = open + 1; i < after; ++i)
        at[i] = "";
    setLines(after + 5000, at);
    show(0);
    show(after - 10);
    EXPECT_EQ(lineState(after - 10), 3);
    EXPECT_EQ(lineState(after - 1), 3);
    EXPECT_EQ(lineState(after), 0);
    EXPECT_EQ(styleAt(lineStart(after)), key());

    // Closing the string far above ends the state for the lines shown.
    insertAt(lineEnd(open), "$");
    show(after - 10);
    EXPECT_EQ(lineState(after - 10), 0);
    EXPECT_EQ(lineState(after - 1), 0);
    EXPECT_EQ(styleAt(lineStart(after)), key());
    show(open);
    EXPECT_EQ(lineState(open), 0);
    EXPECT_EQ(styleAt(lineEnd(open) - 1), style(hl.StringAttri));

    // Opening it again, seen from the string's line on down.
    editor.SendScintilla(Sci::SCI_DELETERANGE, static_cast<unsigned long>(lineEnd(open) - 1), 1L);
    show(open);
    EXPECT_EQ(lineState(open), 3);
    EXPECT_EQ(lineState(open + 1), 3);
    show(after - 10);
    EXPECT_EQ(lineState(after - 1), 3);
    EXPECT_EQ(lineState(after), 0);
}
const TStringCase kStringCases[] = {{"NearTheView", 100}, {"FarAboveTheView", 9000}};
INSTANTIATE_TEST_SUITE_P(All, ZAKLexerString, ::testing::ValuesIn(kStringCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Random edits in and near the view (letters, line breaks, string, comment
// and location marks, Cyrillic, deletions, undo, jumps far away) on a text
// with a long line, with and without word wrap: after each edit and paint,
// every line in the view has the colours and state that an editor colouring
// the same text from the top gives it.
struct TEditCase {
    const char* name;
    bool wrap;
    unsigned seed;
    bool statements = false; // keywords coloured only where they are statements
};
class ZAKLexerEdits : public ZAKLexerView, public ::testing::WithParamInterface<TEditCase> {
protected:
    std::string text() const
    {
        const long length = editor.SendScintilla(Sci::SCI_GETLENGTH);
        const auto* p = reinterpret_cast<const char*>(editor.SendScintilla(Sci::SCI_GETCHARACTERPOINTER));
        return std::string(p, static_cast<size_t>(length));
    }
    long viewTop() const
    {
        return editor.SendScintilla(Sci::SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(editor.SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE)));
    }
    long viewBottom() const
    {
        const long lastShown = editor.SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE) + editor.SendScintilla(Sci::SCI_LINESONSCREEN) - 1;
        const long lines = editor.SendScintilla(Sci::SCI_GETLINECOUNT);
        return std::min(lines - 1, editor.SendScintilla(Sci::SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(lastShown)));
    }
};

TEST_P(ZAKLexerEdits, TheViewIsColouredAsAFreshColouringOfTheText)
{
    const TEditCase& c = GetParam();
    editor.setWrapMode(c.wrap ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
    const int longLine = 3000;
    std::string longText = "pln ";
    for (int n = 0; longText.size() < 30000; ++n)
        longText += "слово " + std::to_string(n) + (n % 7 == 0 ? " #name$ " : " ") + (n % 23 == 0 ? "goto x, " : "") + (n % 97 == 0 ? ":loc " : "");
    // Strings left open at the end of lines, their state carried on over empty lines.
    setLines(6000, {{longLine, longText + " #tail"},
                    {longLine + 1, "goto next, a b c d e f #open"},
                    {longLine + 2, ""},
                    {longLine + 3, longText.substr(0, 300)},
                    {longLine + 4, "pln #open"},
                    {longLine + 5, ""}});

    TSynZAKSyn refHighlighter;
    hl.SetStatementKeywords(c.statements);
    refHighlighter.SetStatementKeywords(c.statements);
    QsciScintilla ref;
    ref.setUtf8(true);
    ref.setLexer(new TZAKLexer(&refHighlighter, &ref));
    const auto refStyle = [&](long pos) { return static_cast<int>(ref.SendScintilla(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(pos))); };
    const auto refState = [&](long line) { return ref.SendScintilla(Sci::SCI_GETLINESTATE, static_cast<unsigned long>(line)); };

    const char* const pieces[] = {"x", " ", "#", "$", ";", ":", "\r\n", "\n", "\r", "goto ", "inv+", "Привет", "pln ", ", ", "/", "a b"};
    // With statements read, also what makes a later word a command or text.
    const char* const statementPieces[] = {"x", " ", "#", "$", ";", ":", "\r\n", "\n", "& ", "if ", " then ", " or ",
                                           "btn ", "Привет", "pln ", ", ", "[[", "]]", "else ", "p=", "proc "};
    std::mt19937 rng(c.seed);
    const auto below = [&rng](long n) { return n > 0 ? static_cast<long>(rng() % static_cast<unsigned long>(n)) : 0L; };
    show(longLine - 3);
    for (int step = 0; step < 250; ++step) {
        const long lines = editor.SendScintilla(Sci::SCI_GETLINECOUNT);
        const int what = static_cast<int>(rng() % 20);
        if (what == 0)
            show(below(lines));
        else if (what == 1)
            show(std::max(0L, std::min(lines - 1, static_cast<long>(longLine) - 3)));
        // A line in view, a third of the time the longest one.
        const long top = viewTop();
        long line = top + below(viewBottom() - top + 1);
        if (rng() % 3 == 0)
            for (long l = top; l <= viewBottom(); ++l)
                if (lineEnd(l) - lineStart(l) > lineEnd(line) - lineStart(line))
                    line = l;
        // Anywhere on it, or near its end, where edits join and split lines.
        const long pos = rng() % 4 == 0 ? std::max(lineStart(line), lineEnd(line) - below(3))
                                        : lineStart(line) + below(lineEnd(line) - lineStart(line) + 1);
        if (what < 12) {
            const char* piece = c.statements ? statementPieces[below(std::size(statementPieces))]
                                             : pieces[below(std::size(pieces))];
            insertAt(pos, piece);
        } else if (what < 18) {
            const long length = editor.SendScintilla(Sci::SCI_GETLENGTH);
            editor.SendScintilla(Sci::SCI_DELETERANGE, static_cast<unsigned long>(pos), std::min(length - pos, 1 + below(12)));
        } else {
            editor.SendScintilla(Sci::SCI_UNDO);
        }
        editor.viewport()->repaint();

        const std::string now = text();
        ref.SendScintilla(Sci::SCI_CLEARALL);
        ref.SendScintilla(Sci::SCI_ADDTEXT, static_cast<uintptr_t>(now.size()), now.data());
        ref.SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);
        for (long l = viewTop(); l <= viewBottom(); ++l) {
            ASSERT_EQ(lineState(l), refState(l)) << "step " << step << ", line " << l;
            for (long p = lineStart(l); p < lineEnd(l); ++p)
                ASSERT_EQ(styleAt(p), refStyle(p)) << "step " << step << ", line " << l << ", byte " << p - lineStart(l);
        }
    }
}
const TEditCase kEditCases[] = {{"Unwrapped", false, 1},           {"Wrapped", true, 2},
                                 {"UnwrappedOtherEdits", false, 3}, {"StatementKeywordsUnwrapped", false, 4, true},
                                 {"StatementKeywordsWrapped", true, 5, true}};
INSTANTIATE_TEST_SUITE_P(All, ZAKLexerEdits, ::testing::ValuesIn(kEditCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Keywords coloured only where they are statements: a change at a line's
// start recolours a keyword far behind it, and switching the option
// recolours the text at once.
TEST_F(ZAKLexer, StatementKeywordsFollowEditsAndTheOption)
{
    hl.SetStatementKeywords(true);
    const std::string line = "pln aaaaaaaaaaaaaaaaaaaaaaaa or b";
    setText(line + "\np you or me");
    const long orAt = static_cast<long>(line.find(" or ")) + 1;
    const long secondOr = lineStart(1) + 6;
    EXPECT_EQ(styleAt(orAt), style(hl.IdentifierAttri)) << "printed text";
    EXPECT_EQ(styleAt(0), style(hl.KeyAttri));

    // "pln" becomes "if ": the "or" is in a condition now.
    editor.SendScintilla(Sci::SCI_SETTARGETRANGE, 0UL, 3L);
    editor.SendScintilla(Sci::SCI_REPLACETARGET, 3UL, "if ");
    colourise();
    EXPECT_EQ(styleAt(orAt), style(hl.KeyAttri)) << "condition";
    EXPECT_EQ(styleAt(secondOr), style(hl.IdentifierAttri));

    hl.SetStatementKeywords(false);
    colourise();
    EXPECT_EQ(styleAt(secondOr), style(hl.KeyAttri)) << "every keyword, wherever it stands";
    hl.SetStatementKeywords(true);
    colourise();
    EXPECT_EQ(styleAt(secondOr), style(hl.IdentifierAttri));
}

TEST_F(ZAKLexer, DetachRemovesListener)
{
    EXPECT_EQ(hl.ListenerCount(), 1);
    lexer->setHighlighter(nullptr);
    EXPECT_EQ(hl.ListenerCount(), 0);
    setText("goto end");
    EXPECT_EQ(styleAt(0), 0);

    lexer->setHighlighter(&hl);
    lexer->setHighlighter(&hl); // attaching twice listens once
    EXPECT_EQ(hl.ListenerCount(), 1);
    colourise();
    EXPECT_EQ(styleAt(0), style(hl.KeyAttri));

    delete lexer;
    lexer = nullptr;
    EXPECT_EQ(hl.ListenerCount(), 0);
    hl.KeyAttri->SetForeground(clBlack); // nobody left to notify
}

TEST(ZAKLexerLifetime, HighlighterDestroyedFirst)
{
    QsciScintilla editor;
    editor.setUtf8(true);
    auto hl = std::make_unique<TSynZAKSyn>();
    auto* lexer = new TZAKLexer(hl.get(), &editor);
    editor.setLexer(lexer);
    hl.reset();
    EXPECT_EQ(lexer->highlighter(), nullptr);
    const std::string text = "goto end";
    editor.SendScintilla(Sci::SCI_ADDTEXT, static_cast<uintptr_t>(text.size()), text.c_str());
    editor.SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);
    EXPECT_EQ(editor.SendScintilla(Sci::SCI_GETSTYLEAT, 0UL), 0);
    EXPECT_EQ(lexer->description(1), "");
}

} // namespace
