// ISC dhclient's lease file: a `lease { ... }` block is appended on every bind, renew and
// release; the last block of an interface is its current lease.
#pragma once

#include "clients/dhcp_lease.h"

#include <string>
#include <string_view>
#include <vector>

struct SDhclientLease
{
    std::string Interface;
    SDhcpLease Lease;
};

// The IPv4 lease blocks in file order; other blocks and unknown statements are skipped.
std::vector<SDhclientLease> ParseDhclientLeases(std::string_view text);

// The current lease of an interface. A release block keeps the obtained time of the
// lease it gave back.
std::optional<SDhcpLease> CurrentDhclientLease(const std::vector<SDhclientLease>& leases,
                                               std::string_view interfaceName);
