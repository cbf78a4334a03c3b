// dhcpcd: running per link (/run/dhcpcd/IFACE-4.pid, or IFACE.pid for both families) or
// as manager of all links (/run/dhcpcd/pid); the lease is the stored DHCP acknowledgement
// /var/lib/dhcpcd/IFACE.lease, obtained when the file was written.
#pragma once

#include "platform/iphlp/dhcp_client.h"
#include "platform/iphlp/process_table.h"

#include <unordered_set>

class CDhcpcd : public CDhcpClient
{
public:
    CDhcpcd(const CSystemFiles& files, const CProcessTable& processes);

    std::string_view Name() const override { return "dhcpcd"; }
    bool Manages(const SDhcpLink& link) const override;
    std::optional<SDhcpLease> Lease(const SDhcpLink& link) const override;
    std::optional<std::vector<std::string>> LeaseLinkNames() const override;

private:
    const CSystemFiles& m_files;
    std::unordered_set<std::string> m_running; // links with a daemon of their own
    bool m_bManager = false;
    std::unordered_set<std::string> m_leases; // links with a lease file
};
