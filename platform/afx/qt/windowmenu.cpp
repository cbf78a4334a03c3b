#include "platform/afx/qt/windowmenu.h"

#include <QMenu>
#include <QPointer>

#include "platform/afx/menu.h"
#include "platform/afx/qt/dialoghost.h"
#include "platform/afx/qt/language.h"
#include "platform/afx/qt/windowcore.h"

BOOL AfxTrackSystemMenu(HWND hWnd, const QPoint& globalPos)
{
    CMenu* pMenu = AfxGetSystemMenu(hWnd, FALSE);
    if (pMenu == nullptr)
        return FALSE;
    QPointer<QWidget> window = hWnd->m_pWidget;
    // Not a child of the window: the window may be destroyed while the menu is open.
    QMenu menu;
    for (const CMenu::CItem& item : pMenu->Items())
    {
        if (item.nFlags & MF_SEPARATOR)
        {
            menu.addSeparator();
            continue;
        }
        // "&" marks the mnemonic; the text after a tab shows as the item's key.
        QAction* action = menu.addAction(QString::fromStdString(item.text));
        action->setData(QVariant::fromValue<qulonglong>(item.nID));
        if (item.nFlags & MF_CHECKED)
        {
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
    QAction* chosen = menu.exec(globalPos);
    // The menu runs its own event loop, in which the window may have gone.
    if (chosen == nullptr || window.isNull())
        return TRUE;
    hWnd->Send(WM_SYSCOMMAND, static_cast<WPARAM>(chosen->data().toULongLong()), 0);
    return TRUE;
}

CMenu* AfxGetSystemMenu(HWND hWnd, BOOL bRevert)
{
    auto* dlg = hWnd ? dynamic_cast<CDialogHost*>(hWnd->m_pWidget) : nullptr;
    if (dlg == nullptr || !(dlg->m_dwStyle & WS_SYSMENU))
        return nullptr;
    if (!dlg->m_pSysMenu || bRevert)
    {
        dlg->m_pSysMenu = std::make_unique<CMenu>();
        dlg->m_pSysMenu->AppendMenu(MF_STRING, SC_MOVE, AfxMenuText(SC_MOVE, "&Move"));
        dlg->m_pSysMenu->AppendMenu(MF_STRING, SC_CLOSE, AfxMenuText(SC_CLOSE, "&Close\tAlt+F4"));
    }
    return dlg->m_pSysMenu.get();
}
