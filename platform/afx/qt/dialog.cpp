/*
 * Runs a dialog from its template: DoModal builds the host window, attaches this object, sends
 * WM_INITDIALOG, runs the modal loop and tears everything down, while EndDialog records the result
 * and ends the loop. Data exchange runs through UpdateData into DoDataExchange, and unhandled
 * commands fall through to the application.
 */
#include "platform/afx/dialog.h"

#include "platform/afx/qt/dlgtemplate.h"
#include "platform/afx/qt/dialoghost.h"
#include "platform/afx/winapp.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    // A control already attached is left alone, and an ID with no item in the dialog attaches
    // nothing.
    if (rControl.m_hWnd != nullptr)
        return;
    CWnd* pItem = pDX->m_pDlgWnd->GetDlgItem(nIDC);
    if (pItem != nullptr)
        rControl.SubclassWindow(pItem->m_hWnd);
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd)
{
}

CDialog::~CDialog() = default;

INT_PTR CDialog::DoModal()
{
    const AFX_DLGTEMPLATE* t = AfxFindDialogTemplate(m_nIDTemplate);
    if (t == nullptr || m_hWnd != nullptr)
        return -1;
    CWnd* owner = m_pParentWnd;
    // Without a parent the main window owns the dialog, unless the dialog is itself the main
    // window.
    if (owner == nullptr && AfxGetMainWnd() != this)
        owner = AfxGetMainWnd();
    QWidget* parent = owner && owner->m_hWnd ? owner->m_hWnd->m_pWidget->window() : nullptr;
    std::unique_ptr<CDialogHost> host = AfxCreateDialogIndirect(*t, parent);
    if (!host)
        return -1;

    SubclassWindow(host.get());
    m_nModalResult = -1;
    m_bEnded = false;
    // A nonzero answer from WM_INITDIALOG moves focus to the first tab stop; zero leaves focus as
    // it is.
    if (SendMessage(WM_INITDIALOG, 0, 0))
        if (QWidget* first = AfxFirstTabStop(host.get()))
            first->setFocus(Qt::TabFocusReason);

    // EndDialog called during initialisation sets m_bEnded, so the loop is never entered.
    if (!m_bEnded)
    {
        m_bInModalLoop = true;
        host->exec();
        m_bInModalLoop = false;
    }

    SendMessage(WM_DESTROY, 0, 0);
    UnsubclassWindow();
    host.reset();
    AfxWindowDestroyed(this);
    PostNcDestroy();
    return m_nModalResult;
}

BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_INITDIALOG)
    {
        *pResult = OnInitDialog();
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, pResult);
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::EndDialog(int nResult)
{
    // Outside the modal loop only the result and the flag are kept, which stops DoModal from
    // entering the loop.
    m_nModalResult = nResult;
    m_bEnded = true;
    if (m_bInModalLoop && m_hWnd != nullptr)
        static_cast<CDialogHost*>(m_hWnd)->done(nResult);
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode)
{
    if (CWnd::OnCmdMsg(nID, nCode))
        return TRUE;
    // Commands the dialog does not handle go on to the application, as F1's ID_HELP does.
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(nID, nCode);
}
