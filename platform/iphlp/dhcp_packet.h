// A DHCP message as dhcpcd keeps its lease: BOOTP header, magic cookie, options.
#pragma once

#include "platform/iphlp/dhcp_lease.h"

#include <cstdint>
#include <span>

// The lease in a stored DHCP acknowledgement received at `obtained`; nullopt when the
// bytes are no DHCP message.
std::optional<SDhcpLease> ParseDhcpLeasePacket(std::span<const std::uint8_t> packet,
                                               std::int64_t obtained);
