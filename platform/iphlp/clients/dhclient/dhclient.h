// ISC dhclient: found running from /proc (its -lf argument and interface names) or from
// the pid files of a bare start (/run/dhclient.pid) and of Debian's ifupdown
// (/run/dhclient.IFACE.pid); leases from its text lease files.
#pragma once

#include "clients/dhclient/dhclient_leases.h"
#include "clients/local_dhcp_client.h"
#include "system/process_table.h"
#include "system/result.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

// Where dhclient is installed.
inline constexpr std::string_view DHCLIENT_PROGRAMS[] = {"/usr/sbin/dhclient", "/sbin/dhclient"};

class CDhclient : public CLocalDhcpClient
{
public:
    CDhclient(const CSystemAccess& access, const CProcessTable& processes,
              CReleasedLinks& released);

    std::string_view Name() const override { return "dhclient"; }
    bool Manages(const SDhcpLink& link) const override;
    std::optional<SDhcpLease> Lease(const SDhcpLink& link) const override;
    std::optional<std::vector<std::string>> LeaseLinkNames() const override;

    DWORD Release(const SDhcpLink& link) override;
    DWORD Renew(const SDhcpLink& link) override;

    struct SDaemon
    {
        int Pid = 0;
        // The process held since it was found to be this daemon; null where none can be held.
        std::shared_ptr<const CProcessHandle> Process;
        std::vector<std::string> Arguments;  // as started, program first
        std::vector<std::string> Interfaces; // none: every broadcast link
        std::string LeaseFile;
        // Started with -d: it stays in the foreground of whoever started it, a service
        // manager that starts it again when it ends, or stops watching when it ends well.
        bool Foreground = false;
    };
    // What a dhclient command line says; nullopt for one-shot commands (-r, -x) and DHCPv6.
    static std::optional<SDaemon> DaemonFromArguments(const std::vector<std::string>& arguments);

private:
    // What the snapshot finds, in this order: the daemons /proc shows, those only a pid file
    // names (seen: the pids found already), then the lease files.
    void FindRunningDaemons(const CProcessTable& processes, std::unordered_set<int>& seen);
    void FindDaemonsOfPidFiles(const CProcessTable& processes, std::unordered_set<int>& seen);
    void ReadLeaseFiles();
    // A command line with every file it names trusted; nullopt when one is not.
    std::optional<std::vector<std::string>>
    TrustedArguments(const std::vector<std::string>& arguments) const;

    // The program for an action on the link: none for a name dhclient would read as an
    // option (ERROR_INVALID_NAME) or without dhclient (ERROR_NOT_SUPPORTED).
    CResult<std::string> ProgramFor(const SDhcpLink& link) const;
    const SDaemon* DaemonFor(const SDhcpLink& link) const;
    std::string LeaseFileFor(const SDhcpLink& link) const;
    const std::vector<SDhclientLease>* Leases(const std::string& file) const;
    const SDaemon* DaemonWithPidFile(const std::string& pidFile) const;
    // The options to repeat to the client for a link that has no daemon now.
    std::vector<std::string> OptionsWithoutDaemon(const SDhcpLink& link) const;
    // The links a daemon keeps once it no longer serves the released one.
    std::vector<std::string> OthersOf(const SDaemon& daemon, const SDhcpLink& link) const;
    // Ends the daemon through the handle it is held by, and takes away its pid file while that
    // still names it; NO_ERROR also when it had ended already.
    DWORD StopHeld(const SDaemon& daemon) const;
    // The link's lease as the file says now, not as the snapshot read it.
    std::optional<SDhcpLease> FreshLease(const SDhcpLink& link, const std::string& file) const;

    std::vector<SDaemon> m_daemons;
    std::unordered_map<std::string, std::vector<SDhclientLease>> m_leaseFiles; // by path
};
