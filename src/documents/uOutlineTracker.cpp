#include "documents/uOutlineTracker.h"

#include "documents/uSynEditControl.h"

namespace {

using Sci = QsciScintillaBase;

} // namespace

TOutlineTracker::TOutlineTracker(TSynEditControl* editor) : QObject(editor), m_editor(editor)
{
    // The editor always asks for the notices that come before an insert or a delete.
    connect(m_editor, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int length, int, int, int, int, int, int) {
                if (length <= 0)
                    return;
                if (type & Sci::SC_MOD_BEFOREINSERT)
                    m_changed.Edit(position, 0, length);
                else if (type & Sci::SC_MOD_BEFOREDELETE)
                    m_changed.Edit(position, length, 0);
            });
}

bool TOutlineTracker::editsReported() const
{
    constexpr long kNotices = Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE;
    return (m_editor->SendScintilla(Sci::SCI_GETMODEVENTMASK) & kNotices) == kNotices;
}

TOutlineChange TOutlineTracker::scanAll()
{
    m_changed.Clear();
    m_lines = m_editor->SendScintilla(Sci::SCI_GETLINECOUNT);
    m_scanned = true;
    return m_index.Scan(m_editor->textView());
}

TOutlineChange TOutlineTracker::Update()
{
    if (!editsReported()) {
        // The edits of this moment come without notices: the whole text now,
        // and again next time, when they have been reported as one change.
        const TOutlineChange change = scanAll();
        m_scanned = false;
        return change;
    }
    if (!m_scanned)
        return scanAll();
    if (!m_changed.Any())
        return {};
    const int64_t length = m_editor->SendScintilla(Sci::SCI_GETLENGTH);
    const int64_t newFrom = std::clamp<int64_t>(m_changed.NewFrom(), 0, length);
    const int64_t newTo = std::clamp<int64_t>(m_changed.NewTo(), newFrom, length);
    if (newTo - newFrom > length / 2)
        return scanAll();
    const long lines = m_editor->SendScintilla(Sci::SCI_GETLINECOUNT);
    const long first = m_editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(newFrom));
    const long last = m_editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(newTo));
    // The text before the stretch is as it was, so its lines are; the lines
    // behind it moved by the change of the line count.
    const long oldCount = last - (lines - m_lines) - first + 1;
    if (oldCount < 0)
        return scanAll(); // cannot happen with every edit seen
    m_changed.Clear();
    m_lines = lines;
    const long from = m_editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(first));
    const long to = m_editor->SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(last));
    // Only these lines are read; the buffer's gap moves no further than to them.
    const char* text = nullptr;
    if (to > from)
        text = reinterpret_cast<const char*>(static_cast<intptr_t>(
            m_editor->SendScintilla(Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), to - from)));
    return m_index.Update(static_cast<int>(first), static_cast<int>(oldCount),
                          text ? std::string_view(text, static_cast<size_t>(to - from)) : std::string_view());
}
