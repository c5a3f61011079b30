// The outline of an editor's text followed through edits of every kind: after
// each one the outline is the one a scan of the whole text gives, and a
// change of a few lines reads those lines only.
#include "documents/uOutlineTracker.h"
#include "documents/uSynEditControl.h"
#include "EditorEditSupport.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>

void PrintTo(const TOutline& o, std::ostream* os)
{
    *os << o.Locations.size() << " locations, " << o.Inventory.size() << " items";
}

namespace {

using Sci = QsciScintillaBase;

constexpr int kLines = 6000;

// Every 50th line a location, every 30th an item (one of 40 names).
std::string questText()
{
    std::string text;
    for (int n = 0; n < kLines; ++n) {
        if (n % 50 == 0)
            text += ":loc" + std::to_string(n);
        else if (n % 30 == 0)
            text += "inv+ item" + std::to_string(n % 40);
        else
            text += "pln line " + std::to_string(n);
        text += "\r\n";
    }
    return text;
}

// The lines of the locations, found without the scanner.
std::vector<int> locationLines(std::string_view text)
{
    std::vector<int> found;
    int line = 0;
    bool start = true;
    for (size_t i = 0; i < text.size(); ++i) {
        if (start && text[i] == ':')
            found.push_back(line);
        start = false;
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
            ++line;
            start = true;
        }
    }
    return found;
}

class OutlineTracker : public ::testing::Test {
protected:
    void SetUp() override
    {
        editor.resize(600, 300);
        editor.show();
        editor.loadText(questText(), TLineBreak::CrLf);
        tracker = new TOutlineTracker(&editor);
        tracker->Update();
    }

    void expectWholeScan()
    {
        const std::string text = editor.wholeText();
        EXPECT_EQ(tracker->Outline(), ScanOutline(text));
        EXPECT_EQ(tracker->LocationLines(), locationLines(text));
    }

    TSynEditControl editor;
    TOutlineTracker* tracker = nullptr;
};

class OutlineTrackerEdit : public OutlineTracker, public ::testing::WithParamInterface<TEditorEdit> {};

TEST_P(OutlineTrackerEdit, GivesWhatAWholeScanGives)
{
    GetParam().edit(editor);
    tracker->Update();
    expectWholeScan();
}

TEST_P(OutlineTrackerEdit, TwoEditsApartBeforeOneUpdate)
{
    insertAt(editor, 100, 0, ":first\r\n");
    GetParam().edit(editor);
    tracker->Update();
    expectWholeScan();
}

INSTANTIATE_TEST_SUITE_P(
    Edits, OutlineTrackerEdit,
    ::testing::Values(
        TEditorEdit{"TypedLocation",
                    [](TSynEditControl& e) {
                        e.setCaretPos({1, 3001});
                        QTest::keyClicks(&e, ":typed");
                        QTest::keyClick(&e, Qt::Key_Return);
                    }},
        TEditorEdit{"LocationRenamed", [](TSynEditControl& e) { insertAt(e, 3000, 4, "_x"); }},
        TEditorEdit{"LocationRemoved", [](TSynEditControl& e) { deleteAt(e, 3000, 0, 1); }},
        TEditorEdit{"LinesDeleted", [](TSynEditControl& e) { deleteAt(e, 2990, 3, 4000); }},
        TEditorEdit{"LinesJoined", [](TSynEditControl& e) { deleteAt(e, 2999, 13, 2); }},
        TEditorEdit{"BlockPasted",
                    [](TSynEditControl& e) {
                        e.setCaretPos({1, 4500});
                        e.insertAtCaret(questText().substr(0, 3000));
                    }},
        TEditorEdit{"ItemAddedAtTheTop", [](TSynEditControl& e) { insertAt(e, 0, 0, "inv+ New\r\n"); }},
        TEditorEdit{"FirstSpellingOfAnItemRemoved", [](TSynEditControl& e) { deleteAt(e, 30, 0, 4); }},
        TEditorEdit{"BreakBetweenCrAndLf",
                    [](TSynEditControl& e) {
                        const long end = e.SendScintilla(Sci::SCI_GETLINEENDPOSITION, 4999UL);
                        e.SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(end + 1), ":mid\r");
                    }},
        TEditorEdit{"AtTheEnd", [](TSynEditControl& e) { e.appendLine(":last"); }},
        TEditorEdit{"UndoneAndRedone",
                    [](TSynEditControl& e) {
                        e.setCaretPos({1, 2000});
                        e.insertAtCaret(":a\r\n:b\r\n");
                        e.setCaretPos({1, 10});
                        e.insertAtCaret("inv+ zz\r\n");
                        e.undo();
                        e.undo();
                        e.redo();
                    }},
        TEditorEdit{"Reloaded", [](TSynEditControl& e) { e.loadText(":one\ninv+ x\n:two", TLineBreak::Lf); }},
        TEditorEdit{"Emptied", [](TSynEditControl& e) { e.clearLines(); }}),
    [](const ::testing::TestParamInfo<TEditorEdit>& info) { return std::string(info.param.name); });

TEST_F(OutlineTracker, AnEditOfAFewLinesReadsOnlyThem)
{
    insertAt(editor, 3000, 0, "pln ");
    const TOutlineChange change = tracker->Update();
    // The buffer's gap stays on the edited line: the whole text was not read
    // in one piece (which moves the gap to the end).
    const long gap = editor.SendScintilla(Sci::SCI_GETGAPPOSITION);
    EXPECT_GE(gap, positionAt(editor, 3000, 0));
    EXPECT_LE(gap, editor.SendScintilla(Sci::SCI_GETLINEENDPOSITION, 3000UL));
    EXPECT_EQ(change.LocationRow, 60u);
    EXPECT_EQ(change.RemovedLocations, 1u);
    EXPECT_EQ(change.AddedLocations, 0u);
    EXPECT_FALSE(change.InventoryChanged);
    expectWholeScan();
}

// A replace run makes its edits without notices and reports them as one
// change at its end, after putting the text back as it was.
TEST_F(OutlineTracker, EditsWithoutNoticesAreScannedWhole)
{
    const long mask = editor.SendScintilla(Sci::SCI_GETMODEVENTMASK);
    editor.SendScintilla(Sci::SCI_SETMODEVENTMASK, 0UL);
    insertAt(editor, 10, 0, ":quiet\r\n");
    tracker->Update();
    expectWholeScan();
    deleteAt(editor, 10, 0, 8); // the text as it was
    editor.SendScintilla(Sci::SCI_SETMODEVENTMASK, static_cast<unsigned long>(mask));
    insertAt(editor, 10, 0, ":loud\r\n:louder\r\n");
    tracker->Update();
    expectWholeScan();
    insertAt(editor, 5000, 0, ":later\r\n");
    tracker->Update();
    expectWholeScan();
}

} // namespace
