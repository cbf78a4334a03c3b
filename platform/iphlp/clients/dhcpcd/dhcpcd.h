// dhcpcd: running per link (/run/dhcpcd/IFACE-4.pid, or IFACE.pid for both families) or
// as manager of all links (/run/dhcpcd/pid); the lease is the stored DHCP acknowledgement
// /var/lib/dhcpcd/IFACE.lease, obtained when the file was written.
#pragma once

#include "clients/dhcp_client.h"
#include "clients/dhcpcd/dhcpcd_commands.h"
#include "clients/released_links.h"
#include "system/process_table.h"

#include <unordered_map>
#include <unordered_set>

// Where dhcpcd is installed.
inline const std::vector<std::string> DHCPCD_PATHS = {"/usr/sbin/dhcpcd", "/sbin/dhcpcd"};

// Where dhcpcd keeps the lease of a link.
std::string DhcpcdLeaseFile(std::string_view name);

class CDhcpcd : public CDhcpClient
{
public:
    CDhcpcd(const CSystemAccess& access, const CProcessTable& processes, CReleasedLinks& released);

    std::string_view Name() const override { return "dhcpcd"; }
    bool Manages(const SDhcpLink& link) const override;
    std::optional<SDhcpLease> Lease(const SDhcpLink& link) const override;
    std::optional<std::vector<std::string>> LeaseLinkNames() const override;
    bool NeedsRoot() const override { return true; }

    DWORD Release(const SDhcpLink& link) override;
    DWORD Renew(const SDhcpLink& link) override;

private:
    // The daemon that answers for the link, its own or the manager.
    std::optional<SDhcpcdDaemon> DaemonFor(const SDhcpLink& link) const;
    DWORD RenewRunning(const SDhcpLink& link, const SDhcpcdDaemon& daemon);
    DWORD Restart(const SDhcpLink& link, const std::vector<std::string>& command);
    // The lease as the daemon tells any user, for when its file is not readable.
    std::optional<SDhcpLease> LeaseFromDaemon(const SDhcpLink& link, std::int64_t written) const;

    const CSystemFiles& m_files;
    CProgramRunner& m_programs;
    CReleasedLinks& m_released;
    std::unordered_map<std::string, SDhcpcdDaemon> m_running; // links with a daemon of their own
    std::optional<SDhcpcdDaemon> m_manager;
    std::unordered_set<std::string> m_leases; // links with a lease file
};
