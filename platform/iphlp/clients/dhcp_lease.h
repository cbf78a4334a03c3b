// What a DHCP client knows of an interface's current lease. Addresses in network order;
// times in seconds since 1970, absent when the client keeps none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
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
