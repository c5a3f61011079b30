// The line edits of the editor, driven by their keys: the text after the key,
// the selection it leaves, and one undo bringing the text back.
#include "documents/uLineEdits.h"
#include "documents/uSynEditControl.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <string>

namespace {

// anchor and caret are byte offsets into the loaded text, and selected is read back in bytes too.
struct LineEditCase {
    const char* name;
    std::string text;
    size_t anchor; // selection in bytes
    size_t caret;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::string expected;
    std::string selected; // the text selected afterwards ("" when nothing)
};

class LineEdits : public ::testing::TestWithParam<LineEditCase> {
protected:
    // Line edits are installed on the editor, which then sits shown and focused in the active
    // window while the keys are sent.
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&host);
        editor = new TSynEditControl(&host);
        InstallLineEdits(editor);
        layout->addWidget(editor);
        host.resize(640, 400);
        host.show();
        QApplication::setActiveWindow(&host);
        editor->setFocus();
    }

    std::string selection() const
    {
        // The selection is the byte range from selectionBytes, cut out of the editor's text.
        const auto [from, to] = editor->selectionBytes();
        return std::string(editor->textView().substr(from, to - from));
    }

    QWidget host;
    TSynEditControl* editor = nullptr;
};

TEST_P(LineEdits, KeyEditsAndOneUndoRestores)
{
    const LineEditCase& c = GetParam();
    // A freshly loaded text has no undo history, so none may remain after one undo. Each key must
    // therefore be a single undo step.
    editor->loadText(c.text, TLineBreak::CrLf);
    editor->selectBytes(c.anchor, c.caret);
    QTest::keyClick(editor, c.key, c.modifiers);
    EXPECT_EQ(editor->wholeText(), c.expected);
    EXPECT_EQ(selection(), c.selected);
    EXPECT_TRUE(editor->modifiedState());
    editor->undo();
    EXPECT_EQ(editor->wholeText(), c.text);
    EXPECT_FALSE(editor->isUndoAvailable());
}

const std::string kThree = "one\r\ntwo\r\nthree\r\n";

// In kThree bytes 5 to 7 hold two, so caret 7 sits on the second line. Commenting adds ';' at the
// start of each line and skips empty lines inside a range, but not an empty caret line. When any
// line is uncommented every line gets one more ';'; when all are commented one ';' comes off each.
// Tab indents the touched lines by eight spaces, and Backtab removes up to eight, so the
// four-space line loses four.
INSTANTIATE_TEST_SUITE_P(
    Keys, LineEdits,
    ::testing::Values(
        LineEditCase{"CommentCaretLine", kThree, 7, 7, Qt::Key_Slash, Qt::ControlModifier,
                     "one\r\n;two\r\nthree\r\n", ""},
        LineEditCase{"CommentSelectedLines", "a\r\n\r\nb\r\nc\r\n", 0, 6, Qt::Key_Slash, Qt::ControlModifier,
                     ";a\r\n\r\n;b\r\nc\r\n", ";a\r\n\r\n;b"},
        LineEditCase{"MixedLinesAreCommented", ";a\r\nb\r\n", 0, 6, Qt::Key_Slash, Qt::ControlModifier,
                     ";;a\r\n;b\r\n", ";;a\r\n;b"},
        LineEditCase{"UncommentSelectedLines", ";a\r\n;;b\r\nc", 1, 8, Qt::Key_Slash, Qt::ControlModifier,
                     "a\r\n;b\r\nc", "a\r\n;b"},
        LineEditCase{"CommentEmptyLine", "a\r\n\r\nb", 3, 3, Qt::Key_Slash, Qt::ControlModifier,
                     "a\r\n;\r\nb", ""},
        LineEditCase{"DuplicateLine", kThree, 6, 6, Qt::Key_D, Qt::ControlModifier,
                     "one\r\ntwo\r\ntwo\r\nthree\r\n", ""},
        LineEditCase{"DuplicateSelection", kThree, 5, 7, Qt::Key_D, Qt::ControlModifier,
                     "one\r\ntwtwo\r\nthree\r\n", "tw"},
        // A move leaves the moved lines selected.
        LineEditCase{"MoveLineUp", kThree, 6, 6, Qt::Key_Up, Qt::AltModifier, "two\r\none\r\nthree\r\n", "two\r\n"},
        LineEditCase{"MoveLinesDown", kThree, 0, 7, Qt::Key_Down, Qt::AltModifier,
                     "three\r\none\r\ntwo\r\n", "one\r\ntwo\r\n"},
        LineEditCase{"IndentBlock", kThree, 0, 7, Qt::Key_Tab, Qt::NoModifier,
                     "        one\r\n        two\r\nthree\r\n", "        one\r\n        two\r\n"},
        LineEditCase{"UnindentBlock", "        one\r\n    two\r\nthree", 0, 20, Qt::Key_Backtab, Qt::ShiftModifier,
                     "one\r\ntwo\r\nthree", "one\r\ntwo\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Moving past the first or last line changes nothing and leaves no undo step.
TEST_F(LineEdits, MovingTheFirstLineUpOrTheLastDownChangesNothing)
{
    editor->loadText(kThree, TLineBreak::CrLf);
    editor->selectBytes(1, 1);
    QTest::keyClick(editor, Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(editor->wholeText(), kThree);
    editor->loadText("a\r\nb", TLineBreak::CrLf);
    editor->selectBytes(3, 3);
    QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(editor->wholeText(), "a\r\nb");
    EXPECT_FALSE(editor->isUndoAvailable());
}

TEST_F(LineEdits, CommentKeepsTheCaretInItsText)
{
    editor->loadText(kThree, TLineBreak::CrLf);
    editor->selectBytes(7, 7); // "tw|o"
    QTest::keyClick(editor, Qt::Key_Slash, Qt::ControlModifier);
    // The ';' goes in before the caret, pushing it from byte 7 to 8. Removing it brings the caret
    // back to 7.
    EXPECT_EQ(editor->caretByte(), 8u);
    QTest::keyClick(editor, Qt::Key_Slash, Qt::ControlModifier);
    EXPECT_EQ(editor->wholeText(), kThree);
    EXPECT_EQ(editor->caretByte(), 7u);
}

TEST_F(LineEdits, AReadOnlyEditorIsLeftAlone)
{
    editor->loadText(kThree, TLineBreak::CrLf);
    editor->setReadOnly(true);
    // The comment, duplicate and move keys are all ignored while the editor is read-only.
    for (auto [key, mods] : {std::pair{Qt::Key_Slash, Qt::ControlModifier}, std::pair{Qt::Key_D, Qt::ControlModifier},
                             std::pair{Qt::Key_Down, Qt::AltModifier}})
        QTest::keyClick(editor, key, mods);
    EXPECT_EQ(editor->wholeText(), kThree);
}

} // namespace
