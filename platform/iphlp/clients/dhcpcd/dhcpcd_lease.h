// dhcpcd's lease in the two forms the layer reads: the stored DHCP message of the lease
// file, and what its command line tool prints.
#pragma once

#include "clients/dhcp_lease.h"
#include "clients/dhcpcd/dhcpcd_commands.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A DHCP message as dhcpcd keeps its lease: BOOTP header, magic cookie, options. The lease
// in a stored DHCP acknowledgement received at `obtained`; nullopt when the bytes are no
// DHCP message.
std::optional<SDhcpLease> ParseDhcpLeasePacket(std::span<const std::uint8_t> packet,
                                               std::int64_t obtained);

// The option codes of such a message, in order; none when the bytes are no DHCP message.
std::vector<std::uint8_t> DhcpLeasePacketCodes(std::span<const std::uint8_t> packet);

// The lease as the command line tool prints it ("-U": key=value lines). The daemon keeps
// its lease file readable by root alone; any user may ask the daemon through its
// unprivileged socket, which is what the tool does.
std::vector<std::string> DhcpcdDumpCommand(const std::string& program, const SDhcpcdDaemon& daemon,
                                           const std::string& interfaceName);
// obtained: when the lease was written (the lease file's time, which anyone may read).
std::optional<SDhcpLease> ParseDhcpcdDump(std::string_view text, std::int64_t obtained);
