// The host information panel: filled once when the dialog opens.
#include <memory>

#include "netcfg/ErrorText.h"
#include "res/values/value_tables.h"
#include "ui/QuorvelDlg.h"

namespace
{
CString NodeTypeName(UINT nNodeType)
{
    CString strName;
    // Known types load their string resource. Unknown ones show the raw number through
    // UNKNOWN_NODE_TYPE_FORMAT.
    if (const SValueName* pName = FindNodeType(nNodeType))
        strName.LoadString(pName->StringId);
    else
        strName.Format(UNKNOWN_NODE_TYPE_FORMAT, nNodeType);
    return strName;
}
} // namespace

void CQuorvelDlg::ShowHostInfo()
{
    ULONG ulSize = 0;
    // The first call only reports the size. A failure of the second call shows the system text and
    // closes the dialog with IDCANCEL.
    GetNetworkParams(nullptr, &ulSize);
    std::unique_ptr<BYTE[]> pBuffer(new BYTE[ulSize]);
    PFIXED_INFO pFixedInfo = reinterpret_cast<PFIXED_INFO>(pBuffer.get());
    const DWORD dwResult = GetNetworkParams(pFixedInfo, &ulSize);
    if (dwResult != NO_ERROR)
    {
        MessageBox(SystemErrorText(dwResult), nullptr, MB_OK);
        EndDialog(IDCANCEL);
        return;
    }

    CString strHostName = pFixedInfo->HostName;
    if (pFixedInfo->DomainName[0] != '\0')
    {
        strHostName += ".";
        strHostName += pFixedInfo->DomainName;
    }
    m_stHostName.SetWindowText(strHostName);

    m_stNodeType.SetWindowText(NodeTypeName(pFixedInfo->NodeType));
    m_stScopeId.SetWindowText(pFixedInfo->ScopeId);

    // A box is ticked only for exactly 1; any other value leaves it clear.
    m_chkIpRouting.SetCheck(pFixedInfo->EnableRouting == 1);
    m_chkWinsProxy.SetCheck(pFixedInfo->EnableProxy == 1);
    m_chkNetbiosDns.SetCheck(pFixedInfo->EnableDns == 1);

    m_nDnsIndex = 0;
    // The first node is embedded in FIXED_INFO, so at least one address is added and the GetNext
    // below always has an element.
    for (PIP_ADDR_STRING pDns = &pFixedInfo->DnsServerList; pDns != nullptr; pDns = pDns->Next)
        m_listDns.AddTail(pDns->IpAddress.String);

    POSITION pos = m_listDns.GetHeadPosition();
    m_stDnsServers.SetWindowText(m_listDns.GetNext(pos));
}

void CQuorvelDlg::OnDnsNext()
{
    // Cycles through the servers: with three of them, index 2 steps to 3 and wraps to 0.
    m_nDnsIndex++;
    if (m_nDnsIndex >= m_listDns.GetCount())
        m_nDnsIndex = 0;

    POSITION pos = m_listDns.GetHeadPosition();
    for (int i = 0; pos != nullptr; i++)
    {
        const CString& strDns = m_listDns.GetNext(pos);
        if (i == m_nDnsIndex)
        {
            m_stDnsServers.SetWindowText(strDns);
            break;
        }
    }
}
