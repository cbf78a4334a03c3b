// dhcpcd's lease as its command line tool prints it ("-U": key=value lines). The daemon
// keeps its lease file readable by root alone; any user may ask the daemon through its
// unprivileged socket, which is what the tool does.
#pragma once

#include "platform/iphlp/dhcp_lease.h"
#include "platform/iphlp/dhcpcd_commands.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

std::vector<std::string> DhcpcdDumpCommand(const std::string& program, const SDhcpcdDaemon& daemon,
                                           const std::string& interfaceName);
// obtained: when the lease was written (the lease file's time, which anyone may read).
std::optional<SDhcpLease> ParseDhcpcdDump(std::string_view text, std::int64_t obtained);
