// The editor control's FindAndReplace over a real QScintilla buffer, the
// placement of the replace confirmation, and the search dialogs on their own.
#include "SearchTestSupport.h"

#include "documents/dlgConfirmReplace.h"
#include "documents/dlgReplaceText.h"
#include "documents/dlgSearchText.h"
#include "documents/uEditorSearch.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using O = TSynSearchOption;
using Sci = QsciScintillaBase;

// Names each instantiated case after the row's name field.
template <typename T>
std::string caseName(const ::testing::TestParamInfo<T>& info)
{
    return info.param.name;
}

// A bare editor, shown, with a known size.
class EditorFixture : public ::testing::Test {
protected:
    // A shown editor with a fixed size gives fixed lines-on-screen and scroll positions.
    // processEvents lets the resize and show take effect before the test starts.
    void SetUp() override
    {
        editor = std::make_unique<QsciScintilla>();
        editor->setUtf8(true);
        editor->resize(500, 220);
        editor->show();
        QApplication::processEvents();
    }

    void setText(const std::string& text)
    {
        editor->setText(QString::fromStdString(text));
        // Emptying the undo buffer keeps the loaded text from counting as an undo step, so undo
        // checks see only what FindAndReplace did.
        editor->SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
    }
    std::string text() const { return editor->text().toStdString(); }
    // Sends a raw Scintilla message, with wparam and lparam defaulting to 0.
    long sci(unsigned msg, unsigned long w = 0, long l = 0) const { return editor->SendScintilla(msg, w, l); }
    void select(long anchor, long caret) { sci(Sci::SCI_SETSEL, static_cast<unsigned long>(anchor), caret); }
    // The pair is (anchor, caret), so tests also check the selection's direction, not only its
    // span.
    std::pair<long, long> selection() const { return {sci(Sci::SCI_GETANCHOR), sci(Sci::SCI_GETCURRENTPOS)}; }

    std::unique_ptr<QsciScintilla> editor;
};

// ---- where a search looks and what it selects --------------------------------

enum class TSel { Normal, Lines, Rectangle };

struct FindCase {
    const char* name;
    const char* text;
    TSel mode;
    long anchor; // bytes; for a rectangle, the corner positions
    long caret;
    TSynSearchOptions options;
    // With -1 the case expects a count of 0, and the found fields are not read.
    long foundAnchor; // -1: nothing found
    long foundCaret;
};

// Makes gtest print only the case name instead of the struct's raw bytes.
void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

class EditorFindTest : public EditorFixture, public ::testing::WithParamInterface<FindCase> {};

TEST_P(EditorFindTest, SelectsTheMatchInScope)
{
    const FindCase& c = GetParam();
    setText(c.text);
    // Lines mode is switched on after the plain selection is made. Setting the rectangular anchor
    // and caret switches the mode to rectangle by itself, and the assert checks that it did.
    switch (c.mode) {
    case TSel::Normal: select(c.anchor, c.caret); break;
    case TSel::Lines:
        select(c.anchor, c.caret);
        sci(Sci::SCI_SETSELECTIONMODE, Sci::SC_SEL_LINES);
        ASSERT_EQ(sci(Sci::SCI_GETSELECTIONMODE), Sci::SC_SEL_LINES);
        break;
    case TSel::Rectangle:
        sci(Sci::SCI_SETRECTANGULARSELECTIONANCHOR, static_cast<unsigned long>(c.anchor));
        sci(Sci::SCI_SETRECTANGULARSELECTIONCARET, static_cast<unsigned long>(c.caret));
        ASSERT_EQ(sci(Sci::SCI_GETSELECTIONMODE), Sci::SC_SEL_RECTANGLE);
        break;
    }
    // No Replace option is given, so this only finds: the count is 1 when a match was found and
    // selected.
    const int count = FindAndReplace(*editor, "ab", "", c.options);
    if (c.foundAnchor < 0) {
        EXPECT_EQ(count, 0);
        return;
    }
    EXPECT_EQ(count, 1);
    EXPECT_EQ(selection(), std::make_pair(c.foundAnchor, c.foundCaret));
}

const FindCase kFindCases[] = {
    {"ForwardCaretAtMatchEnd", "xx ab ab", TSel::Normal, 0, 0, O::EntireScope, 3, 5},
    {"BackwardCaretAtMatchStart", "xx ab ab", TSel::Normal, 0, 0, O::EntireScope | O::Backwards, 8, 6},
    {"FromCaretForward", "ab ab ab", TSel::Normal, 1, 1, {}, 3, 5},
    {"FromCaretBackward", "ab ab ab", TSel::Normal, 7, 7, O::Backwards, 5, 3},
    {"NoWrapAround", "ab ab ab", TSel::Normal, 8, 8, {}, -1, -1},
    {"NormalSelectionIsTheScope", "ab ab ab", TSel::Normal, 2, 8, O::EntireScope | O::SelectedOnly, 3, 5},
    {"ReversedSelectionIsTheSameScope", "ab ab ab", TSel::Normal, 7, 2, O::EntireScope | O::SelectedOnly, 3, 5},
    {"MatchLeavingTheSelectionIsNotTaken", "ab ab ab", TSel::Normal, 2, 7,
     O::EntireScope | O::SelectedOnly | O::Backwards, 5, 3},
    {"LineSelectionCoversWholeLines", "xab\nab ab\nab", TSel::Lines, 6, 7, O::EntireScope | O::SelectedOnly, 4, 6},
    {"RectangleKeepsItsColumns", "ab ab\nab ab", TSel::Rectangle, 2, 11, O::EntireScope | O::SelectedOnly, 3, 5},
    {"RectangleBackwards", "ab ab\nab ab", TSel::Rectangle, 2, 11,
     O::EntireScope | O::SelectedOnly | O::Backwards, 11, 9},
    // Character columns, not bytes: the two-byte letter comes before the rectangle.
    {"RectangleColumnsCountCharacters", "\xD0\xB6" "ab ab\n\xD0\xB6" "ab ab", TSel::Rectangle, 2, 13,
     O::EntireScope | O::SelectedOnly, 2, 4},
};

INSTANTIATE_TEST_SUITE_P(Scope, EditorFindTest, ::testing::ValuesIn(kFindCases), caseName<FindCase>);

// ---- runs through long texts pass over lines that cannot match ----------------

TEST_F(EditorFixture, FindsPassOverLinesWithoutTheBytesInBothDirections)
{
    // 300 lines; "дверь" (д = D0 B4, Д = D0 94) in two letter cases, other
    // lines with д or Д that do not match, and lines with neither.
    std::string text;
    // Byte offset where each line starts; the expected match positions are built from these.
    std::vector<long> lineStarts;
    for (int i = 0; i < 300; ++i) {
        lineStarts.push_back(static_cast<long>(text.size()));
        if (i == 50)
            text += "a \xD0\xB4\xD0\xB2\xD0\xB5\xD1\x80\xD1\x8C here";
        else if (i == 250)
            text += "\xD0\x94\xD0\x92\xD0\x95\xD0\xA0\xD0\xAC";
        else if (i % 40 == 7)
            text += "\xD0\x94\xD0\xBE\xD0\xBC and \xD0\xB4\xD0\xB0";
        else
            text += "filler " + std::to_string(i);
        // CRLF breaks mean every line ends in two bytes that the line scan has to step over.
        text += "\r\n";
    }
    setText(text);
    const std::string word = "\xD0\xB4\xD0\xB2\xD0\xB5\xD1\x80\xD1\x8C";
    const long length = static_cast<long>(word.size());
    struct TStep {
        long caret;
        TSynSearchOptions options;
        long found; // the match's start, -1 for none
    };
    const TStep steps[] = {
        {0, {}, lineStarts[50] + 2},
        {lineStarts[50] + 3, {}, lineStarts[250]},
        {lineStarts[250] + 1, {}, -1},
        {static_cast<long>(text.size()), O::Backwards, lineStarts[250]},
        {lineStarts[250], O::Backwards, lineStarts[50] + 2},
        {lineStarts[50] + 2, O::Backwards, -1},
        {0, O::MatchCase, lineStarts[50] + 2},
        {lineStarts[50] + 3, O::MatchCase, -1},
    };
    for (const TStep& step : steps) {
        // Labels any failure with the caret the step started from.
        SCOPED_TRACE(step.caret);
        select(step.caret, step.caret);
        const int count = FindAndReplace(*editor, word, "", step.options);
        if (step.found < 0) {
            EXPECT_EQ(count, 0);
            continue;
        }
        ASSERT_EQ(count, 1);
        const auto [anchor, caret] = selection();
        // min and max take both directions, since a backward find leaves the caret at the match's
        // start.
        EXPECT_EQ(std::min(anchor, caret), step.found);
        EXPECT_EQ(std::max(anchor, caret), step.found + length);
    }
}

// The editor's buffer keeps a gap where the last edit was; a search reads the
// lines on both sides of it without moving it away. Wherever the gap is (in a
// line, at its end, between the CR and the LF of a break), every line reads
// whole: a Replace All, planned or answered with All at the first question
// (which edits the buffer between line reads), replaces every match.
TEST_F(EditorFixture, LinesReadWholeWhereverTheBuffersGapIs)
{
    // CRLF, lone LF, lone CR and empty lines all in one text. Without whole words, "catalog"
    // matches as well, so there are 8 matches: 1 + 1 + 2 + 1 + 1 + 1 + 1.
    const std::string original = "cat\r\nx cat\ncat cat\rcatalog\r\n\r\n  cat\n\ncat\r\nlast cat";
    std::string expected = original;
    // Replaces each "cat" in a copy, resuming 3 bytes on, past the "dog" just written.
    for (size_t at = expected.find("cat"); at != std::string::npos; at = expected.find("cat", at + 3))
        expected.replace(at, 3, "dog");
    const int matches = 8;
    const auto allAtOnce = [](const QString&, const QString&, int, int) { return TReplaceAction::ReplaceAll; };
    // Every byte offset from 0 through the text's size, the end included, gets a turn as the gap
    // position.
    for (long gap = 0; gap <= static_cast<long>(original.size()); ++gap) {
        for (const bool answered : {false, true}) {
            SCOPED_TRACE(std::to_string(gap) + (answered ? " answered" : " planned"));
            setText(original);
            // An edit at `gap` and its removal leave the gap there.
            sci(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(gap), reinterpret_cast<long>("x"));
            sci(Sci::SCI_DELETERANGE, static_cast<unsigned long>(gap), 1);
            // Checks the test's premise: the gap really sits at this offset before the search.
            ASSERT_EQ(sci(Sci::SCI_GETGAPPOSITION), gap);
            // Planned: ReplaceAll without Replace or Prompt. Answered: a prompted replace whose
            // first question gets All, so edits happen between line reads.
            const TSynSearchOptions options = answered
                ? TSynSearchOptions(O::Replace) | O::ReplaceAll | O::Prompt | O::EntireScope | O::MatchCase
                : TSynSearchOptions(O::ReplaceAll) | O::EntireScope | O::MatchCase;
            EXPECT_EQ(FindAndReplace(*editor, "cat", "dog", options, answered ? TReplaceTextEvent(allAtOnce) : TReplaceTextEvent()),
                      matches);
            EXPECT_EQ(text(), expected);
        }
    }
}

// ---- scrolling -------------------------------------------------------------

class EditorScrollTest : public EditorFixture {};

TEST_F(EditorScrollTest, AnOutOfViewMatchLineStandsInTheMiddle)
{
    std::string lines;
    for (int i = 0; i < 300; ++i)
        lines += (i == 250 || i == 252 ? "target " : "line ") + std::to_string(i) + "\n";
    setText(lines);
    select(0, 0);
    const long onScreen = sci(Sci::SCI_LINESONSCREEN);
    ASSERT_GT(onScreen, 4);
    ASSERT_LT(onScreen, 100);

    ASSERT_EQ(FindAndReplace(*editor, "target", "", {}), 1);
    // Centring uses integer halving: with 11 lines on screen, the first visible line is 250 - 5 =
    // 245.
    EXPECT_EQ(sci(Sci::SCI_GETFIRSTVISIBLELINE), 250 - onScreen / 2);

    // The next match is in view already: the view stays where it is.
    const long first = sci(Sci::SCI_GETFIRSTVISIBLELINE);
    ASSERT_EQ(FindAndReplace(*editor, "target", "", {}), 1);
    EXPECT_EQ(sci(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(sci(Sci::SCI_GETCURRENTPOS))), 252);
    EXPECT_EQ(sci(Sci::SCI_GETFIRSTVISIBLELINE), first);
}

// ---- replacing ---------------------------------------------------------------

struct UndoCase {
    const char* name;
    // The nth question gets answers[n]; once the list runs out, the callback answers Cancel.
    std::vector<TReplaceAction> answers; // empty: no prompt
    const char* expected;
};

void PrintTo(const UndoCase& c, std::ostream* os) { *os << c.name; }

class EditorReplaceTest : public EditorFixture, public ::testing::WithParamInterface<UndoCase> {};

TEST_P(EditorReplaceTest, ARunIsOneUndoStep)
{
    const UndoCase& c = GetParam();
    const std::string original = "cat cat\ncat\nthe cat";
    setText(original);
    select(0, 0);
    TSynSearchOptions options = O::EntireScope | O::Replace | O::ReplaceAll;
    size_t asked = 0;
    TReplaceTextEvent answer;
    if (!c.answers.empty()) {
        options |= O::Prompt;
        // Counting questions lets the test check that every listed answer was used and that no
        // question came after the last one.
        answer = [&](const QString&, const QString&, int, int) {
            return asked < c.answers.size() ? c.answers[asked++] : TReplaceAction::Cancel;
        };
    }
    FindAndReplace(*editor, "cat", "dog", options, answer);
    EXPECT_EQ(text(), c.expected);
    EXPECT_EQ(asked, c.answers.size());

    editor->undo();
    EXPECT_EQ(text(), original);
    EXPECT_FALSE(editor->isUndoAvailable());
}

// Traces over the four matches. YesNoYesNo changes the first and third. NoThenAll keeps the first,
// and All replaces the other three without asking again. YesThenCancel keeps the first replacement
// and stops there.
const UndoCase kUndoCases[] = {
    {"AllWithoutPrompt", {}, "dog dog\ndog\nthe dog"},
    {"YesNoYesNo",
     {TReplaceAction::Replace, TReplaceAction::Skip, TReplaceAction::Replace, TReplaceAction::Skip},
     "dog cat\ndog\nthe cat"},
    {"NoThenAll", {TReplaceAction::Skip, TReplaceAction::ReplaceAll}, "cat dog\ndog\nthe dog"},
    {"YesThenCancelKeepsTheFirst", {TReplaceAction::Replace, TReplaceAction::Cancel}, "dog cat\ncat\nthe cat"},
};

INSTANTIATE_TEST_SUITE_P(Undo, EditorReplaceTest, ::testing::ValuesIn(kUndoCases), caseName<UndoCase>);

TEST_F(EditorFixture, ARunLeavesTheEditorSettingsAsTheyWere)
{
    editor->setWrapMode(QsciScintilla::WrapWord);
    // The modification event mask is read before the run, so the test can check it is put back.
    const long mask = sci(Sci::SCI_GETMODEVENTMASK);
    setText("cat cat\ncat");
    int reports = 0;
    // Counts textChanged signals during the run.
    QObject::connect(editor.get(), &QsciScintilla::textChanged, [&] { ++reports; });
    FindAndReplace(*editor, "cat", "dog", O::EntireScope | O::Replace | O::ReplaceAll);
    EXPECT_EQ(text(), "dog dog\ndog");
    EXPECT_EQ(editor->wrapMode(), QsciScintilla::WrapWord);
    EXPECT_EQ(sci(Sci::SCI_GETMODEVENTMASK), mask);
    // Undo collection is back on after the run.
    EXPECT_NE(sci(Sci::SCI_GETUNDOCOLLECTION), 0);
    EXPECT_TRUE(editor->isModified());
    // Listeners hear of the run, though not of every replacement.
    EXPECT_GE(reports, 1);
    EXPECT_LE(reports, 2);
}

// A run over more than a megabyte is made in several pieces, still one undo step.
TEST_F(EditorFixture, AReplaceAllOverMegabytesIsOneUndoStep)
{
    std::string original;
    std::string expected;
    for (int i = 0; i < 100000; ++i) {
        original += "cat " + std::to_string(i) + " cat\n";
        expected += "lion " + std::to_string(i) + " lion\n";
    }
    // More than a mebibyte, so the run is made in several pieces.
    ASSERT_GT(original.size(), 1024u * 1024u);
    setText(original);
    select(0, 0);
    const int count = FindAndReplace(*editor, "cat", "lion", O::EntireScope | O::Replace | O::ReplaceAll);
    // Two matches per line over 100000 lines.
    EXPECT_EQ(count, 200000);
    EXPECT_TRUE(text() == expected) << "the text differs from the expected one";
    editor->undo();
    EXPECT_TRUE(text() == original) << "one undo takes the whole run back";
    EXPECT_FALSE(editor->isUndoAvailable());
}

// A run forwards or backwards, its replacements longer, shorter or holding
// line breaks: the text it leaves, and one undo that takes it all back.
struct RunCase {
    const char* name;
    const char* text;
    const char* search;
    const char* replacement;
    bool backwards;
    const char* expected;
};

class EditorRunTest : public EditorFixture, public ::testing::WithParamInterface<RunCase> {};

TEST_P(EditorRunTest, LeavesTheTextAndIsOneUndoStep)
{
    const RunCase& c = GetParam();
    setText(c.text);
    // The text's length in bytes; a backward run puts the caret there.
    const long end = static_cast<long>(std::string(c.text).size());
    select(c.backwards ? end : 0, c.backwards ? end : 0);
    TSynSearchOptions options = O::EntireScope | O::Replace | O::ReplaceAll | O::Prompt;
    if (c.backwards)
        options |= O::Backwards;
    FindAndReplace(*editor, c.search, c.replacement, options,
                   [](const QString&, const QString&, int, int) { return TReplaceAction::ReplaceAll; });
    EXPECT_EQ(text(), c.expected);
    editor->undo();
    EXPECT_EQ(text(), c.text);
    EXPECT_FALSE(editor->isUndoAvailable());
}

// Backward and forward runs give the same text. For example, "xay\nxa" loses each "a" and becomes
// "xy\nx", and a CRLF replacement keeps both of its bytes.
const RunCase kRunCases[] = {
    {"ForwardsLonger", "a-a-a\na", "a", "<b>", false, "<b>-<b>-<b>\n<b>"},
    {"BackwardsLonger", "a-a-a\na", "a", "<b>", true, "<b>-<b>-<b>\n<b>"},
    {"BackwardsShorter", "abc abc\nabc", "abc", "x", true, "x x\nx"},
    {"ForwardsLineBreaks", "a b a", "a", "1\n2", false, "1\n2 b 1\n2"},
    {"BackwardsToNothing", "xay\nxa", "a", "", true, "xy\nx"},
    {"BackwardsLineBreaks", "a b a", "a", "1\r\n2", true, "1\r\n2 b 1\r\n2"},
};

INSTANTIATE_TEST_SUITE_P(Runs, EditorRunTest, ::testing::ValuesIn(kRunCases), caseName<RunCase>);

TEST_F(EditorFixture, LongerReplacementsShiftLaterMatchesOfTheLine)
{
    setText("a-a-a\na");
    FindAndReplace(*editor, "a", "<b>", O::EntireScope | O::Replace | O::ReplaceAll);
    EXPECT_EQ(text(), "<b>-<b>-<b>\n<b>");
    // The caret stands right after the last replacement, nothing selected.
    EXPECT_EQ(selection(), std::make_pair(15L, 15L));
}

TEST_F(EditorFixture, RegularExpressionGroupsInTheReplacement)
{
    setText("pln a=1 & b=22\n");
    // $2 and $1 stand for the pattern's second and first groups, which turns "a=1" into "1:a".
    const int count = FindAndReplace(*editor, "(\\w+)=(\\d+)", "$2:$1",
                                     O::EntireScope | O::Replace | O::ReplaceAll | O::RegularExpression);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(text(), "pln 1:a & 22:b\n");
}

TEST_F(EditorFixture, APatternThatDoesNotCompileSearchesNothing)
{
    setText("a (b) c");
    select(1, 3);
    std::string error;
    // The compile error is written to the string passed as the last argument. The text, the
    // selection and the undo history are all left untouched.
    const int count = FindAndReplace(*editor, "(b", "x", O::EntireScope | O::Replace | O::ReplaceAll | O::RegularExpression,
                                     {}, &error);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(text(), "a (b) c");
    EXPECT_EQ(selection(), std::make_pair(1L, 3L));
    EXPECT_FALSE(editor->isUndoAvailable());
}

TEST_F(EditorFixture, AReadOnlyTextIsSearchedButNotChanged)
{
    setText("cat cat");
    editor->setReadOnly(true);
    const int count = FindAndReplace(*editor, "cat", "dog", O::EntireScope | O::Replace | O::ReplaceAll);
    // The count is 1, not 2: the first match is found, and nothing is replaced.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(text(), "cat cat");
}

TEST_F(EditorFixture, TheConfirmationGetsTheSearchTextAndTheMatchInCharacters)
{
    // Two-byte letters before the match: the column counts characters, from 1.
    setText("\xD0\xB6\xD0\xB6 Cat\n cat");
    // What one question showed: its arguments, and the editor's selection at that moment.
    struct Asked {
        QString search;
        QString replacement;
        int line;
        int column;
        QString selected;
    };
    std::vector<Asked> asked;
    // No MatchCase, so "CAT" finds both "Cat" and "cat". Without RegularExpression, "$1" is passed
    // as plain text.
    FindAndReplace(*editor, "CAT", "$1", O::EntireScope | O::Replace | O::ReplaceAll | O::Prompt,
                   [&](const QString& search, const QString& replacement, int line, int column) {
                       asked.push_back({search, replacement, line, column, editor->selectedText()});
                       // Skip leaves each match as it is and moves on, so both matches are asked
                       // about.
                       return TReplaceAction::Skip;
                   });
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].search, QStringLiteral("CAT"));
    EXPECT_EQ(asked[0].replacement, QStringLiteral("$1")); // literal without the pattern box
    EXPECT_EQ(std::make_pair(asked[0].line, asked[0].column), std::make_pair(1, 4));
    EXPECT_EQ(asked[0].selected, QStringLiteral("Cat")); // the match is selected while asking
    EXPECT_EQ(std::make_pair(asked[1].line, asked[1].column), std::make_pair(2, 2));
}

// ---- where the confirmation goes ------------------------------------------------

struct PlaceCase {
    const char* name;
    QRect editor;
    int x;
    int y1;
    int y2;
    // Top-left corner of the dialog; x is where the match starts, and y1 and y2 are its line's top
    // and bottom.
    QPoint expected;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class ConfirmationPlaceTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(ConfirmationPlaceTest, FollowsTheMatch)
{
    const PlaceCase& c = GetParam();
    // Every case places a dialog of 328 by 98.
    EXPECT_EQ(ConfirmationPlace(c.editor, c.x, c.y1, c.y2, QSize(328, 98)), c.expected);
}

// A 600 by 400 window at 100,50: its right edge is 700, two thirds of its
// height end at y 50 + 267 = 317.
const QRect kWide(100, 50, 600, 400);

// Traces with kWide. Below a line, y = bottom + 4: 115 gives 119. A bottom at 317 is still within
// two thirds, but 318 puts the dialog above: 303 - 98 - 4 = 201. At the bottom, 430 - 102 = 328. A
// match at x 500 is pushed to 700 - 328 = 372.
const PlaceCase kPlaceCases[] = {
    {"UnderALineInTheUpperPart", kWide, 150, 100, 115, {150, 119}},
    {"UnderALineEndingAtTwoThirds", kWide, 150, 302, 317, {150, 321}},
    {"AboveALineEndingBelowTwoThirds", kWide, 150, 303, 318, {150, 201}},
    {"AboveALineAtTheBottom", kWide, 150, 430, 445, {150, 328}},
    {"PushedLeftAtTheRightEdge", kWide, 500, 100, 115, {372, 119}},
    {"JustFitsAtTheRightEdge", kWide, 372, 100, 115, {372, 119}},
    {"MatchLeftOfTheWindowStays", kWide, 20, 100, 115, {20, 119}},
    {"CentredOverANarrowWindow", QRect(100, 50, 300, 400), 150, 100, 115, {86, 119}},
    {"CentredOverAWindowAsWideAsItself", QRect(100, 50, 328, 400), 300, 100, 115, {100, 119}},
    {"CentringRoundsTowardsZero", QRect(100, 50, 301, 400), 150, 100, 115, {87, 119}},
    // Two thirds of a height of 1 round to 1, not down to 0.
    {"TwoThirdsRoundedToNearest", QRect(0, 0, 600, 1), 0, 0, 1, {0, 5}},
    {"TwoThirdsRoundedToNearestThenAbove", QRect(0, 0, 600, 1), 0, 0, 2, {0, -102}},
};

// A window narrower than the dialog gets it centred: 100 + (300 - 328) / 2 = 86. For width 301,
// -27 / 2 rounds to -13, giving 87. At height 1, two thirds rounds to 1, so bottom 1 goes below at
// 5, and bottom 2 goes above at 0 - 102 = -102.
INSTANTIATE_TEST_SUITE_P(Placement, ConfirmationPlaceTest, ::testing::ValuesIn(kPlaceCases), caseName<PlaceCase>);

// On a screen the dialog never covers the match's line, wherever the window is.
using ScreenPlaceCase = PlaceCase;

class ConfirmationOnScreenTest : public ::testing::TestWithParam<ScreenPlaceCase> {};

// A 1024 by 768 screen.
const QRect kScreen(0, 0, 1024, 768);

// Given a screen, the place must both stay on it and leave the match's line clear.
TEST_P(ConfirmationOnScreenTest, NeverCoversTheLine)
{
    const ScreenPlaceCase& c = GetParam();
    const QSize size(328, 98);
    const QPoint place = ConfirmationPlace(c.editor, c.x, c.y1, c.y2, size, kScreen);
    EXPECT_EQ(place, c.expected);
    const QRect dialog(place, size);
    EXPECT_TRUE(kScreen.contains(dialog)) << "off the screen";
    EXPECT_FALSE(dialog.intersects(QRect(c.x, c.y1, 1, c.y2 - c.y1))) << "covers the match";
}

// Traces. Window 500..900: below 715 would reach 817, past 768, so the dialog goes above at 700 -
// 102 = 598. Window -300..100: two thirds ends at -33, so the line at 50..65 would normally get
// the dialog above, but -52 is off the screen, so it goes below at 69.
const ScreenPlaceCase kScreenCases[] = {
    {"BelowAsUsual", kWide, 150, 100, 115, {150, 119}},
    // The window's lower part is off the screen's bottom: below would not fit.
    {"BelowWouldLeaveTheScreenSoAbove", QRect(100, 500, 600, 400), 150, 700, 715, {150, 598}},
    // The window's top is above the screen: above would not fit.
    {"AboveWouldLeaveTheScreenSoBelow", QRect(100, -300, 600, 400), 150, 50, 65, {150, 69}},
};

INSTANTIATE_TEST_SUITE_P(Placement, ConfirmationOnScreenTest, ::testing::ValuesIn(kScreenCases),
                         caseName<ScreenPlaceCase>);

TEST(ConfirmationDialog, PrepareSetsTheQuestionAndThePlace)
{
    TSearchEnvironment env;
    TConfirmReplaceDialog dialog;
    dialog.LoadTexts();
    // The argument, markup and all, is the text asked about.
    dialog.PrepareConfirmation(kWide, 150, 100, 115, QStringLiteral("<b>Cat</b> & co"));
    EXPECT_EQ(dialog.lblConfirmation->text(), QStringLiteral("Swap \"<b>Cat</b> & co\" here?"));
    // Plain text, so markup in the search text shows as typed rather than rendered.
    EXPECT_EQ(dialog.lblConfirmation->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog.pos(), QPoint(150, 119));

    // Above a low line it goes by its own laid-out height.
    dialog.PrepareConfirmation(kWide, 150, 400, 415, QStringLiteral("Cat"));
    EXPECT_LT(dialog.height(), 200);
    // Above a line, y = top - the dialog's own height - 4, so the laid-out height decides the
    // place.
    EXPECT_EQ(dialog.pos(), QPoint(150, 400 - dialog.height() - 4));
}

TEST(ConfirmationDialog, TextsComeFromTheLanguageTable)
{
    TSearchEnvironment env;
    // Preset to another value, so the check below shows that LoadTexts writes this global from the
    // table.
    ConfirmReplaceFormat = QStringLiteral("old %s");
    TConfirmReplaceDialog dialog;
    dialog.LoadTexts();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Replace"));
    EXPECT_EQ(dialog.btnCancel->text(), QStringLiteral("Cancel-T"));
    EXPECT_EQ(dialog.btnReplaceAll->text(), QStringLiteral("All-T"));
    EXPECT_EQ(dialog.btnSkip->text(), QStringLiteral("No-T"));
    EXPECT_EQ(dialog.btnReplace->text(), QStringLiteral("Yes-T"));
    EXPECT_EQ(ConfirmReplaceFormat, QStringLiteral("Swap \"%s\" here?"));
    // Replace is the default button, so Enter answers Replace.
    EXPECT_TRUE(dialog.btnReplace->isDefault());
}

TEST(ConfirmationDialog, ButtonsAndEscapeGiveTheAnswers)
{
    const std::pair<const char*, TReplaceAction> buttons[] = {
        {"btnReplace", TReplaceAction::Replace},
        {"btnSkip", TReplaceAction::Skip},
        {"btnReplaceAll", TReplaceAction::ReplaceAll},
        {"btnCancel", TReplaceAction::Cancel},
    };
    for (const auto& [button, action] : buttons) {
        TConfirmReplaceDialog dialog;
        // ClickButton yields the dialog's result code, and ActionOf maps it to the answer.
        EXPECT_EQ(TConfirmReplaceDialog::ActionOf(ClickButton(dialog, button)), action) << button;
    }
    TConfirmReplaceDialog dialog;
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    // Escape rejects the dialog, which ActionOf maps to Cancel.
    EXPECT_EQ(TConfirmReplaceDialog::ActionOf(dialog.result()), TReplaceAction::Cancel);
}

TEST(ConfirmationDialog, DestroyingTheLiveOneClearsTheReference)
{
    ConfirmReplaceDialog = new TConfirmReplaceDialog;
    delete ConfirmReplaceDialog;
    // The destructor resets the global, so it never points at a deleted dialog.
    EXPECT_EQ(ConfirmReplaceDialog, nullptr);
}

// ---- the search dialogs ------------------------------------------------------------

struct TitleCase {
    const char* name;
    const char* caption;
    const char* title;
};

void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }

class WindowTitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(WindowTitleTest, DropsAcceleratorsAndEllipsis)
{
    // "&" markers are dropped and "&&" becomes "&", and a trailing "..." or ellipsis character is
    // removed.
    EXPECT_EQ(WindowTitleText(QString::fromUtf8(GetParam().caption)), QString::fromUtf8(GetParam().title));
}

const TitleCase kTitleCases[] = {
    {"AcceleratorAndDots", "&Find...", "Find"},
    {"AcceleratorInside", "R&eplace...", "Replace"},
    {"DoubleAmpersandIsOne", "Find && replace", "Find & replace"},
    {"EllipsisCharacter", "\xD0\x9D\xD0\xB0\xD0\xB9\xD1\x82\xD0\xB8\xE2\x80\xA6", "\xD0\x9D\xD0\xB0\xD0\xB9\xD1\x82\xD0\xB8"},
    {"PlainStays", "Search", "Search"},
    {"Empty", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Titles, WindowTitleTest, ::testing::ValuesIn(kTitleCases), caseName<TitleCase>);

TEST(SearchDialog, TextsComeFromTheLanguageTableWhenShown)
{
    TSearchEnvironment env;
    TTextReplaceDialog dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Replace"));
    EXPECT_EQ(dialog.Label1->text(), QStringLiteral("&Text to find:"));
    EXPECT_EQ(dialog.Label2->text(), QStringLiteral("Re&place by:"));
    EXPECT_EQ(dialog.rgSearchDirection->title(), QStringLiteral("Way"));
    EXPECT_EQ(dialog.gbSearchOptions->title(), QStringLiteral("Settings"));
    EXPECT_EQ(dialog.cbSearchCaseSensitive->text(), QStringLiteral("Match &case"));
    EXPECT_EQ(dialog.cbSearchWholeWords->text(), QStringLiteral("&Whole words"));
    EXPECT_EQ(dialog.cbSearchFromCursor->text(), QStringLiteral("From &caret"));
    EXPECT_EQ(dialog.cbSearchSelectedOnly->text(), QStringLiteral("&In selection"));
    EXPECT_EQ(dialog.cbRegularExpression->text(), QStringLiteral("Re&gex"));
    EXPECT_EQ(dialog.rbForward->text(), QStringLiteral("&Down"));
    EXPECT_EQ(dialog.rbBackward->text(), QStringLiteral("&Up"));
    EXPECT_EQ(dialog.btnCancel->text(), QStringLiteral("Cancel-T"));
    EXPECT_EQ(dialog.btnOK->text(), QStringLiteral("OK"));

    TTextSearchDialog search;
    search.show();
    EXPECT_EQ(search.windowTitle(), QStringLiteral("Find"));
}

TEST(SearchDialog, PropertiesReadWhatTheyWrite)
{
    TTextReplaceDialog dialog;
    QStringList twelve;
    for (int i = 0; i < 12; ++i)
        twelve << QStringLiteral("t%1").arg(i);
    dialog.setText(QStringLiteral("lamp"));
    dialog.setHistory(twelve);
    dialog.setReplaceText(QStringLiteral("rope"));
    dialog.setReplaceHistory({QStringLiteral("a"), QStringLiteral("b")});
    dialog.setBackwards(true);
    dialog.setWholeWords(true);
    // Writing the history keeps the edit text; reading gives the first ten.
    EXPECT_EQ(dialog.text(), QStringLiteral("lamp"));
    // Twelve entries go in; reading keeps only the first ten.
    EXPECT_EQ(dialog.history(), twelve.mid(0, 10));
    EXPECT_EQ(dialog.replaceText(), QStringLiteral("rope"));
    EXPECT_EQ(dialog.replaceHistory(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(dialog.backwards());
    // The direction property and the radio buttons stay in step both ways.
    EXPECT_TRUE(dialog.rbBackward->isChecked());
    EXPECT_TRUE(dialog.wholeWords());
    dialog.setBackwards(false);
    EXPECT_TRUE(dialog.rbForward->isChecked());
}

struct HistoryCase {
    const char* name;
    std::vector<const char*> before;
    const char* typed;
    std::vector<const char*> after;
};

void PrintTo(const HistoryCase& c, std::ostream* os) { *os << c.name; }

QStringList qList(const std::vector<const char*>& entries)
{
    QStringList list;
    for (const char* e : entries)
        list << QString::fromUtf8(e);
    return list;
}

class HistoryTest : public ::testing::TestWithParam<HistoryCase> {};

TEST_P(HistoryTest, OkPutsTheTypedTextsOnTop)
{
    const HistoryCase& c = GetParam();
    TTextReplaceDialog dialog;
    dialog.setHistory(qList(c.before));
    dialog.setReplaceHistory(qList(c.before));
    dialog.show();
    // The same text goes into both boxes, so both histories are checked against one expected list.
    TypeInto(dialog.cbSearchText, QString::fromUtf8(c.typed));
    TypeInto(dialog.cbReplaceText, QString::fromUtf8(c.typed));
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.history(), qList(c.after));
    EXPECT_EQ(dialog.replaceHistory(), qList(c.after));
    EXPECT_EQ(dialog.text(), QString::fromUtf8(c.typed));
}

// Traces. A text already listed moves to the top. A match that differs only in case replaces the
// older entry with the typed spelling. An eleventh entry drops the oldest, "10". An empty text
// changes nothing. "cat" stays as typed rather than becoming "category".
const HistoryCase kHistoryCases[] = {
    {"NewTextGoesOnTop", {"a", "b"}, "c", {"c", "a", "b"}},
    {"SameTextMovesToTop", {"a", "b", "c"}, "b", {"b", "a", "c"}},
    {"OtherCaseReplacesTheOlderEntry", {"lamp", "rope"}, "LAMP", {"LAMP", "rope"}},
    {"OtherCaseOfCyrillic", {"\xD0\xBB\xD0\xB0\xD0\xBC\xD0\xBF\xD0\xB0", "x"}, "\xD0\x9B\xD0\x90\xD0\x9C\xD0\x9F\xD0\x90",
     {"\xD0\x9B\xD0\x90\xD0\x9C\xD0\x9F\xD0\x90", "x"}},
    {"AtMostTen", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, "new",
     {"new", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
    {"EmptyTextChangesNothing", {"a", "b"}, "", {"a", "b"}},
    {"TypedPrefixOfAnEntryStaysAsTyped", {"category"}, "cat", {"cat", "category"}},
};

INSTANTIATE_TEST_SUITE_P(History, HistoryTest, ::testing::ValuesIn(kHistoryCases), caseName<HistoryCase>);

TEST(SearchDialog, EnterKeepsTheTypedLetterCase)
{
    TTextSearchDialog dialog;
    dialog.setHistory({QStringLiteral("lamp"), QStringLiteral("rope")});
    dialog.show();
    TypeInto(dialog.cbSearchText, QStringLiteral("LAMP"));
    // Return accepts the dialog, and the typed "LAMP" replaces the listed "lamp" instead of being
    // completed to it.
    QTest::keyClick(dialog.cbSearchText->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.text(), QStringLiteral("LAMP"));
    EXPECT_EQ(dialog.history(), QStringList({QStringLiteral("LAMP"), QStringLiteral("rope")}));
}

TEST(SearchDialog, CancelLeavesTheHistoryAlone)
{
    TTextSearchDialog dialog;
    dialog.setHistory({QStringLiteral("lamp")});
    dialog.show();
    TypeInto(dialog.cbSearchText, QStringLiteral("rope"));
    // Rejected, so the typed "rope" never reaches the history.
    QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.history(), QStringList({QStringLiteral("lamp")}));
}

} // namespace
