// Many replacements in a document's editor as one undo step, made in the
// editor's buffer without a copy of its whole text. Replace, Replace in Files
// and the rename of a location all make their changes through it.
#pragma once

#include "documents/uTextEdits.h"

#include <string>
#include <vector>

class QsciScintillaBase;

// Makes edits (byte offsets into the editor's current text) piece by piece
// from the last to the first, so the places of the edits before a piece stay
// as they were. The edits that lie within about a mebibyte of each other go
// in as one replacement of the stretch they span, built from that stretch
// alone: many edits cost few reports to the editor's listeners, and no more
// than a piece is copied at a time. Edits are taken in ascending order; one
// that overlaps the one before it, or lies outside the text, is left out.
// The caller keeps one undo action open across the steps.
class TEditorReplacement {
public:
    TEditorReplacement(QsciScintillaBase& editor, std::vector<TTextEdit> edits);

    // Makes the next piece; true once every edit is made.
    bool Step();
    bool Finished() const { return m_end == 0; }
    // The edits it makes, in ascending order.
    const std::vector<TTextEdit>& Edits() const { return m_edits; }
    // Bytes of the text from the first edit to the end of the last, and how
    // many of them the pieces made so far have covered.
    long Total() const { return m_total; }
    long Done() const { return m_done; }

private:
    QsciScintillaBase& m_editor;
    std::vector<TTextEdit> m_edits;
    size_t m_end = 0; // edits [0, m_end) are still to be made
    long m_total = 0;
    long m_done = 0;
    std::string m_piece;
};

// Makes every edit (see TEditorReplacement) as one undo step.
void ReplaceInEditor(QsciScintillaBase& editor, std::vector<TTextEdit> edits);
