#include "api/linux_backend.h"
#include "api/adapter_records.h"
#include "api/lease_change.h"
#include "clients/dhcp_clients.h"
#include "host/host_record.h"
#include "kernel/netlink.h"
#include "system/helper_runner.h"
#include "system/text.h"

#include <algorithm>
#include <iterator>

CSystemAccess LiveSystemAccess(std::shared_ptr<CSystemBus> bus)
{
    return CSystemAccess(CSystemFiles(), std::move(bus), LiveProgramRunner(), PkexecHelperRunner(),
                         LiveKernelAccess(), LiveWallClock());
}

CLinuxIpHelper::CLinuxIpHelper(CSystemAccess access)
    : m_access(std::move(access)), m_released(m_access.Files())
{
}

std::shared_ptr<const CDhcpClients> CLinuxIpHelper::DhcpClients()
{
    const std::lock_guard lock(m_dhcpMutex);
    if (!m_dhcp || std::chrono::steady_clock::now() - m_dhcpTaken > DHCP_VIEW_KEPT)
    {
        m_dhcp = std::make_shared<const CDhcpClients>(m_access, m_released);
        // Counted from the last answer, not the first question: a daemon slow to answer (up to
        // the bus's read timeout) must not leave the next read of the same start to ask again.
        m_dhcpTaken = std::chrono::steady_clock::now();
    }
    return m_dhcp;
}

void CLinuxIpHelper::DropDhcpClients()
{
    const std::lock_guard lock(m_dhcpMutex);
    m_dhcp.reset();
}

CIpHelperBackend& SystemIpHelperBackend()
{
    static CLinuxIpHelper backend;
    return backend;
}

namespace
{

// The links that may hold a lease, in the kernel's order: those the clients name, looked up
// one by one, rather than a dump of every link of a host that may have thousands.
CResult<std::vector<SNetlinkLink>> LeaseLinks(CNetlink& netlink, const CDhcpClients& dhcp)
{
    const std::optional<std::vector<std::string>> names = dhcp.LeaseLinkNames();
    if (!names)
        return netlink.DumpLinks();
    std::vector<SNetlinkLink> links;
    for (const std::string& name : *names)
    {
        if (std::optional<SNetlinkLink> link = TRY(netlink.GetLink(name)))
            links.push_back(std::move(*link));
    }
    std::sort(links.begin(), links.end(),
              [](const SNetlinkLink& a, const SNetlinkLink& b) { return a.Index < b.Index; });
    return links;
}

// The link's name as the interface table gave it (the caller's buffer may lack the end).
std::u16string EntryName(const IP_ADAPTER_INDEX_MAP& entry)
{
    const auto* end = std::find(entry.Name, entry.Name + MAX_ADAPTER_NAME, u'\0');
    return std::u16string(entry.Name, end);
}

} // namespace

CResult<SHostRecord> CLinuxIpHelper::ReadHost()
{
    // The NetBIOS settings come from the links' leases.
    CNetlink netlink = TRY(CNetlink::Open(m_access.Kernel()));
    const std::shared_ptr<const CDhcpClients> clients = DhcpClients();
    const CDhcpClients& dhcp = *clients;
    const std::vector<SNetlinkLink> links = TRY(LeaseLinks(netlink, dhcp));
    std::vector<SDhcpLease> leases;
    for (const SNetlinkLink& link : links)
    {
        if (IsLoopback(link))
            continue;
        const SDhcpLink dhcpLink = DhcpLink(link);
        if (const CDhcpClient* client = dhcp.ManagerOf(dhcpLink))
            if (auto lease = LeaseOf(*client, dhcpLink); lease && !lease->Released)
                leases.push_back(std::move(*lease));
    }
    return ReadHostRecord(m_access.Files(), leases);
}

CResult<std::vector<SAdapterRecord>> CLinuxIpHelper::ReadAdapters()
{
    CNetlink netlink = TRY(CNetlink::Open(m_access.Kernel()));
    const auto links = TRY(netlink.DumpLinks());
    auto addresses = TRY(netlink.DumpAddresses(AF_INET));
    auto addresses6 = TRY(netlink.DumpAddresses(AF_INET6));
    addresses.reserve(addresses.size() + addresses6.size());
    std::move(addresses6.begin(), addresses6.end(), std::back_inserter(addresses));
    const auto gateways = TRY(netlink.DumpDefaultGateways());
    return BuildAdapterRecords(links, addresses, gateways, *DhcpClients(),
                               ReadClock(m_access.Clock()));
}

CResult<std::vector<SInterfaceEntry>> CLinuxIpHelper::ReadInterfaces()
{
    CNetlink netlink = TRY(CNetlink::Open(m_access.Kernel()));
    const auto links = TRY(netlink.DumpLinks());
    std::vector<SInterfaceEntry> entries;
    for (const SNetlinkLink& link : links)
        if (!IsLoopback(link))
            entries.push_back({static_cast<ULONG>(link.Index), Utf16FromUtf8(link.Name)});
    return entries;
}

DWORD CLinuxIpHelper::Release(const IP_ADAPTER_INDEX_MAP& entry)
{
    const DWORD result =
        ChangeLease(m_access, m_released, entry.Index, EntryName(entry), ELeaseAction::Release);
    DropDhcpClients();
    return result;
}

DWORD CLinuxIpHelper::Renew(const IP_ADAPTER_INDEX_MAP& entry)
{
    const DWORD result =
        ChangeLease(m_access, m_released, entry.Index, EntryName(entry), ELeaseAction::Renew);
    DropDhcpClients();
    return result;
}
