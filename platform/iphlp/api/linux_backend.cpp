#include "api/linux_backend.h"
#include "api/adapter_records.h"
#include "clients/dhcp_clients.h"
#include "host/host_record.h"
#include "kernel/netlink.h"

#include <algorithm>

CLinuxIpHelper::CLinuxIpHelper(CSystemFiles files) : m_files(std::move(files)) {}

namespace
{
// Long enough for the reads of one dialog action, short enough that nothing a user does in
// between can go unseen.
constexpr auto DHCP_VIEW_KEPT = std::chrono::seconds(1);
} // namespace

std::shared_ptr<const CDhcpClients> CLinuxIpHelper::DhcpClients()
{
    const std::lock_guard lock(m_dhcpMutex);
    if (!m_dhcp || std::chrono::steady_clock::now() - m_dhcpTaken > DHCP_VIEW_KEPT)
    {
        m_dhcp = std::make_shared<const CDhcpClients>(m_files);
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
    using Result = CResult<std::vector<SNetlinkLink>>;
    const std::optional<std::vector<std::string>> names = dhcp.LeaseLinkNames();
    if (!names)
        return netlink.DumpLinks();
    std::vector<SNetlinkLink> links;
    for (const std::string& name : *names)
    {
        CResult<std::optional<SNetlinkLink>> link = netlink.GetLink(name);
        if (!link.Ok())
            return Result::Failure(link.Error());
        if (link.Value())
            links.push_back(std::move(*link.Value()));
    }
    std::sort(links.begin(), links.end(),
              [](const SNetlinkLink& a, const SNetlinkLink& b) { return a.Index < b.Index; });
    return links;
}

} // namespace

CResult<SHostRecord> CLinuxIpHelper::ReadHost()
{
    // The NetBIOS settings come from the links' leases.
    CResult<CNetlink> netlink = CNetlink::Open();
    if (!netlink.Ok())
        return CResult<SHostRecord>::Failure(netlink.Error());
    const std::shared_ptr<const CDhcpClients> clients = DhcpClients();
    const CDhcpClients& dhcp = *clients;
    CResult<std::vector<SNetlinkLink>> links = LeaseLinks(netlink.Value(), dhcp);
    if (!links.Ok())
        return CResult<SHostRecord>::Failure(links.Error());
    std::vector<SDhcpLease> leases;
    for (const SNetlinkLink& link : links.Value())
    {
        if (IsLoopback(link))
            continue;
        const SDhcpLink dhcpLink = DhcpLink(link);
        if (const CDhcpClient* client = dhcp.ManagerOf(dhcpLink))
            if (auto lease = client->Lease(dhcpLink); lease && !lease->Released)
                leases.push_back(std::move(*lease));
    }
    return ReadHostRecord(m_files, leases);
}

CResult<std::vector<SAdapterRecord>> CLinuxIpHelper::ReadAdapters()
{
    using Result = CResult<std::vector<SAdapterRecord>>;
    CResult<CNetlink> netlink = CNetlink::Open();
    if (!netlink.Ok())
        return Result::Failure(netlink.Error());
    auto links = netlink.Value().DumpLinks();
    if (!links.Ok())
        return Result::Failure(links.Error());
    auto addresses = netlink.Value().DumpAddresses();
    if (!addresses.Ok())
        return Result::Failure(addresses.Error());
    auto gateways = netlink.Value().DumpDefaultGateways();
    if (!gateways.Ok())
        return Result::Failure(gateways.Error());
    return BuildAdapterRecords(links.Value(), addresses.Value(), gateways.Value(), *DhcpClients(),
                               ReadClock());
}

CResult<std::vector<SInterfaceEntry>> CLinuxIpHelper::ReadInterfaces()
{
    using Result = CResult<std::vector<SInterfaceEntry>>;
    CResult<CNetlink> netlink = CNetlink::Open();
    if (!netlink.Ok())
        return Result::Failure(netlink.Error());
    auto links = netlink.Value().DumpLinks();
    if (!links.Ok())
        return Result::Failure(links.Error());
    std::vector<SInterfaceEntry> entries;
    for (const SNetlinkLink& link : links.Value())
        if (!IsLoopback(link))
            entries.push_back({static_cast<ULONG>(link.Index), InterfaceNameUtf16(link.Name)});
    return entries;
}

DWORD CLinuxIpHelper::Release(const IP_ADAPTER_INDEX_MAP& entry)
{
    const DWORD result = ChangeLease(m_files, entry.Index, &CDhcpClient::Release);
    DropDhcpClients();
    return result;
}

DWORD CLinuxIpHelper::Renew(const IP_ADAPTER_INDEX_MAP& entry)
{
    const DWORD result = ChangeLease(m_files, entry.Index, &CDhcpClient::Renew);
    DropDhcpClients();
    return result;
}

std::u16string InterfaceNameUtf16(std::string_view name)
{
    std::u16string wide;
    std::size_t i = 0;
    while (i < name.size())
    {
        const auto lead = static_cast<unsigned char>(name[i]);
        const int length = lead < 0x80         ? 1
                           : (lead >> 5) == 6  ? 2
                           : (lead >> 4) == 14 ? 3
                           : (lead >> 3) == 30 ? 4
                                               : 0;
        char32_t code = length == 1   ? lead
                        : length == 2 ? lead & 0x1F
                        : length == 3 ? lead & 0x0F
                                      : lead & 0x07;
        bool valid = length > 0 && i + length <= name.size();
        for (int k = 1; valid && k < length; ++k)
        {
            const auto next = static_cast<unsigned char>(name[i + k]);
            valid = (next >> 6) == 2;
            code = code << 6 | (next & 0x3F);
        }
        constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        valid = valid && code >= smallest[length] && code <= 0x10FFFF &&
                !(code >= 0xD800 && code <= 0xDFFF);
        if (!valid)
        {
            wide += u'\uFFFD';
            ++i;
            continue;
        }
        if (code >= 0x10000)
        {
            code -= 0x10000;
            wide += static_cast<char16_t>(0xD800 + (code >> 10));
            wide += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        }
        else
            wide += static_cast<char16_t>(code);
        i += static_cast<std::size_t>(length);
    }
    return wide;
}
