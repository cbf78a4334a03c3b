// The window menu's own items and the always-on-top setting.
#include "ui/AboutDlg.h"
#include "ui/QuorvelDlg.h"

void CQuorvelDlg::InitSystemMenu()
{
    // The profile value Setup/Top is read here; any nonzero value starts the window topmost and
    // pre-checks the menu item.
    const UINT top = AfxGetApp()->GetProfileInt("Setup", "Top", 0);
    if (top != 0)
        SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

    // FALSE returns the window's current menu for changes instead of resetting it.
    CMenu* pSysMenu = GetSystemMenu(FALSE);
    if (pSysMenu == nullptr)
        return;

    CString strAlwaysOnTop;
    strAlwaysOnTop.LoadString(IDS_ALWAYS_ON_TOP);
    // Each item and its separator are added only when its string resource loads as nonempty.
    if (!strAlwaysOnTop.IsEmpty())
    {
        pSysMenu->AppendMenu(MF_SEPARATOR);
        pSysMenu->AppendMenu(MF_STRING | (top != 0 ? MF_CHECKED : MF_UNCHECKED), IDM_ALWAYS_ON_TOP,
                             strAlwaysOnTop);
    }

    CString strAboutMenu;
    strAboutMenu.LoadString(IDS_ABOUTBOX);
    if (!strAboutMenu.IsEmpty())
    {
        pSysMenu->AppendMenu(MF_SEPARATOR);
        pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu);
    }
}

void CQuorvelDlg::OnSysCommand(UINT nID, LPARAM lParam)
{
    // The system uses the low four bits of system command IDs, so they are masked off before the
    // compare; IDM values must keep those bits clear.
    switch (nID & 0xFFF0)
    {
    case IDM_ABOUTBOX:
    {
        CAboutDlg dlgAbout(this);
        dlgAbout.DoModal();
        break;
    }
    case IDM_ALWAYS_ON_TOP:
    {
        // The store, not the window or the menu, says which state is current: another
        // instance may have changed it since.
        const UINT top = AfxGetApp()->GetProfileInt("Setup", "Top", 0);
        // This toggles the state: 0 becomes 1, and any nonzero value becomes 0.
        const int nNew = top == 0 ? 1 : 0;
        SetWindowPos(nNew ? &wndTopMost : &wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        AfxGetApp()->WriteProfileInt("Setup", "Top", nNew);
        // The check mark follows the value just written, not the old menu state.
        if (CMenu* pSysMenu = GetSystemMenu(FALSE))
            pSysMenu->CheckMenuItem(IDM_ALWAYS_ON_TOP,
                                    MF_BYCOMMAND | (nNew ? MF_CHECKED : MF_UNCHECKED));
        break;
    }
    default:
        // Any other command, such as move or close, goes to the base class.
        CDialog::OnSysCommand(nID, lParam);
        break;
    }
}
