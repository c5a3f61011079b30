// The search highlight of an editor: the count covers the whole text, the
// marks cover the view (and a margin), follow the view as it moves, and the
// matches follow edits anywhere in the text.
#include "documents/uMatchHighlight.h"
#include "ShownEditorTest.h"
#include "documents/uSynEditControl.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <initializer_list>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Sci = QsciScintillaBase;
using Matches = std::vector<std::pair<size_t, size_t>>;

constexpr int kLines = 20000;

// kLines lines; every 10th holds "gold" once.
std::string goldText(std::string_view lineBreak = "\r\n")
{
    std::string text;
    for (int n = 0; n < kLines; ++n) {
        text += n % 10 == 0 ? "pln gold " : "pln line ";
        text += std::to_string(n);
        text += lineBreak;
    }
    return text;
}

// Every "gold" of the text, found without the search engine.
Matches goldIn(std::string_view text)
{
    Matches found;
    for (size_t at = text.find("gold"); at != std::string_view::npos; at = text.find("gold", at + 4))
        found.emplace_back(at, at + 4);
    return found;
}

class MatchHighlight : public ShownEditorTest {
protected:
    void SetUp() override
    {
        ShownEditorTest::SetUp();
        editor->loadText(goldText(), TLineBreak::CrLf);
    }

    TMatchHighlight& marks() { return TMatchHighlight::For(*editor); }
    void showGold() { marks().Show("gold", TSynSearchOptions(TSynSearchOption::MatchCase)); }
    long line(size_t pos) const { return editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos)); }
    size_t lineStart(long line) const
    {
        return static_cast<size_t>(editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)));
    }
    bool marked(size_t pos) const
    {
        return editor->SendScintilla(Sci::SCI_INDICATORVALUEAT, TMatchHighlight::kIndicator, static_cast<long>(pos))
               == 1;
    }
    // A paint of the editor, as the event loop makes after the view moved.
    void paint() { editor->viewport()->grab(); }
    std::pair<long, long> viewLines() const
    {
        const long top = editor->SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE);
        const long shown = editor->SendScintilla(Sci::SCI_LINESONSCREEN);
        return {editor->SendScintilla(Sci::SCI_DOCLINEFROMVISIBLE, top),
                editor->SendScintilla(Sci::SCI_DOCLINEFROMVISIBLE, top + shown - 1)};
    }
    // Every match on a line in view is marked over its whole length, and
    // the matches far from the view (beyond the margin) carry no mark.
    void expectViewMarked()
    {
        const auto [first, last] = viewLines();
        int inView = 0;
        for (const auto& [from, to] : goldIn(editor->textView())) {
            const long l = line(from);
            if (l >= first && l <= last) {
                ++inView;
                EXPECT_TRUE(marked(from) && marked(to - 1)) << "line " << l;
                EXPECT_FALSE(marked(to)) << "line " << l;
            } else if (l < first - 2 * TMatchHighlight::kMarginLines || l > last + 2 * TMatchHighlight::kMarginLines) {
                EXPECT_FALSE(marked(from)) << "line " << l;
            }
        }
        EXPECT_GT(inView, 0);
    }

};

TEST_F(MatchHighlight, CountsTheWholeTextAndMarksOnlyAroundTheView)
{
    showGold();
    EXPECT_EQ(marks().Count(), kLines / 10);
    EXPECT_EQ(marks().Matches(), goldIn(editor->textView()));
    expectViewMarked();
    // The marks stop at the margin below the view.
    const size_t far = lineStart(10000) + 4;
    ASSERT_EQ(editor->textView().substr(far, 4), "gold");
    EXPECT_FALSE(marked(far));
    EXPECT_EQ(editor->SendScintilla(Sci::SCI_INDICATOREND, TMatchHighlight::kIndicator, static_cast<long>(far)),
              editor->SendScintilla(Sci::SCI_GETLENGTH));
}

// Ways the view moves far from the top.
struct TViewMove {
    const char* name;
    std::function<void(TSynEditControl&)> move;
};

class MatchHighlightView : public MatchHighlight, public ::testing::WithParamInterface<TViewMove> {};

TEST_P(MatchHighlightView, MarksTheNewViewAndDropsTheOld)
{
    showGold();
    const size_t top = lineStart(0) + 4;
    ASSERT_TRUE(marked(top));
    GetParam().move(*editor);
    paint();
    ASSERT_GT(viewLines().first, 5000);
    expectViewMarked();
    EXPECT_FALSE(marked(top));
    EXPECT_EQ(marks().Count(), kLines / 10);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, MatchHighlightView,
    ::testing::Values(
        TViewMove{"CtrlEnd", [](TSynEditControl& e) { QTest::keyClick(&e, Qt::Key_End, Qt::ControlModifier); }},
        TViewMove{"ScrollBar", [](TSynEditControl& e) { e.verticalScrollBar()->setValue(12000); }},
        TViewMove{"FirstVisibleLine",
                  [](TSynEditControl& e) { e.SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE, 15000UL); }},
        TViewMove{"SelectionFarBelow",
                  [](TSynEditControl& e) {
                      const auto at = static_cast<size_t>(e.SendScintilla(Sci::SCI_POSITIONFROMLINE, 9000UL));
                      e.selectBytes(at, at + 3);
                  }}),
    [](const ::testing::TestParamInfo<TViewMove>& info) { return std::string(info.param.name); });

TEST_F(MatchHighlight, AWindowGrownBeyondTheMarginGetsItsNewLinesMarked)
{
    showGold();
    host.resize(640, 20 * (TMatchHighlight::kMarginLines + 100) + 400);
    // The highlight looks at the new size once the editor has taken it.
    QTRY_VERIFY(viewLines().second > TMatchHighlight::kMarginLines + 50);
    QTRY_VERIFY(marked(lineStart(viewLines().second / 10 * 10) + 4));
    expectViewMarked();
}

// Edits anywhere in the text, with the view at the top.
struct TFarEdit {
    const char* name;
    std::function<void(TSynEditControl&)> edit;
};

class MatchHighlightEdit : public MatchHighlight, public ::testing::WithParamInterface<TFarEdit> {};

void caretTo(TSynEditControl& e, long line, long column)
{
    const long at = e.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)) + column;
    e.selectBytes(static_cast<size_t>(at), static_cast<size_t>(at));
}

void selectOn(TSynEditControl& e, long line, long column, long length)
{
    const long at = e.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)) + column;
    e.selectBytes(static_cast<size_t>(at), static_cast<size_t>(at + length));
}

// Edits that leave the caret and the view where they are.
void insertAt(TSynEditControl& e, long line, long column, const std::string& text)
{
    const long at = e.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)) + column;
    e.SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(at), text.c_str());
}

void deleteAt(TSynEditControl& e, long line, long column, long length)
{
    const long at = e.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)) + column;
    e.SendScintilla(Sci::SCI_DELETERANGE, static_cast<unsigned long>(at), length);
}

TEST_P(MatchHighlightEdit, CountAndPlacesFollowTheEdits)
{
    showGold();
    // The view stays at the top while the text changes far below.
    editor->SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE, 0UL);
    const auto view = viewLines();
    GetParam().edit(*editor);
    editor->SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE, 0UL);
    paint();
    marks().Refresh();
    const Matches expected = goldIn(editor->textView());
    EXPECT_EQ(marks().Matches(), expected);
    EXPECT_EQ(marks().Count(), static_cast<int>(expected.size()));
    EXPECT_EQ(viewLines(), view);
    expectViewMarked();
}

INSTANTIATE_TEST_SUITE_P(
    Edits, MatchHighlightEdit,
    ::testing::Values(
        TFarEdit{"InsertFarBelow", [](TSynEditControl& e) { insertAt(e, 15001, 0, "gold "); }},
        TFarEdit{"TypeFarBelow",
                 [](TSynEditControl& e) {
                     caretTo(e, 15001, 4);
                     QTest::keyClicks(&e, "gold");
                 }},
        TFarEdit{"DeleteAMatchFarBelow", [](TSynEditControl& e) { deleteAt(e, 15000, 4, 4); }},
        TFarEdit{"DeleteASelectedMatch", [](TSynEditControl& e) { selectOn(e, 15000, 4, 4); e.deleteSelection(); }},
        TFarEdit{"SplitAMatch", [](TSynEditControl& e) { insertAt(e, 15000, 6, "\r\n"); }},
        TFarEdit{"JoinLinesIntoAMatch",
                 [](TSynEditControl& e) {
                     // "pln line 14999go" and "ldpln gold 15000" joined.
                     insertAt(e, 14999, 14, "go");
                     insertAt(e, 15000, 0, "ld");
                     deleteAt(e, 14999, 16, 2);
                 }},
        TFarEdit{"InsertBetweenCrAndLf",
                 [](TSynEditControl& e) {
                     const long end = e.SendScintilla(Sci::SCI_GETLINEENDPOSITION, 15003UL);
                     e.SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(end + 1), "gold");
                 }},
        TFarEdit{"InsertEndingInCrBeforeLf",
                 [](TSynEditControl& e) {
                     const long end = e.SendScintilla(Sci::SCI_GETLINEENDPOSITION, 15003UL);
                     e.SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(end + 1), "go\rld\r");
                 }},
        TFarEdit{"PasteManyLinesFarBelow",
                 [](TSynEditControl& e) {
                     caretTo(e, 12000, 0);
                     e.insertAtCaret(goldText().substr(0, 5000));
                 }},
        TFarEdit{"EditsAboveInAndBelowTheView",
                 [](TSynEditControl& e) {
                     insertAt(e, 17000, 0, "gold gold\r\n");
                     insertAt(e, 5, 0, "gold\r\nx");
                     deleteAt(e, 9000, 0, 300);
                     insertAt(e, 16000, 3, "gold");
                     deleteAt(e, 8990, 5, 20000);
                     insertAt(e, 2, 0, "go");
                     insertAt(e, 2, 2, "ld");
                 }},
        TFarEdit{"UndoAndRedo",
                 [](TSynEditControl& e) {
                     caretTo(e, 15001, 0);
                     e.insertAtCaret("gold ");
                     selectOn(e, 10000, 4, 4);
                     e.deleteSelection();
                     e.undo();
                     e.undo();
                     e.redo();
                 }},
        TFarEdit{"ReloadAnotherText",
                 [](TSynEditControl& e) { e.loadText(goldText("\n").substr(1000), TLineBreak::Lf); }}),
    [](const ::testing::TestParamInfo<TFarEdit>& info) { return std::string(info.param.name); });

TEST_F(MatchHighlight, RefreshesOnItsOwnOnceTypingPauses)
{
    showGold();
    caretTo(*editor, 15001, 0);
    QTest::keyClicks(editor, "gold");
    // Not yet: the changed lines are searched once typing pauses.
    EXPECT_EQ(marks().Count(), kLines / 10);
    QTRY_COMPARE(marks().Count(), kLines / 10 + 1);
    EXPECT_EQ(marks().Matches(), goldIn(editor->textView()));
}

TEST_F(MatchHighlight, AViewMovedFarAfterAnEditShowsTheMatchesAsTheyAreNow)
{
    showGold();
    insertAt(*editor, 15001, 0, "gold\r\n");
    insertAt(*editor, 10, 0, "\r\n\r\n");
    // Before the pause is over.
    editor->SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE, 14990UL);
    paint();
    EXPECT_EQ(marks().Matches(), goldIn(editor->textView()));
    expectViewMarked();
}

// A line that the buffer's gap splits is searched as one line.
struct TGapCase {
    const char* name;
    std::string_view lineBreak;
    int column; // where the gap is left on line 15000 ("pln gold 15000")
};

class MatchHighlightGap : public MatchHighlight, public ::testing::WithParamInterface<TGapCase> {};

TEST_P(MatchHighlightGap, FindsTheMatchesOnBothSidesOfTheGap)
{
    const TGapCase& c = GetParam();
    editor->loadText(goldText(c.lineBreak), c.lineBreak == "\n" ? TLineBreak::Lf : TLineBreak::CrLf);
    // An insert and its removal leave the gap at that place.
    insertAt(*editor, 15000, c.column, "x");
    deleteAt(*editor, 15000, c.column, 1);
    ASSERT_EQ(editor->SendScintilla(Sci::SCI_GETGAPPOSITION), static_cast<long>(lineStart(15000)) + c.column);
    const long gap = static_cast<long>(lineStart(15000)) + c.column;
    // Matching case (the text itself is looked for), ignoring it (bytes
    // every line with a match holds) and a regular expression (every line).
    for (const auto& [text, options] :
         {std::pair{"gold", TSynSearchOptions(TSynSearchOption::MatchCase)}, std::pair{"GOLD", TSynSearchOptions()},
          std::pair{"g[o]ld", TSynSearchOptions(TSynSearchOption::RegularExpression)}}) {
        marks().Show(text, options);
        // The search left the gap where it was.
        EXPECT_EQ(editor->SendScintilla(Sci::SCI_GETGAPPOSITION), gap) << text;
        const auto view = editor->textView();
        EXPECT_EQ(marks().Matches(), goldIn(view)) << text;
        // textView moved the gap: back to the same place for the next search.
        insertAt(*editor, 15000, c.column, "x");
        deleteAt(*editor, 15000, c.column, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Gaps, MatchHighlightGap,
                         ::testing::Values(TGapCase{"InAMatchCrLf", "\r\n", 6}, TGapCase{"InAMatchLf", "\n", 6},
                                           TGapCase{"AtAMatchCrLf", "\r\n", 4},
                                           TGapCase{"BetweenCrAndLf", "\r\n", 15}, TGapCase{"AtLineStart", "\n", 0}),
                         [](const ::testing::TestParamInfo<TGapCase>& info) { return std::string(info.param.name); });

TEST_F(MatchHighlight, WholeWordsFollowAJoinWithTheLineAbove)
{
    marks().Show("gold", TSynSearchOptions(TSynSearchOption::WholeWord));
    ASSERT_EQ(marks().Count(), kLines / 10);
    // "pln line 14999" + "pln gold 15000": still a whole word; then
    // "...gold" glued to "x": no longer.
    deleteAt(*editor, 14999, 14, 2);
    marks().Refresh();
    EXPECT_EQ(marks().Count(), kLines / 10);
    insertAt(*editor, 14999, 22, "x");
    marks().Refresh();
    EXPECT_EQ(marks().Count(), kLines / 10 - 1);
}

TEST_F(MatchHighlight, ClearRemovesEveryMarkAndStopsFollowingEdits)
{
    showGold();
    marks().Clear();
    EXPECT_FALSE(marks().IsActive());
    EXPECT_EQ(marks().Count(), 0);
    EXPECT_EQ(editor->SendScintilla(Sci::SCI_INDICATOREND, TMatchHighlight::kIndicator, 0L), 0);
    insertAt(*editor, 3, 0, "gold ");
    marks().Refresh();
    EXPECT_EQ(marks().Count(), 0);
    EXPECT_EQ(editor->SendScintilla(Sci::SCI_INDICATOREND, TMatchHighlight::kIndicator, 0L), 0);
}

} // namespace

namespace {

// A scope keeps the count and the marks to a selection: "pln gold N" every
// tenth line, so lines 10..30 (to the start of line 30) hold two.
class MatchHighlightScope : public MatchHighlight {
protected:
    void showGoldIn(TSearchSelection scope)
    {
        marks().Show("gold", TSynSearchOptions(TSynSearchOption::MatchCase), scope);
    }
    static TSearchSelection lines(int first, int last)
    {
        return {{first, 0}, {last, 0}, TSearchSelectionMode::Normal};
    }
    Matches goldOnLines(std::initializer_list<long> numbers) const
    {
        Matches m;
        for (long n : numbers)
            m.emplace_back(lineStart(n) + 4, lineStart(n) + 8);
        return m;
    }
};

TEST_F(MatchHighlightScope, CountsAndMarksOnlyInsideTheScope)
{
    showGoldIn(lines(10, 30));
    EXPECT_EQ(marks().Matches(), goldOnLines({10, 20}));
    EXPECT_EQ(marks().StatusText(), QStringLiteral("2 matches"));
    EXPECT_TRUE(marked(lineStart(10) + 4));
    EXPECT_FALSE(marked(lineStart(0) + 4));
    EXPECT_FALSE(marked(lineStart(30) + 4));

    // One line: the singular.
    showGoldIn(lines(10, 11));
    EXPECT_EQ(marks().StatusText(), QStringLiteral("1 match"));

    // Without a scope: the whole text again.
    showGold();
    EXPECT_EQ(marks().Count(), kLines / 10);
}

TEST_F(MatchHighlightScope, ColumnsKeepToTheirCharactersOnEachLine)
{
    marks().Show("gold", TSynSearchOptions(TSynSearchOption::MatchCase),
                 TSearchSelection{{0, 4}, {20, 8}, TSearchSelectionMode::Column});
    EXPECT_EQ(marks().Matches(), goldOnLines({0, 10, 20}));
    marks().Show("gold", TSynSearchOptions(TSynSearchOption::MatchCase),
                 TSearchSelection{{0, 0}, {20, 6}, TSearchSelectionMode::Column});
    EXPECT_EQ(marks().Count(), 0) << "no match lies wholly in the first six characters";
}

// Edits before the scope move it; edits inside it grow it; a gold typed
// outside is not counted.
TEST_F(MatchHighlightScope, TheScopeFollowsTheEdits)
{
    showGoldIn(lines(10, 30));
    editor->SendScintilla(Sci::SCI_INSERTTEXT, 0UL, "gold gold\r\n");
    marks().Refresh();
    EXPECT_EQ(marks().Matches(), goldOnLines({11, 21})) << "moved down one line";

    editor->SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(lineStart(15)), "pln gold\r\n");
    marks().Refresh();
    EXPECT_EQ(marks().Matches(), goldOnLines({11, 15, 22}));

    editor->SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(lineStart(100)), "pln gold\r\n");
    marks().Refresh();
    EXPECT_EQ(marks().Count(), 3) << "after the scope";

    // Deleting the lines before it moves it back up.
    editor->SendScintilla(Sci::SCI_DELETERANGE, 0UL, static_cast<long>(lineStart(1)));
    marks().Refresh();
    EXPECT_EQ(marks().Matches(), goldOnLines({10, 14, 21}));
}

} // namespace
