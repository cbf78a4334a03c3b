#include "app/QuorvelApp.h"

#include "res/resource.h"
#include "ui/QuorvelDlg.h"

BEGIN_MESSAGE_MAP(CQuorvelApp, CWinApp)
ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

CQuorvelApp::CQuorvelApp() = default;

BOOL CQuorvelApp::InitInstance()
{
    CWinApp::InitInstance();

    if (!AfxSocketInit())
    {
        AfxMessageBox(IDS_SOCKETS_INIT_FAILED, MB_OK);
        return FALSE;
    }

    SetRegistryKey("Omrik");

    CQuorvelDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();

    // The dialog has ended: returning FALSE skips the application's own message loop.
    return FALSE;
}
