// The stretch of a text that a run of edits changed, in the text as it was
// before the run and as it is now; the text before and behind it is the same
// in both. Fed with every insert and delete (as the editor's before-insert
// and before-delete notices give them).
#pragma once

#include <algorithm>
#include <cstdint>

class TChangedStretch {
public:
    // [position, position + removed) of the text as it is now is replaced by
    // `inserted` bytes.
    void Edit(int64_t position, int64_t removed, int64_t inserted)
    {
        if (!m_any) {
            m_any = true;
            m_oldFrom = m_newFrom = position;
            m_oldTo = position + removed;
            m_newTo = position + inserted;
            return;
        }
        const int64_t from = std::min(m_newFrom, position);
        const int64_t to = std::max(m_newTo, position + removed);
        m_oldFrom -= m_newFrom - from;
        m_oldTo += to - m_newTo;
        m_newFrom = from;
        m_newTo = to + inserted - removed;
    }
    void Clear() { m_any = false; }
    bool Any() const { return m_any; }
    // Bytes [OldFrom, OldTo) of the text before the edits are [NewFrom, NewTo) now.
    int64_t OldFrom() const { return m_oldFrom; }
    int64_t OldTo() const { return m_oldTo; }
    int64_t NewFrom() const { return m_newFrom; }
    int64_t NewTo() const { return m_newTo; }

private:
    bool m_any = false;
    int64_t m_oldFrom = 0;
    int64_t m_oldTo = 0;
    int64_t m_newFrom = 0;
    int64_t m_newTo = 0;
};
