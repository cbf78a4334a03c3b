// What systemd-networkd says of its links: Manager.Describe's JSON, its lease files
// /run/systemd/netif/leases/IFINDEX (headed "private data, do not parse", but the only place
// that names the DHCP server and lease time of 252) and the .network files it runs.
#pragma once

#include "clients/dhcp_lease.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SNetworkdLink
{
    int Index = 0;
    std::string Name;
    std::string AdministrativeState; // "configured", "unmanaged", ...
    std::string NetworkFile;         // empty when no .network file matched
    bool HasDhcp4Address = false;    // an address networkd set from a DHCPv4 lease
};

// The links of Describe's JSON; empty when the text is no such JSON.
std::vector<SNetworkdLink> NetworkdLinks(std::string_view describe);

// Whether networkd configures the link (as opposed to leaving it alone or having lost it).
bool NetworkdConfigures(const SNetworkdLink& link);

// A lease file's lease; the file was written when the lease was obtained or renewed.
SDhcpLease NetworkdLease(std::string_view text, std::optional<std::int64_t> written);

// Whether a .network file's [Network] section turns on the DHCPv4 client.
bool NetworkFileWantsDhcp4(std::string_view text);
