// An editor's lines for the quest: the stretch of lines its edits touched,
// applied to the lines read before, must give the lines the editor holds now,
// without a whole reading for the edits a user makes (keys, Enter, paste,
// delete, undo), though the editor reports an insert without its bytes.
#include "documents/uDocumentQuest.h"
#include "documents/uSynEditControl.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<std::string> linesOf(const TEditorQuestLines& lines)
{
    std::vector<std::string> out;
    for (int i = 0; i < lines.LineCount(); ++i)
        out.emplace_back(lines.Line(i));
    return out;
}

void key(TSynEditControl& editor, Qt::Key k, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(&editor, &press);
}

struct TEditCase {
    const char* name;
    std::function<void(TSynEditControl&)> edit;
};

TEST(EditorQuestLines, TheEditedStretchTurnsTheLinesBeforeIntoTheLinesNow)
{
    const TEditCase cases[] = {
        {"a letter typed", [](TSynEditControl& e) { e.setCursorPosition(2, 3); key(e, Qt::Key_X, "x"); }},
        {"Enter", [](TSynEditControl& e) { e.setCursorPosition(1, 2); key(e, Qt::Key_Return, "\r"); }},
        {"keys on two lines",
         [](TSynEditControl& e) {
             e.setCursorPosition(4, 0);
             key(e, Qt::Key_Y, "y");
             e.setCursorPosition(0, 1);
             key(e, Qt::Key_Return, "\r");
             key(e, Qt::Key_Z, "z");
         }},
        {"a paste of three lines", [](TSynEditControl& e) { e.setCursorPosition(3, 1); e.insertAtCaret("p1\np2\np3"); }},
        {"Backspace at a line's start", [](TSynEditControl& e) { e.setCursorPosition(3, 0); key(e, Qt::Key_Backspace); }},
        {"a selection over lines deleted",
         [](TSynEditControl& e) {
             e.setSelection(1, 2, 4, 1);
             e.deleteSelection();
         }},
        {"a typed line undone",
         [](TSynEditControl& e) {
             e.setCursorPosition(2, 0);
             e.insertAtCaret("gone\n");
             e.undo();
         }},
        // The text's bytes: ":start" CR LF "pln Hello" CR LF "btn hall, Go" LF ...
        {"a CR put before a lone LF (no new line)",
         [](TSynEditControl& e) { e.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 31UL, "\r"); }},
        {"a CR put between a CR and its LF (a new line)",
         [](TSynEditControl& e) { e.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 7UL, "\r"); }},
    };
    for (const TEditCase& c : cases) {
        TSynEditControl editor;
        editor.loadText(":start\r\npln Hello\r\nbtn hall, Go\nend\r\n:hall\r\npln Here\r\nend\r\n", TLineBreak::CrLf);
        auto* lines = new TEditorQuestLines(&editor);
        std::vector<std::string> before = linesOf(*lines);
        c.edit(editor);
        int first = 0, removed = 0, added = 0;
        bool whole = true;
        ASSERT_TRUE(lines->TakeEdits(first, removed, added, whole)) << c.name;
        EXPECT_FALSE(whole) << c.name;
        const std::vector<std::string> now = linesOf(*lines);
        ASSERT_GE(first, 0) << c.name;
        ASSERT_LE(first + removed, static_cast<int>(before.size())) << c.name;
        ASSERT_LE(first + added, static_cast<int>(now.size())) << c.name;
        before.erase(before.begin() + first, before.begin() + first + removed);
        before.insert(before.begin() + first, now.begin() + first, now.begin() + first + added);
        EXPECT_EQ(before, now) << c.name;
        EXPECT_FALSE(lines->TakeEdits(first, removed, added, whole)) << c.name << ": taken once";
    }
}

} // namespace
