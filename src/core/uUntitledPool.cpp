/*
 * Hands out the lowest free untitled number by a linear scan of the used flags, growing the table
 * 32 entries at a time when every flag is set.
 */
#include "core/uUntitledPool.h"
#include <cstddef>

int TUntitledPool::TakeUntitledNumber()
{
    std::size_t i = 0;
    while (i < m_used.size() && m_used[i])
        ++i;
    if (i == m_used.size())
        m_used.resize(m_used.size() + 32, false);
    m_used[i] = true;
    return static_cast<int>(i) + 1;
}

void TUntitledPool::ReleaseUntitledNumber(int number)
{
    if (number >= 1 && static_cast<std::size_t>(number) <= m_used.size())
        m_used[static_cast<std::size_t>(number) - 1] = false;
}
