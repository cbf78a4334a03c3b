// What systemd-networkd says of its links: Manager.Describe's JSON, its lease files
// /run/systemd/netif/leases/IFINDEX (headed "private data, do not parse", but the only place
// that names the DHCP server and lease time of 252) and the .network files it runs.
#pragma once

#include "clients/dhcp_lease.h"

class CSystemFiles;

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
// What a file's last DHCP= in [Network] says of DHCPv4; nullopt when it sets none (a drop-in
// that leaves DHCP= to the files before it).
std::optional<bool> NetworkFileDhcp4(std::string_view text);

// The drop-ins of a .network file (NAME.network.d/*.conf in networkd's folders), in the order
// networkd applies them: by file name, and for one name the file of the folder first in
// NETWORK_FOLDERS only.
std::vector<std::string> NetworkDropIns(const CSystemFiles& files, std::string_view networkFile);

// Whether networkd runs the DHCPv4 client on a link of this .network file: the file, then
// its drop-ins, the last DHCP= counting.
bool NetworkWantsDhcp4(const CSystemFiles& files, std::string_view networkFile);
