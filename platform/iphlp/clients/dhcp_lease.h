// What a DHCP client knows of an interface's current lease. Addresses in network order;
// times in seconds since 1970, absent when the client keeps none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SDhcpLease
{
    std::optional<std::uint32_t> Address;
    std::optional<std::uint32_t> Server;    // option 54
    std::vector<std::uint32_t> WinsServers; // option 44
    std::optional<unsigned> NodeType;       // option 46
    std::optional<std::string> ScopeId;     // option 47
    std::optional<std::uint32_t> LeaseTime; // option 51, seconds
    std::optional<std::int64_t> Obtained;
    std::optional<std::int64_t> Expires;
    bool Infinite = false;
    bool Released = false; // given back; the times say when
};

constexpr std::uint32_t DHCP_INFINITE_LEASE = 0xFFFFFFFFu;

// Sets the field a client's name for a DHCP option stands for, as dhcpcd's dump and
// NetworkManager's options both name them after dhclient's ("ip_address",
// "dhcp_server_identifier", "netbios_name_servers", "netbios_node_type", "netbios_scope",
// "dhcp_lease_time"). A value out of its option's range sets nothing; false for a name the
// layer does not read.
bool SetLeaseOption(SDhcpLease& lease, std::string_view key, std::string_view value);

// The times a client did not keep, worked out from those it did: when the lease was
// obtained (dhcpcd, networkd: when the file was written) or when it runs out (dhclient,
// NetworkManager), and its length. An infinite lease has no end. A time that would not fit
// stays unknown rather than wrapping.
void CompleteLease(SDhcpLease& lease, std::optional<std::int64_t> obtained,
                   std::optional<std::int64_t> expires);
