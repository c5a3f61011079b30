// Many replacements in an editor as one undo step: the text they give, the
// edits left out, and a text of megabytes made in a few pieces.
#include "documents/uEditorReplace.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Sci = QsciScintillaBase;

// Fixture around a UTF-8 QsciScintilla. setText loads text through SCI_SETTEXT and then empties
// the undo buffer, so the only undo step a test can find is one made by the replacement.
class EditorReplace : public ::testing::Test {
protected:
    void SetUp() override
    {
        editor = std::make_unique<QsciScintilla>();
        // In UTF-8 mode positions are byte offsets into UTF-8 text, and the case offsets count in
        // bytes: in CyrillicBytes, 6 covers three two-byte letters and 7 skips them plus the
        // space.
        editor->setUtf8(true);
    }

    void setText(const std::string& text)
    {
        editor->SendScintilla(Sci::SCI_SETTEXT, static_cast<unsigned long>(0), text.c_str());
        // Without this, loading the text would itself be undoable, and the final isUndoAvailable
        // checks would fail.
        editor->SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
    }
    std::string text() const { return editor->text().toStdString(); }

    std::unique_ptr<QsciScintilla> editor;
};

// One row: the starting text, edits read as {start byte, byte count, new text}, and the text
// expected after them. For example, {8, 5, "3"} on "one two three" swaps "three" for "3".
struct ReplaceCase {
    const char* name;
    const char* text;
    std::vector<TTextEdit> edits;
    const char* expected;
};

class EditorReplaceCases : public EditorReplace, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(EditorReplaceCases, MakesTheEditsAsOneUndoStep)
{
    const ReplaceCase& c = GetParam();
    setText(c.text);
    ReplaceInEditor(*editor, c.edits);
    EXPECT_EQ(text(), c.expected);
    // A case that changes nothing skips the undo, so the check below then shows that
    // ReplaceInEditor left no empty undo step behind.
    if (std::string(c.text) != c.expected) {
        editor->undo();
        EXPECT_EQ(text(), c.text) << "one undo takes every edit back";
    }
    EXPECT_FALSE(editor->isUndoAvailable());
}

// Traces. In "abcdef", {0,3,"X"} takes "abc"; {2,2} starts inside that span, so it is dropped;
// {4,1,"Z"} takes "e", giving "XdZf". In "abc", {2,5} runs past the 3 bytes and {9,0} starts past
// them, so only {1,1,""} applies, giving "ac".
const ReplaceCase kReplaceCases[] = {
    {"InTheTextsOrderWhateverTheListsOrder", "one two three", {{8, 5, "3"}, {0, 3, "1"}}, "1 two 3"},
    {"InsertionsDeletionsAndLineBreaks", "a\r\nb\r\n", {{0, 0, ">"}, {1, 2, "\n"}, {4, 1, ""}}, ">a\nb\n"},
    {"AnEditOverlappingTheOneBeforeIsLeftOut", "abcdef", {{0, 3, "X"}, {2, 2, "Y"}, {4, 1, "Z"}}, "XdZf"},
    {"AnEditOutsideTheTextIsLeftOut", "abc", {{2, 5, "Z"}, {1, 1, ""}, {9, 0, "!"}}, "ac"},
    {"AtTheVeryEnd", "abc", {{3, 0, "d"}}, "abcd"},
    {"TouchingEdits", "aaaa", {{0, 2, "bb"}, {2, 2, "cc"}}, "bbcc"},
    {"NoEdits", "same", {}, "same"},
    {"CyrillicBytes", "жук жук", {{0, 6, "ёж"}, {7, 6, "кот"}}, "ёж кот"},
};

// Each row's name field becomes the instantiated test's name.
INSTANTIATE_TEST_SUITE_P(Cases, EditorReplaceCases, ::testing::ValuesIn(kReplaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// 400,000 edits over megabytes: the text they give, a few reports to the
// editor's listeners (pieces of about a mebibyte, not one per edit), and one
// undo step.
TEST_F(EditorReplace, MegabytesOfEditsGoInAsAFewPieces)
{
    std::string original;
    std::vector<TTextEdit> edits;
    for (int i = 0; i < 200000; ++i) {
        const std::string n = std::to_string(i);
        // Line i is "cat i cat\n". The first edit turns its leading "cat" into "lion". The second
        // deletes the trailing "cat", which sits at line start + 4 ("cat ") + the digit count + 1
        // (the space). For i = 12 that is offset 7, which leaves "lion 12 \n".
        edits.push_back({original.size(), 3, "lion"});
        edits.push_back({original.size() + 4 + n.size() + 1, 3, ""});
        original += "cat " + n + " cat\n";
    }
    // More than 2 MiB of text forces the run into several pieces.
    ASSERT_GT(original.size(), 2u * 1024u * 1024u);
    setText(original);
    int inserts = 0;
    // Counts SCN_MODIFIED reports that insert text; the test expects one per piece rather than one
    // per edit.
    QObject::connect(editor.get(), &QsciScintillaBase::SCN_MODIFIED,
                     [&inserts](int position, int type, const char*, int, int, int, int, int, int, int) {
                         (void)position;
                         if (type & Sci::SC_MOD_INSERTTEXT)
                             ++inserts;
                     });
    TEditorReplacement replacement(*editor, edits);
    // The first edit starts at 0, and the last ends just before the final newline, so the span is
    // one byte short of the text's size.
    EXPECT_EQ(replacement.Total(), static_cast<long>(original.size()) - 1);
    // Bracketing every Step in one undo action is what makes all the pieces a single undo step.
    editor->SendScintilla(Sci::SCI_BEGINUNDOACTION);
    int steps = 0;
    long done = 0;
    // Step returns true on the piece that finishes the run, so the number of pieces is steps + 1,
    // and here it must be 2 to 4.
    while (!replacement.Step()) {
        ++steps;
        EXPECT_GT(replacement.Done(), done) << "each piece moves on";
        done = replacement.Done();
    }
    editor->SendScintilla(Sci::SCI_ENDUNDOACTION);
    EXPECT_EQ(replacement.Done(), replacement.Total());
    EXPECT_GE(steps + 1, 2);
    EXPECT_LE(steps + 1, 4);
    EXPECT_EQ(inserts, steps + 1);
    std::string expected;
    for (int i = 0; i < 200000; ++i)
        expected += "lion " + std::to_string(i) + " \n";
    // Comparing with == inside EXPECT_TRUE keeps a failure from printing megabytes of text.
    EXPECT_TRUE(text() == expected) << "the text differs from the expected one";
    editor->undo();
    EXPECT_TRUE(text() == original) << "one undo takes every piece back";
    EXPECT_FALSE(editor->isUndoAvailable());
}

} // namespace
