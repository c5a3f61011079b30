/*
 * Drives TSynEditControl, a QsciScintilla-based editor, through gtest cases that check its
 * defaults, byte-exact loading, line counting, undo and change reporting, key and chord filtering,
 * smart tab, gutter width, bookmarks and modified state. Later cases cover how a large text or a
 * long line switches off word wrap, resizes the position cache and swaps the accessible interface.
 * Each case goes through the fixture's editor and host. It uses the small helpers load, text and
 * marginWidth. The parameterised suites read tables whose name field becomes the test name.
 */
#include "ShownEditorTest.h"
#include "documents/uSynEditControl.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

class SynEditControl : public ShownEditorTest {
protected:

    // The break kind passed here is the one appendLine uses later: after a load with Lf it joins
    // with "\n", and an unloaded editor joins with "\r\n".
    void load(std::string_view text, TLineBreak lb = TLineBreak::CrLf) { editor->loadText(text, lb); }
    std::string text() const { return editor->wholeText(); }
    // Asks Scintilla directly for the width in pixels of margin 0, the line-number gutter.
    long marginWidth() const { return editor->SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, 0UL); }

};

TEST_F(SynEditControl, StartsWithTheQuestEditorSettings)
{
    EXPECT_EQ(editor->tabWidth(), 8);
    EXPECT_FALSE(editor->indentationsUseTabs());
    EXPECT_TRUE(editor->autoIndent());
    EXPECT_EQ(editor->edgeMode(), QsciScintilla::EdgeLine);
    EXPECT_EQ(editor->edgeColumn(), 80);
    EXPECT_TRUE(editor->wordWrap());
    EXPECT_FALSE(editor->overwriteMode());
    const QFontMetrics metrics(editor->textFont());
    // An 'i' as wide as a 'W' shows the font is fixed-pitch.
    EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char('i')), metrics.horizontalAdvance(QLatin1Char('W')));
    EXPECT_EQ(editor->textFont().pointSize(), 10);
    EXPECT_EQ(editor->marginType(0), QsciScintilla::NumberMargin);
    EXPECT_GT(marginWidth(), 0);
    // The measured pieces of a line of a megabyte (~100 bytes each) stay kept.
    EXPECT_GE(editor->SendScintilla(QsciScintillaBase::SCI_GETPOSITIONCACHE), 10000);
}

TEST_F(SynEditControl, LoadKeepsEveryByteAndLineBreak)
{
    // The s suffix keeps the embedded NUL; a plain literal would stop after "a". The breaks CR LF,
    // LF, CR and CR LF split the text into five lines, and the last one is empty.
    const std::string original = "a\0b\r\nc\nd\re\r\n"s;
    QSignalSpy changes(editor, &TSynEditControl::contentChanged);
    load(original, TLineBreak::CrLf);
    EXPECT_EQ(text(), original);
    EXPECT_EQ(editor->lineCount(), 5);
    // The line's text leaves out its break but keeps the NUL.
    EXPECT_EQ(editor->lineText(0), "a\0b"s);
    EXPECT_EQ(editor->lineText(4), "");
    // Loading is no edit: nothing to undo, not modified, no change reported.
    EXPECT_FALSE(editor->isUndoAvailable());
    EXPECT_FALSE(editor->modifiedState());
    // The spy exists before the load, so a zero here proves the load emitted nothing.
    EXPECT_EQ(changes.count(), 0);
}

struct LineCountCase {
    const char* name;
    const char* text;
    int lines;
};

class SynEditLineCount : public SynEditControl, public ::testing::WithParamInterface<LineCountCase> {};

TEST_P(SynEditLineCount, CountsLinesAsTheFileHasThem)
{
    load(GetParam().text);
    EXPECT_EQ(editor->lineCount(), GetParam().lines);
}

// An empty text has no lines at all, while a final break still adds an empty last line. A lone CR
// and a lone LF each count as a break, just as CR LF does.
const LineCountCase kLineCounts[] = {
    {"EmptyTextHasNoLines", "", 0},
    {"OneLineWithoutBreak", "a", 1},
    {"FinalBreakGivesAnEmptyLastLine", "a\r\n", 2},
    {"EveryKindOfBreakCounts", "a\rb\nc\r\nd", 4},
};

INSTANTIATE_TEST_SUITE_P(All, SynEditLineCount, ::testing::ValuesIn(kLineCounts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SynEditControl, AppendLineIsAnUndoableEdit)
{
    load("a", TLineBreak::Lf);
    // TCaretPos is {column, line}, both counted from 1, so {2, 1} on "a" sits just after the 'a'.
    editor->setCaretPos({2, 1});
    QTest::keyClick(editor, Qt::Key_X);
    // The spy starts after the keystroke, so only the two appends are counted.
    QSignalSpy changes(editor, &TSynEditControl::contentChanged);
    editor->appendLine(":room");
    // Appending an empty line adds a break and nothing after it, which leaves the trailing "\n".
    editor->appendLine("");
    EXPECT_EQ(text(), "ax\n:room\n");
    EXPECT_EQ(changes.count(), 2);
    editor->undo();
    editor->undo();
    // Two undos take back only the two appends, and the typed x stays, so each append is one undo
    // step.
    EXPECT_EQ(text(), "ax");
}

TEST_F(SynEditControl, AppendLineToAnEmptyTextStartsTheFirstLine)
{
    // On an empty text the first append puts no break in front; the second joins with CR LF.
    editor->appendLine(":room");
    editor->appendLine("end");
    EXPECT_EQ(text(), ":room\r\nend");
}

TEST_F(SynEditControl, InsertAtCaretReplacesTheSelectionAsOneUndoStep)
{
    load("hello world");
    editor->setSelection(0, 6, 0, 11);
    QSignalSpy changes(editor, &TSynEditControl::contentChanged);
    editor->insertAtCaret("there\nnow");
    // The "\n" in the inserted text comes out as the document's CR LF.
    EXPECT_EQ(text(), "hello there\r\nnow");
    EXPECT_EQ((editor->caretPos()), (TCaretPos{4, 2}));
    EXPECT_EQ(changes.count(), 1);
    editor->undo();
    EXPECT_EQ(text(), "hello world");
    // The undo is reported too, so the count grows to 2.
    EXPECT_EQ(changes.count(), 2);
    EXPECT_FALSE(editor->isUndoAvailable());
}

TEST_F(SynEditControl, ReportsOneChangePerKeyAndForUndoAndRedo)
{
    QSignalSpy changes(editor, &TSynEditControl::contentChanged);
    QTest::keyClicks(editor, "ab");
    QTest::keyClick(editor, Qt::Key_Return);
    // "a", "b" and Return count as three changes, and Return inserts CR LF.
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(text(), "ab\r\n");
    editor->undo();
    editor->redo();
    // The undo and the redo add one change each, which takes the count from 3 to 5.
    EXPECT_EQ(changes.count(), 5);
}

TEST_F(SynEditControl, ChangesFromOtherRoutesAreReportedOnce)
{
    QSignalSpy changes(editor, &TSynEditControl::contentChanged);
    // These raw Scintilla inserts bypass the control's own editing methods.
    editor->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 0UL, "a\r\nb");
    editor->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 0UL, "c");
    // The report is deferred, so nothing arrives until the event loop runs.
    EXPECT_EQ(changes.count(), 0);
    QCoreApplication::processEvents();
    // Both inserts are folded into one report.
    EXPECT_EQ(changes.count(), 1);
}

struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* after; // text after the key on "ab" with the caret behind b
};

class SynEditKeys : public SynEditControl, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(SynEditKeys, RunOnlyTheKeptCommands)
{
    load("ab");
    editor->setCaretPos({3, 1});
    QTest::keyClick(editor, GetParam().key, GetParam().modifiers);
    EXPECT_EQ(text(), GetParam().after);
}

// Shift+Enter, Shift+Backspace and F1 leave the text alone. Plain Enter and plain Backspace still
// edit it.
const KeyCase kKeys[] = {
    {"ShiftEnterDoesNothing", Qt::Key_Return, Qt::ShiftModifier, "ab"},
    {"ShiftBackspaceDoesNothing", Qt::Key_Backspace, Qt::ShiftModifier, "ab"},
    {"F1DoesNothingInTheEditor", Qt::Key_F1, Qt::NoModifier, "ab"},
    {"EnterBreaksTheLine", Qt::Key_Return, Qt::NoModifier, "ab\r\n"},
    {"BackspaceDeletes", Qt::Key_Backspace, Qt::NoModifier, "a"},
};

INSTANTIATE_TEST_SUITE_P(All, SynEditKeys, ::testing::ValuesIn(kKeys),
                         [](const auto& info) { return std::string(info.param.name); });

struct ChordCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* typed; // the text the key event carries, as the window system sends it
    const char* after; // text after the key on "ab" with the caret behind b
};

class SynEditChords : public SynEditControl, public ::testing::WithParamInterface<ChordCase> {};

// The window system sends Alt+K with the text "k"; the chord must not type it.
TEST_P(SynEditChords, TypeOnlyWithoutAltCtrlOrMeta)
{
    load("ab");
    editor->setCaretPos({3, 1});
    // The event is built by hand so that it carries typed text alongside the modifiers, and the
    // control has to ignore that text on a chord.
    QKeyEvent press(QEvent::KeyPress, GetParam().key, GetParam().modifiers, QString::fromUtf8(GetParam().typed));
    QCoreApplication::sendEvent(editor, &press);
    EXPECT_EQ(text(), GetParam().after);
}

// Chords with Alt, Ctrl+Alt or Meta insert nothing, even for a non-Latin key. No modifier or Shift
// alone types the carried text.
const ChordCase kChords[] = {
    {"AltK", Qt::Key_K, Qt::AltModifier, "k", "ab"},
    {"AltJ", Qt::Key_J, Qt::AltModifier, "j", "ab"},
    {"Alt1", Qt::Key_1, Qt::AltModifier, "1", "ab"},
    {"AltShiftN", Qt::Key_N, Qt::AltModifier | Qt::ShiftModifier, "N", "ab"},
    {"AltCyrillicTe", static_cast<Qt::Key>(0x0422), Qt::AltModifier, "\u0442", "ab"},
    {"CtrlAltK", Qt::Key_K, Qt::AltModifier | Qt::ControlModifier, "k", "ab"},
    {"MetaK", Qt::Key_K, Qt::MetaModifier, "k", "ab"},
    {"PlainKTypes", Qt::Key_K, Qt::NoModifier, "k", "abk"},
    {"ShiftKTypes", Qt::Key_K, Qt::ShiftModifier, "K", "abK"},
    {"CyrillicTypes", static_cast<Qt::Key>(0x0422), Qt::NoModifier, "\u0442", "ab\u0442"},
    // A command on a chord still runs: Ctrl+Backspace deletes the word before the caret.
    {"CtrlBackspaceDeletesAWord", Qt::Key_Backspace, Qt::ControlModifier, "\b", ""},
};

INSTANTIATE_TEST_SUITE_P(All, SynEditChords, ::testing::ValuesIn(kChords),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SynEditControl, F1ReachesTheWindowsHelpAction)
{
    // The F1 shortcut sits on the host widget. The editor must let F1 pass so that the action
    // fires exactly once.
    QAction help(&host);
    help.setShortcut(Qt::Key_F1);
    host.addAction(&help);
    QSignalSpy triggered(&help, &QAction::triggered);
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_F1);
    EXPECT_EQ(triggered.count(), 1);
}

TEST_F(SynEditControl, SmartTabGoesToTheNextWordStartOfTheLineAbove)
{
    load("pln    hello world\r\n");
    editor->setCaretPos({1, 2});
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(editor->lineText(1), std::string(7, ' ')); // under "hello"
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(editor->lineText(1), std::string(13, ' ')); // under "world"
    QTest::keyClick(editor, Qt::Key_Tab);
    // No word starts after index 13, so the third Tab goes to the next multiple of the tab width
    // 8, which is 16. It fills the gap with spaces because indentation does not use tabs.
    EXPECT_EQ(editor->lineText(1), std::string(16, ' ')); // no word ahead: next tab stop, in blanks
}

TEST_F(SynEditControl, GutterGrowsWithTheLineCount)
{
    load("a");
    // A one-line text already gets a gutter as wide as a two-digit count needs, since the 99-line
    // text below measures the same.
    const long twoDigits = marginWidth();
    std::string many;
    for (int i = 0; i < 99; ++i)
        many += "x\r\n";
    // Cutting the final CR LF keeps the count at 99; with it there would be an empty 100th line.
    load(many.substr(0, many.size() - 2)); // 99 lines
    EXPECT_EQ(marginWidth(), twoDigits);
    editor->setCaretPos({2, 99});
    QTest::keyClick(editor, Qt::Key_Return); // line 100
    EXPECT_GT(marginWidth(), twoDigits);
}

TEST_F(SynEditControl, BookmarkJumpPutsTheCaretThereAndShowsTheLine)
{
    std::string lines;
    // Three hundred lines, each ending in CR LF.
    for (int i = 1; i <= 300; ++i)
        lines += "line " + std::to_string(i) + "\r\n";
    load(lines);
    // A selection is made first so the jump can be shown to clear it.
    editor->setSelection(0, 0, 0, 3);
    editor->setBookmark(3, 250, 2);
    editor->gotoBookmark(3);
    EXPECT_EQ((editor->caretPos()), (TCaretPos{2, 250}));
    EXPECT_FALSE(editor->hasSelectedText());
    const long first = editor->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
    const long onScreen = editor->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN);
    EXPECT_LE(first, 249);
    EXPECT_GT(first + onScreen, 249);
    // More than a quarter of a screen above the target means the line is placed toward the middle,
    // not at the top edge.
    EXPECT_GT(249 - first, onScreen / 4) << "a line out of view is centred";

    editor->clearBookmark(3);
    EXPECT_FALSE(editor->isBookmarkSet(3));
    editor->setCaretPos({1, 1});
    editor->gotoBookmark(3);
    // Jumping to a cleared bookmark leaves the caret where it was.
    EXPECT_EQ((editor->caretPos()), (TCaretPos{1, 1}));
}

TEST_F(SynEditControl, ModifiedStateCanBeSetAndSurvivesUndo)
{
    load("a");
    QSignalSpy status(editor, &TSynEditControl::statusChanged);
    editor->setModifiedState(true);
    EXPECT_TRUE(editor->modifiedState());
    ASSERT_GE(status.count(), 1);
    // The first argument of statusChanged is a bit set, and the last report has the scModified bit
    // set.
    EXPECT_TRUE(status.last().at(0).toUInt() & scModified);
    QTest::keyClick(editor, Qt::Key_X);
    editor->undo();
    // A forced modified state survives an edit and its undo.
    EXPECT_TRUE(editor->modifiedState());
    editor->setModifiedState(false);
    EXPECT_FALSE(editor->modifiedState());
    QTest::keyClick(editor, Qt::Key_X);
    EXPECT_TRUE(editor->modifiedState());
    editor->undo();
    // After the state is cleared, undoing the next edit returns to that point and reads as
    // unmodified again.
    EXPECT_FALSE(editor->modifiedState());
}

TEST_F(SynEditControl, SelectingReportsASelectionChange)
{
    load("hello");
    QSignalSpy status(editor, &TSynEditControl::statusChanged);
    editor->selectAll();
    bool sawSelection = false;
    // selectAll may emit several status reports; the check passes if any one of them carries
    // scSelection.
    for (const auto& args : status)
        sawSelection = sawSelection || (args.at(0).toUInt() & scSelection);
    EXPECT_TRUE(sawSelection);
}

TEST_F(SynEditControl, AllLinesEmptyLooksAtEveryLine)
{
    // Three empty lines.
    load("\r\n\r\n");
    EXPECT_TRUE(editor->allLinesEmpty());
    // A single blank makes the middle line count as not empty.
    load("\r\n \r\n");
    EXPECT_FALSE(editor->allLinesEmpty());
}


// Word wrap and large texts: above the limit a loaded text stays unwrapped
// until the user turns word wrap on; a later small text wraps again.
struct TWrapCase {
    const char* name;
    size_t bytes;
    bool wrapBefore;
    bool wrapAfter;
    bool offForSize;
};
// A text exactly at kWrapLimitBytes still wraps, while one byte more turns wrap off and flags it
// as off for size. If wrap was already off, nothing is turned off for size and the flag stays
// false.
const TWrapCase kWrapCases[] = {
    {"SmallText", 1000, true, true, false},
    {"AtTheLimit", TSynEditControl::kWrapLimitBytes, true, true, false},
    {"AboveTheLimit", TSynEditControl::kWrapLimitBytes + 1, true, false, true},
    {"AboveTheLimitWrapAlreadyOff", TSynEditControl::kWrapLimitBytes + 1, false, false, false},
};
class SynEditWrap : public SynEditControl, public ::testing::WithParamInterface<TWrapCase> {};

// Lines of 63 letters and CR LF, cut to the size.
std::string textOfSize(size_t bytes)
{
    // Each line is 65 bytes. For 1000 bytes the loop takes 15 lines, 975 bytes, because a 16th
    // would reach 1040, and then pads with 25 'y'.
    std::string line(63, 'x');
    line += "\r\n";
    std::string text;
    text.reserve(bytes);
    while (text.size() + line.size() <= bytes)
        text += line;
    text.append(bytes - text.size(), 'y');
    return text;
}

TEST_P(SynEditWrap, LargeTextOpensWithoutWrap)
{
    const TWrapCase& c = GetParam();
    editor->setWordWrap(c.wrapBefore);
    QSignalSpy status(editor, &TSynEditControl::statusChanged);
    load(textOfSize(c.bytes));
    // The loaded text is exactly the requested size, so the case tests the boundary it names.
    EXPECT_EQ(editor->textView().size(), c.bytes);
    EXPECT_EQ(editor->wordWrap(), c.wrapAfter);
    EXPECT_EQ(editor->wrapOffForSize(), c.offForSize);
    EXPECT_FALSE(status.isEmpty());
    EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_CANUNDO), 0) << "the load is no undo step";
}
INSTANTIATE_TEST_SUITE_P(All, SynEditWrap, ::testing::ValuesIn(kWrapCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A text of a few hundred kilobytes that is one long line opens without word
// wrap too (each key on a wrapped long line costs more than a frame or two);
// a line at the limit keeps it.
TEST_F(SynEditControl, ALongLineOpensWithoutWrap)
{
    editor->setWordWrap(true);
    // "pln " plus limit minus 4 letters makes the middle line exactly kWrapLineLimitBytes long,
    // leaving out its break. That length still wraps.
    load("pln short\r\npln " + std::string(TSynEditControl::kWrapLineLimitBytes - 4, 'a') + "\r\nend\r\n");
    EXPECT_TRUE(editor->wordWrap()) << "a line of the limit's length";
    EXPECT_FALSE(editor->wrapOffForSize());

    // Here the line is 4 bytes over the limit, so wrap is turned off, and wrapOffForLongLine names
    // the cause.
    load("pln short\r\npln " + std::string(TSynEditControl::kWrapLineLimitBytes, 'a') + "\r\nend\r\n");
    EXPECT_FALSE(editor->wordWrap());
    EXPECT_TRUE(editor->wrapOffForSize());
    EXPECT_TRUE(editor->wrapOffForLongLine());

    editor->setWordWrap(true); // the Word Wrap command
    EXPECT_TRUE(editor->wordWrap());
    // Turning wrap on by command clears the long-line flag.
    EXPECT_FALSE(editor->wrapOffForLongLine());

    load(textOfSize(TSynEditControl::kWrapLimitBytes + 1));
    EXPECT_TRUE(editor->wrapOffForSize());
    // A large text made of short lines is off for size but not for a long line.
    EXPECT_FALSE(editor->wrapOffForLongLine()) << "large, with short lines";
    load("small\r\n");
    // The wrap the user turned on comes back with the small text.
    EXPECT_TRUE(editor->wordWrap());
}

TEST_F(SynEditControl, WordWrapCommandEndsTheLargeTextMode)
{
    load(textOfSize(TSynEditControl::kWrapLimitBytes + 100));
    ASSERT_TRUE(editor->wrapOffForSize());
    QSignalSpy status(editor, &TSynEditControl::statusChanged);
    editor->setWordWrap(true);
    EXPECT_TRUE(editor->wordWrap());
    EXPECT_FALSE(editor->wrapOffForSize());
    ASSERT_FALSE(status.isEmpty()) << "the state panel learns of it";
    // After the mode ends, the last report carries every scAll bit, which tells listeners to
    // refresh everything.
    EXPECT_EQ(status.last().at(0).toUInt() & scAll, unsigned(scAll));

    // Off again by the user: no longer "for the size".
    editor->setWordWrap(false);
    EXPECT_FALSE(editor->wordWrap());
    // Once the user turns wrap off, the size flag stays false.
    EXPECT_FALSE(editor->wrapOffForSize());

    // The user's wrap comes back with a small text after a large one.
    editor->setWordWrap(true);
    load(textOfSize(TSynEditControl::kWrapLimitBytes + 100));
    EXPECT_FALSE(editor->wordWrap());
    load("small\r\n");
    EXPECT_TRUE(editor->wordWrap());
    EXPECT_FALSE(editor->wrapOffForSize());
}

// The measured pieces of a line are kept in a cache sized for the longest
// line of the loaded text, so that a key on a long line measures only the
// pieces it changed; a later short text gets the usual size back.
TEST_F(SynEditControl, PositionCacheFitsTheLongestLine)
{
    const auto cacheSize = [this] { return editor->SendScintilla(QsciScintillaBase::SCI_GETPOSITIONCACHE); };
    load("pln short\r\nend\r\n");
    const long usual = cacheSize();
    // An ordinary text gets a cache of at least 20000 entries.
    EXPECT_GE(usual, 20000);
    load("pln short\r\npln " + std::string(800 * 1024, 'a') + "\r\nend\r\n");
    // One line of 800 KiB plus 4 bytes needs at least 800 * 1024 / 5 = 163840 entries.
    EXPECT_GE(cacheSize(), 800 * 1024 / 5) << "a piece is about five bytes";
    load(std::string(4 * 1024 * 1024, 'b'));
    // A single 4 MiB line would call for far more, but the cache stops at 300000.
    EXPECT_LE(cacheSize(), 300000) << "bounded for a text that is one huge line";
    load("pln short again\r\n");
    // A short text restores exactly the size measured first.
    EXPECT_EQ(cacheSize(), usual);
}

// The editor library's accessible text counts characters from the start of
// the text on every caret move; a large text gets a plain editable field
// instead, and a later small text the full text interface again.
TEST_F(SynEditControl, LargeTextOffersAPlainAccessibleField)
{
    // The lambda records a failure when there is no interface but still returns null, so callers
    // can compare against it.
    const auto textInterfaceNow = [this] {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(editor);
        EXPECT_NE(iface, nullptr);
        return iface ? iface->textInterface() : nullptr;
    };
    load("small\r\n");
    EXPECT_FALSE(editor->largeText());
    ASSERT_NE(textInterfaceNow(), nullptr);

    load(textOfSize(TSynEditControl::kWrapLimitBytes + 1));
    EXPECT_TRUE(editor->largeText());
    // A large text has no text interface.
    EXPECT_EQ(textInterfaceNow(), nullptr);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(editor);
    ASSERT_NE(iface, nullptr);
    // What stands in for it is an editable-text element whose object is still the editor.
    EXPECT_EQ(iface->role(), QAccessible::EditableText);
    EXPECT_EQ(iface->object(), editor);
    // Typing still reaches the text.
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Z);
    // The 'z' lands at the front, where the caret sits after a load.
    EXPECT_EQ(text().front(), 'z');

    load("small again\r\n");
    EXPECT_FALSE(editor->largeText());
    // The next small text gets the full text interface back.
    EXPECT_NE(textInterfaceNow(), nullptr);
}

} // namespace
