/*
 * Builds one adapter record per non-loopback link, in the kernel's order, from netlink links,
 * addresses and default routes, plus what the DHCP clients report about each link.
 * BuildAdapterRecords first groups addresses and gateways by link index. It then fills each
 * record's identity, hardware address, IPv4 addresses with masks, gateways and DHCP lease fields.
 * Lease times come from the managing client where it keeps them, else from the kernel's cache info
 * on the link's addresses. A single SClockReading from ReadClock turns the kernel's uptime stamps
 * into wall-clock seconds.
 */
#include "api/adapter_records.h"
#include "api/link_info.h"
#include "system/text.h"

#include <arpa/inet.h>
#include <linux/if_arp.h>

#include <algorithm>
#include <ctime>
#include <limits>
#include <unordered_map>

namespace
{

// One row per ARPHRD_* type that AdapterType recognises; it scans the rows in order, and any type
// not listed maps to MIB_IF_TYPE_OTHER.
struct STypeRow
{
    unsigned LinkType;
    UINT AdapterType;
};

// Wireless links are ARPHRD_ETHER as well.
const STypeRow TYPES[] = {
    {ARPHRD_ETHER, MIB_IF_TYPE_ETHERNET},    {ARPHRD_IEEE802_TR, MIB_IF_TYPE_TOKENRING},
    {ARPHRD_FDDI, MIB_IF_TYPE_FDDI},         {ARPHRD_PPP, MIB_IF_TYPE_PPP},
    {ARPHRD_LOOPBACK, MIB_IF_TYPE_LOOPBACK}, {ARPHRD_SLIP, MIB_IF_TYPE_SLIP},
    {ARPHRD_CSLIP, MIB_IF_TYPE_SLIP},        {ARPHRD_SLIP6, MIB_IF_TYPE_SLIP},
    {ARPHRD_CSLIP6, MIB_IF_TYPE_SLIP},
};

struct SClientRow
{
    std::string_view Name; // CDhcpClient::Name()
    UINT Constant;
};

const SClientRow CLIENT_CONSTANTS[] = {
    {"dhclient", DHCP_CLIENT_DHCLIENT},
    {"dhcpcd", DHCP_CLIENT_DHCPCD},
    {"NetworkManager", DHCP_CLIENT_NETWORKMANAGER},
    {"systemd-networkd", DHCP_CLIENT_NETWORKD},
};

const std::string NO_ADDRESS = "0.0.0.0";
constexpr std::uint32_t FOREVER = 0xFFFFFFFFu; // INFINITY_LIFE_TIME of IFA_CACHEINFO

// Prefix 0 is handled apart because shifting a 32-bit value by 32 is undefined, and lengths above
// 32 are clamped to 32. Example: 24 gives 0xFFFFFFFF << 8 = 0xFFFFFF00, which after htonl formats
// as 255.255.255.0.
std::string MaskText(unsigned prefixLength)
{
    const std::uint32_t mask =
        prefixLength == 0 ? 0 : ~std::uint32_t{0} << (32 - std::min(prefixLength, 32u));
    return FormatIPv4(htonl(mask));
}

// Times before 1970 become 0, and times past the largest signed 32-bit second are capped there.
TIME32 ObtainedField(std::int64_t seconds)
{
    return static_cast<TIME32>(
        std::clamp<std::int64_t>(seconds, 0, std::numeric_limits<std::int32_t>::max()));
}

// The field is read unsigned; past its last second an expiry is as good as never.
TIME32 ExpiresField(std::int64_t seconds)
{
    // The value is clamped to at most LEASE_TIME_INFINITE, so anything above INT32_MAX wraps
    // negative in the signed field but reads back correctly as unsigned.
    return static_cast<TIME32>(
        static_cast<std::uint32_t>(std::clamp<std::int64_t>(seconds, 0, LEASE_TIME_INFINITE)));
}

// Where the client keeps no times, the kernel's lifetimes of the leased address say when it
// was last set and when it runs out.
void TimesFromKernel(const std::vector<const SNetlinkAddress*>& addresses,
                     const std::optional<SDhcpLease>& lease, SClockReading clock,
                     std::optional<std::int64_t>& obtained, std::optional<std::int64_t>& expires)
{
    // The leased address itself, else the first one that runs out.
    const SNetlinkAddress* chosen = nullptr;
    // Addresses without cache info carry no lifetimes and are skipped.
    for (const SNetlinkAddress* address : addresses)
    {
        if (!address->CacheInfo)
            continue;
        // A match on the leased address wins and ends the search, even if an earlier address was
        // already chosen as the fallback.
        if (lease && lease->Address == address->Address)
        {
            chosen = address;
            break;
        }
        if (!chosen && address->CacheInfo->ifa_valid != FOREVER)
            chosen = address;
    }
    if (!chosen)
        return;
    const ifa_cacheinfo& cache = *chosen->CacheInfo;
    // tstamp is in centiseconds since boot. Example: uptime 500000 and tstamp 320000 mean the
    // address was set 1800 s ago, so obtained = Now - 1800.
    if (!obtained)
        obtained = clock.Now - (clock.UptimeCentiseconds - cache.tstamp) / 100;
    // ifa_valid holds the seconds left, so expiry is Now plus that; a forever lifetime leaves
    // expires unset.
    if (!expires && cache.ifa_valid != FOREVER)
        expires = clock.Now + cache.ifa_valid;
}

void SetDhcp(SAdapterRecord& record, const std::optional<SDhcpLease>& lease,
             const std::vector<const SNetlinkAddress*>& addresses, SClockReading clock)
{
    // Set for any link a client manages, even when that client knows no lease.
    record.DhcpEnabled = 1;
    std::optional<std::int64_t> obtained, expires;
    bool infinite = false;
    if (lease)
    {
        if (lease->Server)
            record.DhcpServer = FormatIPv4(*lease->Server);
        if (!lease->WinsServers.empty())
        {
            record.HaveWins = TRUE;
            record.PrimaryWinsServer = FormatIPv4(lease->WinsServers[0]);
            if (lease->WinsServers.size() > 1)
                record.SecondaryWinsServer = FormatIPv4(lease->WinsServers[1]);
        }
        obtained = lease->Obtained;
        expires = lease->Expires;
        infinite = lease->Infinite;
    }
    // The kernel is consulted only for a missing time. An infinite lease needs no expiry, and
    // TimesFromKernel fills only unset values, so the client's times always take precedence.
    if (!obtained || (!expires && !infinite))
        TimesFromKernel(addresses, lease, clock, obtained, expires);
    record.LeaseObtained = obtained ? ObtainedField(*obtained) : 0;
    // Infinite overrides any expiry; a time that is still unknown is written as 0.
    record.LeaseExpires = infinite ? static_cast<TIME32>(LEASE_TIME_INFINITE)
                                   : (expires ? ExpiresField(*expires) : 0);
}

} // namespace

SClockReading ReadClock(CWallClock& clock)
{
    timespec monotonic{};
    clock_gettime(CLOCK_MONOTONIC, &monotonic);
    // tv_nsec / 10,000,000 gives hundredths of a second. Example: 12 s and 345,000,000 ns give
    // 1234 centiseconds.
    return {clock.Now(),
            static_cast<std::int64_t>(monotonic.tv_sec) * 100 + monotonic.tv_nsec / 10000000};
}

UINT AdapterType(unsigned linkType)
{
    for (const STypeRow& row : TYPES)
        if (row.LinkType == linkType)
            return row.AdapterType;
    return MIB_IF_TYPE_OTHER;
}

UINT DhcpClientConstant(std::string_view clientName)
{
    for (const SClientRow& row : CLIENT_CONSTANTS)
        if (row.Name == clientName)
            return row.Constant;
    return DHCP_CLIENT_NONE;
}

SDhcpLink DhcpLink(const SNetlinkLink& link)
{
    return {link.Index, link.Name, (link.Flags & IFF_BROADCAST) != 0};
}

bool IsLoopback(const SNetlinkLink& link)
{
    return (link.Flags & IFF_LOOPBACK) || link.Type == ARPHRD_LOOPBACK;
}

std::vector<SAdapterRecord> BuildAdapterRecords(const std::vector<SNetlinkLink>& links,
                                                const std::vector<SNetlinkAddress>& addresses,
                                                const std::vector<SNetlinkGateway>& gateways,
                                                const CDhcpClients& dhcp, SClockReading clock)
{
    // The IPv4 ones make the record; the link's facts report both families, IPv4 first.
    std::unordered_map<int, std::vector<const SNetlinkAddress*>> addressesOf, reportedOf;
    // Looping over families on the outside puts all IPv4 addresses before IPv6 in reportedOf,
    // while keeping the kernel's order within each family.
    for (const int family : {AF_INET, AF_INET6})
        for (const SNetlinkAddress& address : addresses)
            if (address.Family == family)
            {
                reportedOf[address.Index].push_back(&address);
                if (family == AF_INET)
                    addressesOf[address.Index].push_back(&address);
            }
    std::unordered_map<int, std::vector<const SNetlinkGateway*>> gatewaysOf;
    for (const SNetlinkGateway& gateway : gateways)
        gatewaysOf[gateway.Index].push_back(&gateway);
    // A static empty vector lets links without entries be handled by reference without inserting
    // into the maps.
    static const std::vector<const SNetlinkAddress*> noAddresses;

    std::vector<SAdapterRecord> records;
    records.reserve(links.size());
    for (const SNetlinkLink& link : links)
    {
        if (IsLoopback(link))
            continue;
        SAdapterRecord record;
        record.AdapterName = link.Name;
        record.Description = link.Name;
        record.Index = static_cast<DWORD>(link.Index);
        record.ComboIndex = record.Index;
        record.Type = AdapterType(link.Type);
        // A longer link address (InfiniBand, IPv6 tunnels) would show cut short: leave it out.
        if (link.Address.size() <= record.Address.size())
        {
            record.AddressLength = static_cast<UINT>(link.Address.size());
            std::copy(link.Address.begin(), link.Address.end(), record.Address.begin());
        }

        const auto found = addressesOf.find(link.Index);
        const auto& own = found == addressesOf.end() ? noAddresses : found->second;
        for (const SNetlinkAddress* address : own)
            record.IpAddresses.push_back(
                {FormatIPv4(address->Address), MaskText(address->PrefixLength)});
        if (record.IpAddresses.empty())
            record.IpAddresses.push_back({NO_ADDRESS, NO_ADDRESS});

        if (auto routes = gatewaysOf.find(link.Index); routes != gatewaysOf.end())
        {
            // The route the kernel takes first: lowest metric.
            std::stable_sort(routes->second.begin(), routes->second.end(),
                             [](auto* a, auto* b) { return a->Priority < b->Priority; });
            for (const SNetlinkGateway* gateway : routes->second)
                record.Gateways.push_back(FormatIPv4(gateway->Gateway));
        }
        // As with addresses, a link without a default route reports 0.0.0.0.
        if (record.Gateways.empty())
            record.Gateways.push_back(NO_ADDRESS);

        const SDhcpLink dhcpLink = DhcpLink(link);
        // Only a link that some client manages gets DHCP fields; SetDhcp sees just that link's
        // IPv4 addresses.
        if (const CDhcpClient* client = dhcp.ManagerOf(dhcpLink))
        {
            SetDhcp(record, LeaseOf(*client, dhcpLink), own, clock);
            record.DhcpClient = DhcpClientConstant(client->Name());
        }
        const auto reported = reportedOf.find(link.Index);
        // Unlike the record's own fields, link info receives both families.
        record.LinkInfo =
            LinkInfoRecord(link, reported == reportedOf.end() ? noAddresses : reported->second);
        records.push_back(std::move(record));
    }
    return records;
}
