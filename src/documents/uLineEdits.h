// The line edits of a document's editor, each one undo step:
//   Ctrl+/          toggles a ";" comment at the start of each line of the
//                   selection, or of the caret's line;
//   Ctrl+D          duplicates the selection, or the caret's line;
//   Alt+Up/Alt+Down move the selected lines (or the caret's line);
//   Tab/Shift+Tab   indent and unindent a block of selected lines (the
//                   editor's own block indent).
// And Escape clears the highlighted matches of the current search text.
#pragma once

class TSynEditControl;

// Binds the keys above to the editor.
void InstallLineEdits(TSynEditControl* editor);

// The lines the edits work on: the selection's lines (a selection that ends
// at the start of a line leaves that line out), or the caret's line.
struct TLineRange {
    int first = 0;
    int last = 0;
};
TLineRange SelectedLineRange(const TSynEditControl& editor);

// Comments the lines when any of them that is not empty lacks the mark (or all
// are empty), else takes one ";" off the start of each line.
void ToggleLineComment(TSynEditControl& editor);
void DuplicateSelectionOrLine(TSynEditControl& editor);
void MoveSelectedLines(TSynEditControl& editor, bool up);
