// dhcpcd: running per link (/run/dhcpcd/IFACE-4.pid, or IFACE.pid for both families) or
// as manager of all links (/run/dhcpcd/pid); the lease is the stored DHCP acknowledgement
// /var/lib/dhcpcd/IFACE.lease, obtained when the file was written.
#pragma once

#include "clients/local_dhcp_client.h"
#include "clients/dhcpcd/dhcpcd_commands.h"
#include "system/process_table.h"
#include "system/service_manager.h"

#include <unordered_map>
#include <unordered_set>

// Where dhcpcd is installed.
inline constexpr std::string_view DHCPCD_PROGRAMS[] = {"/usr/sbin/dhcpcd", "/sbin/dhcpcd"};

// A manager's pid file.
inline constexpr std::string_view DHCPCD_MANAGER_PID_FILE = "/run/dhcpcd/pid";

// Where dhcpcd keeps the lease of a link.
std::string DhcpcdLeaseFile(std::string_view name);

class CDhcpcd : public CLocalDhcpClient
{
public:
    CDhcpcd(const CSystemAccess& access, const CProcessTable& processes, CReleasedLinks& released);

    std::string_view Name() const override { return "dhcpcd"; }
    bool Manages(const SDhcpLink& link) const override;
    std::optional<SDhcpLease> Lease(const SDhcpLink& link) const override;
    std::optional<std::vector<std::string>> LeaseLinkNames() const override;

    DWORD Release(const SDhcpLink& link) override;
    DWORD Renew(const SDhcpLink& link) override;

private:
    // The daemon that answers for the link, its own or the manager.
    std::optional<SDhcpcdDaemon> DaemonFor(const SDhcpLink& link) const;
    DWORD RenewRunning(const SDhcpLink& link, SDhcpcdDaemon daemon);
    DWORD Restart(const SDhcpLink& link, const std::vector<std::string>& command);
    // How the daemon is started again, with what the layer may keep of how it was started.
    std::vector<std::string> StartCommand(const std::string& program, const SDhcpcdDaemon& daemon,
                                          const SDhcpLink& link) const;
    // A manager takes one command on its control socket in its life (dhcpcd 9.4): the one
    // that no longer listens is stopped and started again, as its service would start it,
    // off every link the layer released but the one asked for; daemon is then the new one.
    // Whose the stopped manager was: a service's runs the new one as its main process too.
    CResult<SDaemonOrigin> RestartManager(SDhcpcdDaemon& daemon,
                                          const std::vector<std::string>& command,
                                          const SDhcpLink& link);
    // The manager ended by its signal, and its socket gone with it.
    DWORD StopManager(const std::shared_ptr<const CProcessHandle>& manager,
                      const std::string& socket);
    // A manager's start command and the released links it keeps off.
    struct SManagerStart
    {
        std::vector<std::string> Command;
        std::vector<std::string> Denied; // names; none: the command as it was given
        // What the manager's service is told to run: nothing (its own command) while no link
        // is kept off.
        std::vector<std::string> ServiceCommand() const
        {
            return Denied.empty() ? std::vector<std::string>{} : Command;
        }
    };
    // command (a manager's start) off every link released through dhcpcd but the one with
    // index except.
    SManagerStart ManagerCommand(const std::vector<std::string>& command, int except) const;
    // Under systemd, the service whose main process the manager is (origin) starts it off the
    // links released in it from now on, whoever restarts it; with none released, as it would.
    void KeepReleasedOffOnRestart(const SDaemonOrigin& origin,
                                  const std::vector<std::string>& command);
    // The lease as the daemon tells any user, for when its file is not readable.
    std::optional<SDhcpLease> LeaseFromDaemon(const SDhcpLink& link, std::int64_t written) const;

    const CProcessTable& m_processes;
    std::unordered_map<std::string, SDhcpcdDaemon> m_running; // links with a daemon of their own
    std::optional<SDhcpcdDaemon> m_manager;
    std::unordered_set<std::string> m_leases; // links with a lease file
};
