// An editor's lines handed to the quest workspace: every kind of edit made in
// a real editor reaches the index as the lines it changed (the editor's
// reports of an insert come without its bytes), and the index then equals a
// full read of the editor's text.
#include "documents/uDocumentQuest.h"
#include "documents/uSynEditControl.h"
#include "EditorEditSupport.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using Sci = QsciScintillaBase;

// 6000 lines give locations loc0 to loc119. The goto in the last block targets loc120, which no
// line defines.
constexpr int kLines = 6000;

// A location every 50 lines, each with a goto to the next one.
std::string questText()
{
    std::string text;
    for (int n = 0; n < kLines; ++n) {
        if (n % 50 == 0)
            text += ":loc" + std::to_string(n / 50);
        else if (n % 50 == 1)
            text += "goto loc" + std::to_string(n / 50 + 1);
        else
            text += "pln line " + std::to_string(n);
        // CR LF breaks match the TLineBreak::CrLf passed to loadText.
        text += "\r\n";
    }
    return text;
}

class EditorQuestLines : public ::testing::TestWithParam<TEditorEdit> {
protected:
    void SetUp() override
    {
        editor.resize(600, 300);
        editor.show();
        editor.loadText(questText(), TLineBreak::CrLf);
        lines = new TEditorQuestLines(&editor);
        space.SetFiles({{"/q/main.qst", lines}});
        (void)space.Index().Diagnostics(); // the lists are read: edits update them
        int first = 0, removed = 0, added = 0;
        bool whole = false;
        // Drains what loading reported, so the test's TakeEdits sees only its own edit.
        lines->TakeEdits(first, removed, added, whole); // the load
        // Line count before the edit; the count after must differ by exactly added minus removed.
        before = lines->LineCount();
    }

    TSynEditControl editor;
    TEditorQuestLines* lines = nullptr;
    TQuestWorkspace space;
    int before = 0;
};

TEST_P(EditorQuestLines, EditsReachTheIndexAsTheLinesTheyChanged)
{
    GetParam().edit(editor);
    int first = 0, removed = 0, added = 0;
    // Starts true, so the check below proves TakeEdits cleared it.
    bool whole = true;
    ASSERT_TRUE(lines->TakeEdits(first, removed, added, whole));
    EXPECT_FALSE(whole) << "the edit was not told as lines: the text would be read whole";
    EXPECT_EQ(lines->LineCount() - before, added - removed);
    // Only the reported stretch is passed to the workspace. The index is then compared with one
    // built from scratch, so a stretch that is too small leaves stale heads, locations, references
    // or diagnostics.
    space.LinesChanged(lines, first, removed, added);

    // A full read of the editor's lines as they are now.
    std::vector<std::string> now;
    for (int i = 0; i < lines->LineCount(); ++i)
        now.emplace_back(lines->Line(i));
    // A separate index fed the editor's current lines in one read serves as the expected result.
    TQuestIndex full;
    full.SetLines(full.AddFile("/q/main.qst"), now);
    const TQuestIndex& index = space.Index();
    EXPECT_EQ(index.Heads(), full.Heads());
    EXPECT_EQ(index.Locations(), full.Locations());
    EXPECT_EQ(index.References(), full.References());
    EXPECT_EQ(index.Diagnostics(), full.Diagnostics());
}

INSTANTIATE_TEST_SUITE_P(
    Edits, EditorQuestLines,
    ::testing::Values(
        TEditorEdit{"LetterTypedInAName",
                    [](TSynEditControl& e) {
                        // Column comes first and both are 1-based: the 2001st line is ":loc40",
                        // and "x" goes in before its fifth character, into the location's name.
                        e.setCaretPos({5, 2001});
                        QTest::keyClicks(&e, "x");
                    }},
        TEditorEdit{"LocationTypedWithEnter",
                    [](TSynEditControl& e) {
                        // The start of ":loc60"; the typing and Enter turn that one line into two.
                        e.setCaretPos({1, 3001});
                        QTest::keyClicks(&e, ":typed");
                        QTest::keyClick(&e, Qt::Key_Return);
                        QTest::keyClicks(&e, "goto loc3");
                    }},
        TEditorEdit{"TypedAtTheEnd",
                    [](TSynEditControl& e) {
                        // Ctrl+End reaches the empty line after the final CR LF.
                        QTest::keyClick(&e, Qt::Key_End, Qt::ControlModifier);
                        QTest::keyClicks(&e, ":last");
                        QTest::keyClick(&e, Qt::Key_Return);
                        QTest::keyClicks(&e, "goto nowhere");
                    }},
        TEditorEdit{"LinesDeleted", [](TSynEditControl& e) { deleteAt(e, 2990, 3, 4000); }},
        TEditorEdit{"LinesJoined", [](TSynEditControl& e) { deleteAt(e, 2999, 13, 2); }},
        TEditorEdit{"BlockPasted",
                    [](TSynEditControl& e) {
                        e.setCaretPos({1, 4500});
                        e.insertAtCaret(questText().substr(0, 3000));
                    }},
        TEditorEdit{"BreakBetweenCrAndLf",
                    [](TSynEditControl& e) {
                        const long end = e.SendScintilla(Sci::SCI_GETLINEENDPOSITION, 4999UL);
                        e.SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(end + 1), ":mid\r");
                    }},
        TEditorEdit{"TwoEditsApart",
                    [](TSynEditControl& e) {
                        insertAt(e, 100, 0, ":first\r\n");
                        deleteAt(e, 5000, 0, 1);
                    }},
        TEditorEdit{"UndoneAndRedone", [](TSynEditControl& e) {
                        // After two undos and a redo, the stretch must describe the net change to
                        // the text, not each step.
                        e.setCaretPos({1, 2000});
                        e.insertAtCaret(":a\r\n:b\r\n");
                        e.setCaretPos({1, 10});
                        e.insertAtCaret("goto a\r\n");
                        e.undo();
                        e.undo();
                        e.redo();
                    }}),
    [](const ::testing::TestParamInfo<TEditorEdit>& info) { return std::string(info.param.name); });

} // namespace
