// The host's part of the configuration: names, DNS servers, NetBIOS settings, forwarding.
#pragma once

#include "records/records.h"
#include "clients/dhcp_lease.h"
#include "system/files/system_files.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// leases: the current leases of the DHCP-managed links, in link order.
SHostRecord ReadHostRecord(const CSystemFiles& files, const std::vector<SDhcpLease>& leases);

// The host's own entry in /etc/hosts: the domain of the canonical name on the first line
// that names hostName, "example.com" for "127.0.1.1 alpha.example.com alpha". Empty when
// that name has no domain part; nullopt when no line names the host.
std::optional<std::string> DomainFromHosts(std::string_view text, std::string_view hostName);

// The two NetBIOS settings of Samba's smb.conf the host record shows.
struct SSambaSettings
{
    bool WinsProxy = false; // "wins proxy", Samba's default no
    bool DnsProxy = true;   // "dns proxy", Samba's default yes
};

SSambaSettings ParseSmbConf(std::string_view text);
