/*
 * Keeps the strings in a deque and hands out positions that are each index plus one.
 */
#include "platform/afx/collections.h"

POSITION CStringList::AddTail(LPCTSTR newElement)
{
    m_items.emplace_back(newElement);
    return ToPos(m_items.size() - 1);
}

CString& CStringList::GetNext(POSITION& rPosition)
{
    const size_t i = ToIndex(rPosition);
    // With 3 items, GetNext at index 2 sets the position to null.
    rPosition = i + 1 < m_items.size() ? ToPos(i + 1) : nullptr;
    return m_items.at(i);
}

const CString& CStringList::GetNext(POSITION& rPosition) const
{
    return const_cast<CStringList*>(this)->GetNext(rPosition);
}
