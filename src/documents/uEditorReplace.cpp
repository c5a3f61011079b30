/*
 * Makes a batch of byte-offset edits in a Scintilla buffer, working from the last edit back to the
 * first. The constructor sorts the edits, drops the ones it cannot make and measures the stretch
 * they span. Each Step takes the latest edits whose start lies within kPieceBytes of the piece's
 * end, builds their new text and the unchanged bytes between them into m_piece, and replaces that
 * stretch in one target replacement. ReplaceInEditor keeps a single undo action open around all
 * the steps.
 */
#include "documents/uEditorReplace.h"

#include "documents/uSynEditControl.h"

#include <Qsci/qsciscintillabase.h>

#include <algorithm>

namespace {

using Sci = QsciScintillaBase;

// The most bytes of unchanged text a piece carries between its edits.
constexpr size_t kPieceBytes = 1024 * 1024;

} // namespace

TEditorReplacement::TEditorReplacement(QsciScintillaBase& editor, std::vector<TTextEdit> edits)
    : m_editor(editor), m_edits(std::move(edits))
{
    // Stable, so edits at the same offset keep their given order: after an insertion there, a
    // later edit at that offset is still kept.
    std::stable_sort(m_edits.begin(), m_edits.end(),
                     [](const TTextEdit& a, const TTextEdit& b) { return a.offset < b.offset; });
    const size_t length = static_cast<size_t>(std::max(0L, editor.SendScintilla(Sci::SCI_GETLENGTH)));
    size_t kept = 0;
    size_t end = 0;
    for (TTextEdit& e : m_edits) {
        // The length test runs after the offset test, so length - e.offset cannot wrap below zero.
        if (e.offset < end || e.offset > length || e.length > length - e.offset)
            continue;
        end = e.offset + e.length;
        // Skips moving an edit onto itself while the kept edits are packed to the front.
        if (&m_edits[kept] != &e)
            m_edits[kept] = std::move(e);
        ++kept;
    }
    m_edits.resize(kept);
    m_end = m_edits.size();
    if (!m_edits.empty())
        m_total = static_cast<long>(m_edits.back().offset + m_edits.back().length - m_edits.front().offset);
}

bool TEditorReplacement::Step()
{
    if (m_end == 0)
        return true;
    const size_t end = m_end;
    const size_t pieceEnd = m_edits[end - 1].offset + m_edits[end - 1].length;
    size_t begin = end - 1;
    // Takes in an earlier edit only while the piece would stay under kPieceBytes from that edit's
    // offset to pieceEnd.
    while (begin > 0 && pieceEnd - m_edits[begin - 1].offset < kPieceBytes)
        --begin;
    const size_t pieceStart = m_edits[begin].offset;
    // The unchanged bytes between the edits, read where they lie: the
    // buffer's gap stays where it is until the replacement itself.
    const auto parts = TextAroundGap(m_editor, pieceStart, pieceEnd);
    // Converts text offsets into places within the two parts that lie on either side of the
    // buffer's gap.
    const auto copy = [&](size_t from, size_t to) {
        for (size_t at = from; at < to;) {
            const size_t relative = at - pieceStart;
            const bool first = relative < parts[0].size();
            const std::string_view part = first ? parts[0] : parts[1];
            const size_t in = first ? relative : relative - parts[0].size();
            if (in >= part.size())
                return; // the editor gave less than asked: nothing more to take
            const size_t n = std::min(to - at, part.size() - in);
            m_piece.append(part.substr(in, n));
            at += n;
        }
    };
    m_piece.clear();
    size_t done = pieceStart;
    for (size_t i = begin; i < end; ++i) {
        copy(done, m_edits[i].offset);
        m_piece += m_edits[i].text;
        done = m_edits[i].offset + m_edits[i].length;
    }
    m_editor.SendScintilla(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(pieceStart), static_cast<long>(pieceEnd));
    m_editor.SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(m_piece.size()), m_piece.data());
    m_end = begin;
    // After the first piece has been made, pieceStart equals the front edit's offset, so Done
    // reaches Total.
    m_done = m_total - static_cast<long>(pieceStart - m_edits.front().offset);
    if (m_end == 0)
        m_piece = std::string();
    return m_end == 0;
}

void ReplaceInEditor(QsciScintillaBase& editor, std::vector<TTextEdit> edits)
{
    TEditorReplacement replacement(editor, std::move(edits));
    if (replacement.Finished())
        return;
    editor.SendScintilla(Sci::SCI_BEGINUNDOACTION);
    while (!replacement.Step()) {
    }
    editor.SendScintilla(Sci::SCI_ENDUNDOACTION);
}
