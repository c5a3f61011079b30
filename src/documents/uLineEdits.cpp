/*
 * Binds Ctrl+/, Ctrl+D, Alt+Up/Down and Escape on one editor through an event filter, and carries
 * out the line edits those keys run. The comment toggle and the move work out their lines with
 * SelectedLineRange. All three edits return at once on a read-only editor. Duplicate and Move hand
 * the work to Scintilla's own commands. The comment toggle inserts and deletes bytes itself inside
 * one undo group, then puts the selection or caret back.
 */
#include "documents/uLineEdits.h"

#include "documents/uMatchHighlight.h"
#include "documents/uSynEditControl.h"

#include <QEvent>
#include <QKeyEvent>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using Sci = QsciScintillaBase;

// Forwards a message to Scintilla through the editor, so the helpers below can query a const
// editor with plain integer arguments.
long sci(const TSynEditControl& e, unsigned msg, unsigned long w = 0, long l = 0)
{
    return e.SendScintilla(msg, w, l);
}

enum class TLineEdit { None, Comment, Duplicate, MoveUp, MoveDown, Escape };

// Modifiers must match exactly, so Ctrl+Shift+D is not Duplicate. The keypad flag is dropped
// first, so keypad arrows and slash count like the main ones.
TLineEdit lineEditOf(const QKeyEvent* e)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const int key = e->key();
    if (mods == Qt::ControlModifier && key == Qt::Key_Slash)
        return TLineEdit::Comment;
    if (mods == Qt::ControlModifier && key == Qt::Key_D)
        return TLineEdit::Duplicate;
    if (mods == Qt::AltModifier && key == Qt::Key_Up)
        return TLineEdit::MoveUp;
    if (mods == Qt::AltModifier && key == Qt::Key_Down)
        return TLineEdit::MoveDown;
    if (mods == Qt::NoModifier && key == Qt::Key_Escape)
        return TLineEdit::Escape;
    return TLineEdit::None;
}

// Takes the keys of the line edits before the editor and the windows' shortcuts.
class TLineEditKeys : public QObject {
public:
    explicit TLineEditKeys(TSynEditControl* editor) : QObject(editor), m_editor(editor) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_editor)
            return false;
        // Claiming the ShortcutOverride makes Qt deliver the key to the editor as a KeyPress
        // instead of firing a window shortcut bound to it. Escape is not claimed, so shortcuts
        // bound to Escape keep working.
        if (event->type() == QEvent::ShortcutOverride) {
            const TLineEdit edit = lineEditOf(static_cast<QKeyEvent*>(event));
            if (edit != TLineEdit::None && edit != TLineEdit::Escape) {
                event->accept();
                return true;
            }
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        switch (lineEditOf(static_cast<QKeyEvent*>(event))) {
        case TLineEdit::None: return false;
        case TLineEdit::Escape:
            TMatchHighlight::For(*m_editor).Clear();
            return false; // the editor cancels what it has open, too
        // These cases return true, so the editor never sees the key and does not also act on it.
        case TLineEdit::Comment: ToggleLineComment(*m_editor); return true;
        case TLineEdit::Duplicate: DuplicateSelectionOrLine(*m_editor); return true;
        case TLineEdit::MoveUp: MoveSelectedLines(*m_editor, true); return true;
        case TLineEdit::MoveDown: MoveSelectedLines(*m_editor, false); return true;
        }
        return false;
    }

private:
    TSynEditControl* m_editor;
};

} // namespace

void InstallLineEdits(TSynEditControl* editor)
{
    if (!editor)
        return;
    // The filter's parent is the editor, so it lives as long as the editor does.
    editor->installEventFilter(new TLineEditKeys(editor));
}

TLineRange SelectedLineRange(const TSynEditControl& editor)
{
    // With no selection, start and end are both the caret, so the range is the caret's line alone.
    const long start = sci(editor, Sci::SCI_GETSELECTIONSTART);
    const long end = sci(editor, Sci::SCI_GETSELECTIONEND);
    TLineRange range;
    range.first = static_cast<int>(sci(editor, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start)));
    range.last = static_cast<int>(sci(editor, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(end)));
    if (range.last > range.first && sci(editor, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(range.last)) == end)
        --range.last;
    return range;
}

void ToggleLineComment(TSynEditControl& editor)
{
    if (editor.isReadOnly())
        return;
    const TLineRange range = SelectedLineRange(editor);
    const bool hadSelection = editor.hasSelectedText();
    // Decides the direction for all lines at once. It uncomments only when at least one line has
    // text and every non-empty line already starts with ';'. An all-empty range gets commented.
    bool anyText = false;
    bool allCommented = true;
    for (int line = range.first; line <= range.last; ++line) {
        const std::string_view text = editor.lineView(line);
        if (text.empty())
            continue;
        anyText = true;
        if (text.front() != ';')
            allCommented = false;
    }
    const bool uncomment = anyText && allCommented;
    // The caret line's start is taken before any edit, to recognise that line in the loop below.
    const long caret = sci(editor, Sci::SCI_GETCURRENTPOS);
    const long caretLineStart = sci(editor, Sci::SCI_POSITIONFROMLINE,
                                    static_cast<unsigned long>(sci(editor, Sci::SCI_LINEFROMPOSITION,
                                                                   static_cast<unsigned long>(caret))));
    editor.beginUndoAction();
    int caretShift = 0;
    // Walking from the last line up leaves the lines above the current one unedited when they are
    // reached, so the caret line's start still equals caretLineStart when the loop gets to it.
    for (int line = range.last; line >= range.first; --line) {
        const long start = sci(editor, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        const bool empty = editor.lineView(line).empty();
        if (uncomment) {
            if (empty)
                continue;
            // Deletes exactly one byte, the ';' the scan found; empty lines were skipped.
            sci(editor, Sci::SCI_DELETERANGE, static_cast<unsigned long>(start), 1);
            if (start == caretLineStart)
                caretShift = -1;
        } else {
            // When the whole range is empty, anyText is false and every line gets a ';'.
            if (empty && anyText)
                continue; // blank lines between commented ones stay blank
            editor.SendScintilla(Sci::SCI_INSERTTEXT, static_cast<uintptr_t>(start), ";");
            if (start == caretLineStart)
                caretShift = 1;
        }
    }
    editor.endUndoAction();
    // A selection is widened to cover the edited lines whole, from the first line's start to the
    // last line's end.
    if (hadSelection) {
        const long from = sci(editor, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(range.first));
        const long to = sci(editor, Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(range.last));
        sci(editor, Sci::SCI_SETSEL, static_cast<unsigned long>(from), to);
    } else {
        // The caret keeps its place in the line's text.
        const long to = std::max(caretLineStart, caret + caretShift);
        // The clamp matters when uncommenting with the caret at the line's start: caret 10 on a
        // line starting at 10 with shift -1 would give 9, on the previous line, so the caret stays
        // at 10. An empty caret line keeps shift 0.
        sci(editor, Sci::SCI_GOTOPOS, static_cast<unsigned long>(to));
    }
}

void DuplicateSelectionOrLine(TSynEditControl& editor)
{
    if (editor.isReadOnly())
        return;
    // The editor duplicates the selection, or the line when nothing is
    // selected, as one edit.
    sci(editor, Sci::SCI_SELECTIONDUPLICATE);
}

void MoveSelectedLines(TSynEditControl& editor, bool up)
{
    if (editor.isReadOnly())
        return;
    const TLineRange range = SelectedLineRange(editor);
    const int count = editor.lineCount();
    // On the first line nothing can move up, and on the last nothing can move down, so no move is
    // sent.
    if ((up && range.first == 0) || (!up && range.last >= count - 1))
        return;
    // The editor's move is one undo group.
    sci(editor, up ? Sci::SCI_MOVESELECTEDLINESUP : Sci::SCI_MOVESELECTEDLINESDOWN);
}
