// The window menu's own items and the always-on-top setting.
#include "ui/QuorvelDlg.h"

void CQuorvelDlg::InitSystemMenu() {}

void CQuorvelDlg::OnSysCommand(UINT nID, LPARAM lParam)
{
    CDialog::OnSysCommand(nID, lParam);
}
