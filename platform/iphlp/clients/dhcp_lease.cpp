/*
 * Turns a client's named option values into an SDhcpLease and fills in the times the client did
 * not keep. SetLeaseOption finds the key in a fixed table whose setter parses the text into one
 * field. CompleteLease is meant to run after all options are set, because it reads LeaseTime and
 * Infinite to derive Obtained or Expires.
 */
#include "clients/dhcp_lease.h"
#include "system/files/system_files.h"
#include "system/text.h"

#include <algorithm>

namespace
{

// Trims, parses and keeps the number only within [low, high], both ends included; text that does
// not parse also gives nullopt.
std::optional<std::int64_t> NumberIn(std::string_view value, std::int64_t low, std::int64_t high)
{
    const auto number = ParseNumber(Trim(value));
    if (!number || *number < low || *number > high)
        return std::nullopt;
    return number;
}

struct SOptionRow
{
    std::string_view Key;
    void (*Set)(SDhcpLease&, std::string_view);
};

const SOptionRow OPTIONS[] = {
    {"ip_address",
     [](SDhcpLease& lease, std::string_view value) { lease.Address = ParseIPv4(Trim(value)); }},
    {"dhcp_server_identifier",
     [](SDhcpLease& lease, std::string_view value) { lease.Server = ParseIPv4(Trim(value)); }},
    {"netbios_name_servers",
     [](SDhcpLease& lease, std::string_view value)
     {
         // Cleared first so that a repeated key replaces the list, and words that are not IPv4
         // addresses are skipped rather than failing the whole list.
         lease.WinsServers.clear();
         for (const std::string_view word : SplitWords(value))
             if (const auto address = ParseIPv4(word))
                 lease.WinsServers.push_back(*address);
     }},
    {"netbios_node_type",
     [](SDhcpLease& lease, std::string_view value)
     {
         // One byte on the wire.
         if (const auto type = NumberIn(value, 0, 255))
             lease.NodeType = static_cast<unsigned>(*type);
     }},
    {"netbios_scope",
     [](SDhcpLease& lease, std::string_view value) { lease.ScopeId = std::string(value); }},
    {"dhcp_lease_time",
     [](SDhcpLease& lease, std::string_view value)
     {
         // The upper bound is the largest uint32, so the cast cannot wrap: "-1" or "4294967296"
         // leave LeaseTime unset.
         if (const auto seconds = NumberIn(value, 0, DHCP_INFINITE_LEASE))
             lease.LeaseTime = static_cast<std::uint32_t>(*seconds);
     }},
};

} // namespace

bool SetLeaseOption(SDhcpLease& lease, std::string_view key, std::string_view value)
{
    // Linear search over the table; only an exact key matches.
    const auto row = std::find_if(std::begin(OPTIONS), std::end(OPTIONS),
                                  [&](const SOptionRow& r) { return r.Key == key; });
    if (row == std::end(OPTIONS))
        return false;
    // True is returned even when the setter rejected the value, since the key itself is one the
    // layer reads.
    row->Set(lease, value);
    return true;
}

void CompleteLease(SDhcpLease& lease, std::optional<std::int64_t> obtained,
                   std::optional<std::int64_t> expires)
{
    // Infinite is never cleared here; a lease time of 0xFFFFFFFF also makes it infinite.
    lease.Infinite = lease.Infinite || lease.LeaseTime == DHCP_INFINITE_LEASE;
    const std::int64_t length = lease.LeaseTime.value_or(0);
    std::int64_t time = 0;
    if (obtained)
    {
        lease.Obtained = obtained;
        // A kept end wins over one worked out; otherwise obtained 1000 with a lease time of 3600
        // gives Expires 4600.
        if (!lease.Infinite && expires)
            lease.Expires = expires;
        else if (!lease.Infinite && lease.LeaseTime &&
                 !__builtin_add_overflow(*obtained, length, &time))
            lease.Expires = time;
    }
    else if (expires)
    {
        // An infinite lease written with an end (dhclient adds 2^32-1 seconds to its start)
        // still tells when it came.
        if (!lease.Infinite)
            lease.Expires = expires;
        // Runs for infinite leases too: an end of start + 4294967295 minus a length of 4294967295
        // gives back the start.
        if (lease.LeaseTime && !__builtin_sub_overflow(*expires, length, &time))
            lease.Obtained = time;
    }
}
