#include "platform/afx/menu.h"

#include "platform/afx/hosts.h"

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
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

CMenu* AfxGetSystemMenu(HWND hWnd, BOOL bRevert)
{
    auto* dlg = hWnd ? dynamic_cast<CDialogHost*>(hWnd->m_pWidget) : nullptr;
    if (dlg == nullptr || !(dlg->m_dwStyle & WS_SYSMENU))
        return nullptr;
    if (!dlg->m_pSysMenu || bRevert)
    {
        dlg->m_pSysMenu = std::make_unique<CMenu>();
        dlg->m_pSysMenu->AppendMenu(MF_STRING, SC_MOVE, "&Move");
        dlg->m_pSysMenu->AppendMenu(MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
    }
    return dlg->m_pSysMenu.get();
}
