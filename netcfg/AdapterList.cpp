// The adapter list and the details of the chosen adapter.
#include <algorithm>

#include "netcfg/ErrorText.h"
#include "res/values/physical_address.h"
#include "res/values/value_tables.h"
#include "ui/QuorvelDlg.h"

namespace
{
CString AdapterTypeName(UINT nType)
{
    CString strName;
    // The name is the string resource named by the adapter-type table entry.
    strName.LoadString(FindAdapterType(nType).StringId);
    return strName;
}

CString LeaseText(__int64 nTime)
{
    // Negative times yield an empty string; others are formatted like DialogTime.
    if (nTime < 0)
        return CString();
    return CTime(nTime).Format("%Y-%m-%d %H:%M:%S");
}
} // namespace

void CQuorvelDlg::FillAdapterList()
{
    // Clears the item data and frees the previous records before anything else. If the fetch below
    // fails, the old combo entries remain with zero item data, which OnAdapterSelChange treats as
    // having no record.
    FreeAdapterInfo();

    ULONG ulSize = 0;
    // A null buffer makes this call only report the needed size in ulSize.
    GetAdaptersInfo(nullptr, &ulSize);
    // The dialog owns this buffer until the next FreeAdapterInfo.
    m_pAdapterInfo = reinterpret_cast<PIP_ADAPTER_INFO>(new BYTE[ulSize]);
    const DWORD dwResult = GetAdaptersInfo(m_pAdapterInfo, &ulSize);
    if (dwResult != NO_ERROR)
    {
        MessageBox(SystemErrorText(dwResult), nullptr, MB_OK);
        return;
    }

    m_cbAdapters.ResetContent();
    for (PIP_ADAPTER_INFO pAdapter = m_pAdapterInfo; pAdapter != nullptr; pAdapter = pAdapter->Next)
    {
        const int nIndex = m_cbAdapters.AddString(pAdapter->Description);
        // Each entry keeps a pointer into m_pAdapterInfo, valid only until the next
        // FreeAdapterInfo.
        m_cbAdapters.SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(pAdapter));
    }
}

void CQuorvelDlg::FreeAdapterInfo()
{
    const int nCount = m_cbAdapters.GetCount();
    for (int i = 0; i < nCount; i++)
        m_cbAdapters.SetItemData(i, 0);
    delete[] reinterpret_cast<BYTE*>(m_pAdapterInfo);
    m_pAdapterInfo = nullptr;
}

void CQuorvelDlg::OnAdapterSelChange()
{
    const int nSel = m_cbAdapters.GetCurSel();
    if (nSel < 0)
        return;
    const auto* pAdapter = reinterpret_cast<PIP_ADAPTER_INFO>(m_cbAdapters.GetItemData(nSel));

    // An entry left over from a failed refill has no record: show nothing for it and offer
    // no command on it.
    if (pAdapter == nullptr)
    {
        for (CStatic* pField :
             {&m_stPhysicalAddress, &m_stIpAddress, &m_stSubnetMask, &m_stDefaultGateway,
              &m_stAdapterType, &m_stDhcpServer, &m_stPrimaryWins, &m_stSecondaryWins,
              &m_stLeaseObtained, &m_stLeaseExpires})
            pField->SetWindowText("");
        for (int nID : {IDC_RELEASE, IDC_RELEASE_ALL, IDC_RENEW, IDC_RENEW_ALL})
            GetDlgItem(nID)->EnableWindow(FALSE);
        return;
    }

    // bDhcp decides both the DHCP fields and whether the four release and renew buttons are
    // enabled.
    const bool bDhcp = pAdapter->DhcpEnabled != 0;
    m_stPhysicalAddress.SetWindowText(PhysicalAddressText(*pAdapter).c_str());
    m_stIpAddress.SetWindowText(pAdapter->IpAddressList.IpAddress.String);
    m_stSubnetMask.SetWindowText(pAdapter->IpAddressList.IpMask.String);
    m_stDefaultGateway.SetWindowText(pAdapter->GatewayList.IpAddress.String);
    m_stAdapterType.SetWindowText(AdapterTypeName(pAdapter->Type));
    m_stDhcpServer.SetWindowText(bDhcp ? pAdapter->DhcpServer.IpAddress.String : "");
    m_stPrimaryWins.SetWindowText(bDhcp ? pAdapter->PrimaryWinsServer.IpAddress.String : "");
    m_stSecondaryWins.SetWindowText(bDhcp ? pAdapter->SecondaryWinsServer.IpAddress.String : "");
    // LeaseObtained goes through LONG, so a value with its top bit set becomes negative and is
    // left blank. LeaseExpires goes through DWORD and stays non-negative.
    m_stLeaseObtained.SetWindowText(
        bDhcp ? LeaseText(static_cast<__int64>(static_cast<LONG>(pAdapter->LeaseObtained)))
              : CString());
    m_stLeaseExpires.SetWindowText(
        bDhcp ? LeaseText(static_cast<__int64>(static_cast<DWORD>(pAdapter->LeaseExpires)))
              : CString());

    for (int nID : {IDC_RELEASE, IDC_RELEASE_ALL, IDC_RENEW, IDC_RENEW_ALL})
        GetDlgItem(nID)->EnableWindow(bDhcp);
}
