/*
 * Maps the kernel's link state, address scope and address flag bits to the JSON document's fixed
 * keys through three small tables, each scanned in order. OperStateKey decides its special cases
 * before the table lookup. AddressScopeKey falls back to the scope's number. AddressFlagKeys emits
 * keys in table order, filtered by the address's family.
 */
#include "link_keys.h"

#include <linux/if_addr.h>
#include <linux/rtnetlink.h>

namespace
{

struct SOperRow
{
    UINT Status;
    const char* Key;
};

const SOperRow OPER_STATES[] = {
    {IfOperStatusUp, "up"},
    {IfOperStatusDown, "down"},
    {IfOperStatusTesting, "testing"},
    {IfOperStatusDormant, "dormant"},
    {IfOperStatusNotPresent, "not_present"},
    {IfOperStatusLowerLayerDown, "no_carrier"},
};

struct SScopeRow
{
    unsigned Scope;
    const char* Key;
};

const SScopeRow SCOPES[] = {
    {RT_SCOPE_UNIVERSE, "global"},
    {RT_SCOPE_SITE, "site"},
    {RT_SCOPE_LINK, "link"},
    {RT_SCOPE_HOST, "host"},
};

struct SFlagRow
{
    unsigned Flag;
    const char* Key;
    bool Ipv6; // IFA_F_TEMPORARY and IFA_F_SECONDARY are one bit, told apart by family
};

// Permanent and noprefixroute have a row for each family so they apply to both. A row matches only
// its own family, so an IPv4 address with the shared bit set reads "secondary" and an IPv6 one
// "temporary".
const SFlagRow FLAGS[] = {
    {IFA_F_PERMANENT, "permanent", false},        {IFA_F_PERMANENT, "permanent", true},
    {IFA_F_TEMPORARY, "temporary", true},         {IFA_F_DEPRECATED, "deprecated", true},
    {IFA_F_TENTATIVE, "tentative", true},         {IFA_F_DADFAILED, "dad_failed", true},
    {IFA_F_SECONDARY, "secondary", false},        {IFA_F_NOPREFIXROUTE, "noprefixroute", false},
    {IFA_F_NOPREFIXROUTE, "noprefixroute", true},
};

} // namespace

std::string OperStateKey(const SAdapterFacts& adapter)
{
    // Switched off is down whatever the carrier; switched on without a carrier is what a
    // person looks for when a cable or peer is missing.
    if (!adapter.LinkRead)
        return "unknown";
    if (!adapter.AdminUp)
        return "down";
    // A missing carrier counts only with a down or lower-layer-down status: admin up, no carrier
    // and dormant still reads "dormant".
    if (!adapter.Carrier && (adapter.OperStatus == IfOperStatusDown ||
                             adapter.OperStatus == IfOperStatusLowerLayerDown))
        return "no_carrier";
    for (const SOperRow& row : OPER_STATES)
        if (row.Status == adapter.OperStatus)
            return row.Key;
    return "unknown";
}

std::string AddressScopeKey(unsigned scope)
{
    for (const SScopeRow& row : SCOPES)
        if (row.Scope == scope)
            return row.Key;
    return std::to_string(scope);
}

std::vector<std::string> AddressFlagKeys(const SAddressFacts& address)
{
    std::vector<std::string> keys;
    for (const SFlagRow& row : FLAGS)
        if (row.Ipv6 == address.Ipv6 && (address.Flags & row.Flag))
            keys.emplace_back(row.Key);
    return keys;
}
