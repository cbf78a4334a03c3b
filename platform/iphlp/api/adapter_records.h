// Joins the kernel's links, addresses and default routes with what the DHCP clients know
// into one adapter record per link but loopback, in the kernel's order.
#pragma once

#include "api/backend.h"
#include "clients/dhcp_clients.h"
#include "kernel/netlink.h"
#include "system/wall_clock.h"

#include <cstdint>
#include <string_view>
#include <vector>

struct SClockReading
{
    std::int64_t Now = 0;                // seconds since 1970
    std::int64_t UptimeCentiseconds = 0; // the clock of IFA_CACHEINFO's stamps
};

// The time of day from the clock, the time since boot from the kernel's own clock.
SClockReading ReadClock(CWallClock& clock);

// The adapter type for an ARPHRD_* link type.
UINT AdapterType(unsigned linkType);

// The public constant for a client of the table, by its name; DHCP_CLIENT_NONE for another.
UINT DhcpClientConstant(std::string_view clientName);

SDhcpLink DhcpLink(const SNetlinkLink& link);
bool IsLoopback(const SNetlinkLink& link);

// addresses: both families, each in the kernel's order; the records' own fields take the
// IPv4 ones alone.
std::vector<SAdapterRecord> BuildAdapterRecords(const std::vector<SNetlinkLink>& links,
                                                const std::vector<SNetlinkAddress>& addresses,
                                                const std::vector<SNetlinkGateway>& gateways,
                                                const CDhcpClients& dhcp, SClockReading clock);
