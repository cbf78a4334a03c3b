/*
 * Keeps menu items in a flat list in the order they were added; lookups by command ID skip
 * separators and take the first match.
 */
#include "platform/afx/menu.h"

#include <string>

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
    // Separators are stored with ID 0.
    m_items.push_back(
        CItem{nFlags, (nFlags & MF_SEPARATOR) ? 0 : nIDNewItem, lpszNewItem ? lpszNewItem : ""});
    return TRUE;
}

UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck)
{
    for (CItem& item : m_items)
    {
        if (!(item.nFlags & MF_SEPARATOR) && item.nID == nIDCheckItem)
        {
            const UINT old = item.nFlags & MF_CHECKED;
            // Only the MF_CHECKED bit changes. The old bit is returned, or -1 as UINT when no item
            // has the ID.
            item.nFlags = (item.nFlags & ~MF_CHECKED) | (nCheck & MF_CHECKED);
            return old;
        }
    }
    return static_cast<UINT>(-1);
}

UINT CMenu::GetMenuState(UINT nID, UINT) const
{
    for (const CItem& item : m_items)
        if (!(item.nFlags & MF_SEPARATOR) && item.nID == nID)
            return item.nFlags;
    return static_cast<UINT>(-1);
}
