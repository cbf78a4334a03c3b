/*
 * Turns one netlink link and its addresses into the record GetAdapterLinkInfo reports. A fixed
 * table maps the kernel's operational state onto the IfOperStatus* constants, and the IFF_UP and
 * IFF_LOWER_UP flags become the admin and carrier states. Each IPv4 or IPv6 address is copied with
 * its prefix length, scope, flags, two lifetimes and printed text.
 */
#include "api/link_info.h"

#include <arpa/inet.h>
#include <linux/if.h>

namespace
{

struct SOperRow
{
    std::uint8_t OperState; // IF_OPER_*
    UINT Status;
};

const SOperRow OPER_STATES[] = {
    {IF_OPER_UNKNOWN, IfOperStatusUnknown}, {IF_OPER_NOTPRESENT, IfOperStatusNotPresent},
    {IF_OPER_DOWN, IfOperStatusDown},       {IF_OPER_LOWERLAYERDOWN, IfOperStatusLowerLayerDown},
    {IF_OPER_TESTING, IfOperStatusTesting}, {IF_OPER_DORMANT, IfOperStatusDormant},
    {IF_OPER_UP, IfOperStatusUp},
};

// IFA_CACHEINFO's INFINITY_LIFE_TIME is the same all-ones value; an address the kernel gave
// no lifetimes for has none to run out.
DWORD Lifetime(const std::optional<ifa_cacheinfo>& cache, std::uint32_t ifa_cacheinfo::* field)
{
    return cache ? (*cache).*field : ADDRESS_LIFETIME_INFINITE;
}

std::string AddressText(const SNetlinkAddress& address)
{
    char text[INET6_ADDRSTRLEN] = {};
    const void* bytes = address.Family == AF_INET
                            ? static_cast<const void*>(&address.Address)
                            : static_cast<const void*>(address.Address6.data());
    // If inet_ntop fails, the address is reported with empty text rather than dropped, so the
    // other fields of its entry still reach the caller.
    return inet_ntop(address.Family, bytes, text, sizeof text) ? text : "";
}

} // namespace

UINT OperStatus(std::optional<std::uint8_t> operState)
{
    // A state that is absent, or that has no row in the table, falls through to the unknown
    // status.
    if (operState)
        for (const SOperRow& row : OPER_STATES)
            if (row.OperState == *operState)
                return row.Status;
    return IfOperStatusUnknown;
}

SLinkInfoRecord LinkInfoRecord(const SNetlinkLink& link,
                               std::span<const SNetlinkAddress* const> addresses)
{
    SLinkInfoRecord info;
    info.OperStatus = OperStatus(link.OperState);
    info.AdminUp = (link.Flags & IFF_UP) ? TRUE : FALSE;
    info.Carrier = (link.Flags & IFF_LOWER_UP) ? TRUE : FALSE;
    info.Mtu = link.Mtu;
    info.Addresses.reserve(addresses.size());
    for (const SNetlinkAddress* address : addresses)
    {
        // Skipping other families here means AddressText only ever sees addresses of 4 or 16
        // bytes, the sizes inet_ntop reads for AF_INET and AF_INET6.
        if (address->Family != AF_INET && address->Family != AF_INET6)
            continue;
        info.Addresses.push_back(
            {static_cast<USHORT>(address->Family), static_cast<BYTE>(address->PrefixLength),
             static_cast<BYTE>(address->Scope), address->Flags,
             Lifetime(address->CacheInfo, &ifa_cacheinfo::ifa_valid),
             Lifetime(address->CacheInfo, &ifa_cacheinfo::ifa_prefered), AddressText(*address)});
    }
    return info;
}
