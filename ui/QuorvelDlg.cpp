/*
 * Runs the main dialog. The message map sends clicks on the DNS, release and renew buttons,
 * adapter selection changes and window messages to member handlers. OnInitDialog binds the
 * controls, applies the stored topmost setting, adds the extra system menu items, fills the
 * adapter combo and shows the first adapter and the host information. m_pAdapterInfo starts null
 * and is freed through FreeAdapterInfo when the window is destroyed.
 */
#include "ui/QuorvelDlg.h"

BEGIN_MESSAGE_MAP(CQuorvelDlg, CDialog)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_BN_CLICKED(IDC_DNS_NEXT, OnDnsNext)
ON_BN_CLICKED(IDC_RELEASE, OnRelease)
ON_BN_CLICKED(IDC_RELEASE_ALL, OnReleaseAll)
ON_BN_CLICKED(IDC_RENEW, OnRenew)
ON_BN_CLICKED(IDC_RENEW_ALL, OnRenewAll)
ON_WM_DESTROY()
ON_CBN_SELCHANGE(IDC_ADAPTER_LIST, OnAdapterSelChange)
END_MESSAGE_MAP()

CQuorvelDlg::CQuorvelDlg(CWnd* pParent) : CDialog(CQuorvelDlg::IDD, pParent), m_listDns(10)
{
    m_nDnsIndex = 0;
    m_hIcon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_MAINFRAME));
    // A separate 16x16 image is loaded for the small icon because LoadIcon gives only the system's
    // large size.
    m_hSmallIcon = ::LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_MAINFRAME), IMAGE_ICON,
                               16, 16, LR_DEFAULTCOLOR);
    m_pAdapterInfo = nullptr;
}

CQuorvelDlg::~CQuorvelDlg() = default;

void CQuorvelDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_HOST_NAME, m_stHostName);
    DDX_Control(pDX, IDC_DNS_SERVERS, m_stDnsServers);
    DDX_Control(pDX, IDC_NODE_TYPE, m_stNodeType);
    DDX_Control(pDX, IDC_SCOPE_ID, m_stScopeId);
    DDX_Control(pDX, IDC_IP_ROUTING, m_chkIpRouting);
    DDX_Control(pDX, IDC_NETBIOS_DNS, m_chkNetbiosDns);
    DDX_Control(pDX, IDC_WINS_PROXY, m_chkWinsProxy);
    DDX_Control(pDX, IDC_ADAPTER_LIST, m_cbAdapters);
    DDX_Control(pDX, IDC_PHYSICAL_ADDRESS, m_stPhysicalAddress);
    DDX_Control(pDX, IDC_IP_ADDRESS, m_stIpAddress);
    DDX_Control(pDX, IDC_SUBNET_MASK, m_stSubnetMask);
    DDX_Control(pDX, IDC_DEFAULT_GATEWAY, m_stDefaultGateway);
    DDX_Control(pDX, IDC_ADAPTER_TYPE, m_stAdapterType);
    DDX_Control(pDX, IDC_DHCP_SERVER, m_stDhcpServer);
    DDX_Control(pDX, IDC_PRIMARY_WINS, m_stPrimaryWins);
    DDX_Control(pDX, IDC_SECONDARY_WINS, m_stSecondaryWins);
    DDX_Control(pDX, IDC_LEASE_OBTAINED, m_stLeaseObtained);
    DDX_Control(pDX, IDC_LEASE_EXPIRES, m_stLeaseExpires);
}

BOOL CQuorvelDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    InitSystemMenu();

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hSmallIcon, FALSE);

    FillAdapterList();
    // The first entry is selected only if there is one. OnAdapterSelChange still runs either way,
    // so the detail fields are filled even with an empty list.
    if (m_cbAdapters.GetCount() > 0)
        m_cbAdapters.SetCurSel(0);
    OnAdapterSelChange();

    ShowHostInfo();

    // Returning TRUE lets the system give focus to the first control.
    return TRUE;
}

void CQuorvelDlg::OnPaint()
{
    if (IsIconic())
    {
        CPaintDC dc(this);
        // The minimized window's background is erased before the icon is drawn on it.
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);

        const int cxIcon = GetSystemMetrics(SM_CXICON);
        const int cyIcon = GetSystemMetrics(SM_CYICON);
        CRect rect;
        GetClientRect(&rect);
        // This centres the icon. For example, a 36-pixel width and a 32-pixel icon give x = (36 -
        // 32 + 1) / 2 = 2.
        const int x = (rect.Width() - cxIcon + 1) / 2;
        const int y = (rect.Height() - cyIcon + 1) / 2;

        dc.DrawIcon(x, y, m_hIcon);
    }
    else
    {
        CDialog::OnPaint();
    }
}

HCURSOR CQuorvelDlg::OnQueryDragIcon()
{
    // Dragging the minimized window shows the large icon.
    return m_hIcon;
}

void CQuorvelDlg::OnDestroy()
{
    // Adapter info is freed before the base class tears the window down.
    FreeAdapterInfo();
    CWnd::OnDestroy();
}

void CQuorvelDlg::OnOK()
{
    CDialog::OnOK();
}
