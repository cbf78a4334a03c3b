// Menus: the dialog's window menu, which the layer keeps itself because a Linux window
// manager's own menu cannot take an application's items.
#pragma once

#include <string>
#include <vector>
#include "platform/afx/afxdefs.h"

class CMenu
{
public:
    struct CItem
    {
        UINT nFlags;
        UINT_PTR nID;
        std::string text;
    };

    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
    UINT GetMenuState(UINT nID, UINT nFlags) const;
    const std::vector<CItem>& Items() const { return m_items; }

private:
    std::vector<CItem> m_items;
};
