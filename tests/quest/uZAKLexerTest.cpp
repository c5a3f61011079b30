#include "quest/uZAKLexer.h"

#include "quest/SynHighlighterZAK.h"

#include <Qsci/qsciscintilla.h>

#include <QFontDatabase>

#include <gtest/gtest.h>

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

    // Opening a string at the end of line 0 changes its state: line 1 is restyled too.
    editor.SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(lineEnd(0)), "#");
    editor.SendScintilla(Sci::SCI_COLOURISE, 0UL, lineEnd(0));
    EXPECT_EQ(lineState(0), 3);
    EXPECT_EQ(endStyled(), lineStart(2));
    EXPECT_EQ(styleAt(lineEnd(0) - 1), style(hl.StringAttri));

    // A letter in line 0 leaves its state as it was: styling stops after line 0.
    editor.SendScintilla(Sci::SCI_INSERTTEXT, 0UL, "x");
    editor.SendScintilla(Sci::SCI_COLOURISE, 0UL, lineEnd(0));
    EXPECT_EQ(lineState(0), 3);
    EXPECT_EQ(endStyled(), lineStart(1));
    EXPECT_EQ(styleAt(0), style(hl.IdentifierAttri)); // "xpln"

    // Closing the string hands state 0 on again.
    editor.SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(lineEnd(0)), "$");
    editor.SendScintilla(Sci::SCI_COLOURISE, 0UL, lineEnd(0));
    EXPECT_EQ(lineState(0), 0);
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
