// The framework's string list, walked with POSITION values.
#pragma once

#include <deque>
#include "platform/afx/cstring.h"

struct __POSITION;
using POSITION = __POSITION*;

class CStringList
{
public:
    explicit CStringList(INT_PTR nBlockSize = 10) {}

    INT_PTR GetCount() const { return static_cast<INT_PTR>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    POSITION AddTail(LPCTSTR newElement);
    POSITION GetHeadPosition() const { return m_items.empty() ? nullptr : ToPos(0); }
    // Returns the element at rPosition and moves rPosition on; null after the last.
    CString& GetNext(POSITION& rPosition);
    const CString& GetNext(POSITION& rPosition) const;

private:
    // A POSITION is the element's index plus one, so that null means "none".
    static POSITION ToPos(size_t i) { return reinterpret_cast<POSITION>(i + 1); }
    static size_t ToIndex(POSITION p) { return reinterpret_cast<size_t>(p) - 1; }
    std::deque<CString> m_items;
};
