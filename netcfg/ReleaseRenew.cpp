// Releasing and renewing DHCP leases for the chosen adapter or for all of them.
#include <memory>

#include "netcfg/ErrorText.h"
#include "ui/QuorvelDlg.h"

namespace
{
// Shown once for every interface entry whose call fails.
const char kReleaseFailed[] = "IP 地址释放失败.\n";
const char kRenewFailed[] = "IP 地址刷新失败.\n";

// Reads the interface table; reports a failure and returns null.
std::unique_ptr<BYTE[]> ReadInterfaceTable()
{
    // ulSize starts at 0. If the first call reports ERROR_INSUFFICIENT_BUFFER, the buffer is
    // replaced by one of the reported size. The second call runs in every case and decides the
    // result.
    std::unique_ptr<BYTE[]> pBuffer(new BYTE[sizeof(IP_INTERFACE_INFO)]);
    ULONG ulSize = 0;
    DWORD dwResult = GetInterfaceInfo(reinterpret_cast<PIP_INTERFACE_INFO>(pBuffer.get()), &ulSize);
    if (dwResult == ERROR_INSUFFICIENT_BUFFER)
        pBuffer.reset(new BYTE[ulSize]);
    dwResult = GetInterfaceInfo(reinterpret_cast<PIP_INTERFACE_INFO>(pBuffer.get()), &ulSize);
    if (dwResult != NO_ERROR)
    {
        // A general box first, then a second box with the system text only when that text is
        // non-empty.
        AfxMessageBox("获取网卡信息失败.", MB_OK);
        const CString strText = SystemErrorText(dwResult);
        if (!strText.IsEmpty())
        {
            // Sized to fit: a long system text is shown whole.
            CString strMessage;
            strMessage.Format("错误信息: %s", static_cast<LPCTSTR>(strText));
            AfxMessageBox(strMessage, MB_OK);
        }
        return nullptr;
    }
    return pBuffer;
}

// Calls pfnChange for every interface entry of the adapter, one box per failure.
void ChangeAdapter(const IP_INTERFACE_INFO& table, const IP_ADAPTER_INFO& adapter,
                   DWORD (*pfnChange)(PIP_ADAPTER_INDEX_MAP), LPCTSTR lpszFailure)
{
    // Adapter info and the interface table are separate lists, linked here by the adapter index.
    // Every matching entry is changed.
    for (LONG i = 0; i < table.NumAdapters; i++)
    {
        // const_cast because the release and renew calls take a non-const pointer.
        auto& entry = const_cast<IP_ADAPTER_INDEX_MAP&>(table.Adapter[i]);
        if (entry.Index == adapter.Index && pfnChange(&entry) != NO_ERROR)
            AfxMessageBox(lpszFailure, MB_OK);
    }
}
} // namespace

void CQuorvelDlg::ChangeSelected(IpChangeCall pfnChange, LPCTSTR lpszFailure)
{
    // The table is read before the selection is checked, so a read failure stops the call before
    // anything is changed.
    const std::unique_ptr<BYTE[]> pTable = ReadInterfaceTable();
    if (!pTable)
        return;
    const auto& table = *reinterpret_cast<const IP_INTERFACE_INFO*>(pTable.get());

    const int nSel = m_cbAdapters.GetCurSel();
    if (nSel < 0)
        return;
    const auto* pAdapter = reinterpret_cast<PIP_ADAPTER_INFO>(m_cbAdapters.GetItemData(nSel));
    if (pAdapter == nullptr || pAdapter->DhcpEnabled == 0)
        return;

    ChangeAdapter(table, *pAdapter, pfnChange, lpszFailure);

    // The refill frees the records; only this copy survives it.
    const CString strDescription = pAdapter->Description;
    FillAdapterList();
    // FindString with -1 searches the whole list. If the description is gone, it returns CB_ERR,
    // SetCurSel(-1) clears the selection, and OnAdapterSelChange returns early.
    m_cbAdapters.SetCurSel(m_cbAdapters.FindString(-1, strDescription));
    OnAdapterSelChange();
}

void CQuorvelDlg::ChangeAll(IpChangeCall pfnChange, LPCTSTR lpszFailure)
{
    const std::unique_ptr<BYTE[]> pTable = ReadInterfaceTable();
    if (!pTable)
        return;
    const auto& table = *reinterpret_cast<const IP_INTERFACE_INFO*>(pTable.get());

    // A selection is required even though every DHCP adapter is changed.
    const int nSel = m_cbAdapters.GetCurSel();
    if (nSel < 0)
        return;

    const int nCount = m_cbAdapters.GetCount();
    CString strDescription;
    for (int i = 0; i < nCount; i++)
    {
        const auto* pAdapter = reinterpret_cast<PIP_ADAPTER_INFO>(m_cbAdapters.GetItemData(i));
        if (pAdapter == nullptr || pAdapter->DhcpEnabled == 0)
            continue;
        ChangeAdapter(table, *pAdapter, pfnChange, lpszFailure);
        if (i == nSel)
            strDescription = pAdapter->Description;
    }

    FillAdapterList();
    if (!strDescription.IsEmpty())
        m_cbAdapters.SetCurSel(m_cbAdapters.FindString(-1, strDescription));
    OnAdapterSelChange();
}

void CQuorvelDlg::OnRelease()
{
    // Each handler pairs a release or renew call with its failure text.
    ChangeSelected(IpReleaseAddress, kReleaseFailed);
}
void CQuorvelDlg::OnRenew()
{
    ChangeSelected(IpRenewAddress, kRenewFailed);
}
void CQuorvelDlg::OnReleaseAll()
{
    ChangeAll(IpReleaseAddress, kReleaseFailed);
}
void CQuorvelDlg::OnRenewAll()
{
    ChangeAll(IpRenewAddress, kRenewFailed);
}
