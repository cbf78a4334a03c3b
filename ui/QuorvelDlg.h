// The main dialog, "IP Configuration".
#pragma once

#include "controls/Check.h"
#include "platform/afx/afxwin.h"
#include <iphlpapi.h>
#include "res/resource.h"

// Declares the main dialog, which holds the controls bound in DoDataExchange, both icons, the DNS
// string list with its current position, and the adapter info pointer. Release and renew go
// through ChangeSelected or ChangeAll, which take the IP Helper call to make and a failure text.
class CQuorvelDlg : public CDialog
{
public:
    explicit CQuorvelDlg(CWnd* pParent = nullptr);
    ~CQuorvelDlg() override;

    enum
    {
        // This is the dialog resource the constructor passes to CDialog.
        IDD = IDD_QUORVEL_DIALOG
    };

protected:
    // This is the large icon, also drawn when the window is minimized and returned as the drag
    // cursor.
    HICON m_hIcon;
    HICON m_hSmallIcon;
    CStatic m_stHostName;
    CStatic m_stDnsServers;
    CStatic m_stNodeType;
    CStatic m_stScopeId;
    CCheck m_chkIpRouting;
    CCheck m_chkNetbiosDns;
    CCheck m_chkWinsProxy;
    CComboBox m_cbAdapters;
    CStatic m_stPhysicalAddress;
    CStatic m_stIpAddress;
    CStatic m_stSubnetMask;
    CStatic m_stDefaultGateway;
    CStatic m_stAdapterType;
    CStatic m_stDhcpServer;
    CStatic m_stPrimaryWins;
    CStatic m_stSecondaryWins;
    CStatic m_stLeaseObtained;
    CStatic m_stLeaseExpires;
    // The constructor sets this to 0.
    int m_nDnsIndex;
    CStringList m_listDns;
    // This is null until filled and is freed through FreeAdapterInfo in OnDestroy.
    PIP_ADAPTER_INFO m_pAdapterInfo;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    // System menu and always-on-top (ui/SysMenu.cpp).
    void InitSystemMenu();
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);

    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg void OnDestroy();

    // Host information panel (netcfg/HostInfo.cpp).
    void ShowHostInfo();
    afx_msg void OnDnsNext();

    // Adapter list and details (netcfg/AdapterList.cpp).
    void FillAdapterList();
    void FreeAdapterInfo();
    afx_msg void OnAdapterSelChange();

    // Release and renew (netcfg/ReleaseRenew.cpp).
    using IpChangeCall = DWORD (*)(PIP_ADAPTER_INDEX_MAP);
    void ChangeSelected(IpChangeCall pfnChange, LPCTSTR lpszFailure);
    void ChangeAll(IpChangeCall pfnChange, LPCTSTR lpszFailure);
    afx_msg void OnRelease();
    afx_msg void OnRenew();
    afx_msg void OnReleaseAll();
    afx_msg void OnRenewAll();

    DECLARE_MESSAGE_MAP()
};
