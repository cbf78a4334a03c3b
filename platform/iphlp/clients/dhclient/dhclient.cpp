/*
 * Finds the running dhclient daemons and the lease files they, and daemons now gone, left behind,
 * so the DHCP layer can tell which links dhclient manages and what lease each holds. The
 * constructor runs three steps in order. First it collects daemons seen in the process table, then
 * daemons known only from pid files under /run, with the shared pid set keeping any daemon from
 * being counted twice. Last it reads those daemons' lease files and the ones in /var/lib/dhcp. A
 * link belongs to the first daemon that names it or, for a broadcast link, names no link at all.
 * Its lease comes from that daemon's file, the link's own file or the default one.
 */
#include "clients/dhclient/dhclient.h"
#include "clients/dhclient/dhclient_commands.h"
#include "system/client_limits.h"

#include <algorithm>
#include <unordered_set>

namespace
{

constexpr std::string_view LEASE_FOLDER = "/var/lib/dhcp";
constexpr std::string_view DEFAULT_LEASE_FILE = "/var/lib/dhcp/dhclient.leases";

std::string InterfaceLeaseFile(std::string_view name)
{
    // For example, "eth0" gives "/var/lib/dhcp/dhclient.eth0.leases".
    return std::string(LEASE_FOLDER) + "/dhclient." + std::string(name) + ".leases";
}

// "dhclient.IFACE.pid" -> IFACE; "" for the bare "dhclient.pid".
std::optional<std::string> PidFileInterface(std::string_view file)
{
    // Traces: "dhclient.eth0.pid" loses its prefix and "pid" to leave "eth0.", and the trailing
    // dot is dropped to give "eth0". "dhclient.pid" leaves nothing, so the result is empty.
    // "dhclient..pid" leaves only ".", which is too short, so it gives nullopt.
    constexpr std::string_view prefix = "dhclient.", suffix = "pid";
    if (!file.starts_with(prefix) || !file.ends_with(suffix))
        return std::nullopt;
    file.remove_prefix(prefix.size());
    file.remove_suffix(suffix.size());
    if (file.empty())
        return std::string();
    if (file.size() < 2 || file.back() != '.')
        return std::nullopt;
    file.remove_suffix(1);
    return std::string(file);
}

} // namespace

std::optional<CDhclient::SDaemon>
CDhclient::DaemonFromArguments(const std::vector<std::string>& arguments)
{
    SDaemon daemon;
    daemon.Arguments = arguments;
    daemon.LeaseFile = DEFAULT_LEASE_FILE;
    // Index 0 is the program name.
    for (std::size_t i = 1; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        // A run with -r, -x, -6 or --version is not kept as a daemon holding an IPv4 lease.
        if (argument == "-r" || argument == "-x" || argument == "-6" || argument == "--version")
            return std::nullopt;
        daemon.Foreground = daemon.Foreground || argument == "-d";
        if (DhclientTakesValue(argument))
        {
            // A relative path named the folder dhclient started in; that is not known here.
            if (argument == "-lf" && i + 1 < arguments.size() && arguments[i + 1].starts_with("/"))
                daemon.LeaseFile = arguments[i + 1];
            // The option's value is skipped whether or not it became the lease file, so it is
            // never taken for an interface name.
            ++i;
        }
        else if (!argument.starts_with("-"))
            daemon.Interfaces.push_back(argument);
    }
    return daemon;
}

CDhclient::CDhclient(const CSystemAccess& access, const CProcessTable& processes,
                     CReleasedLinks& released)
    : CLocalDhcpClient(access, released)
{
    // Both scans share this set, so a pid found in the process table is not added again from its
    // pid file.
    std::unordered_set<int> seen;
    FindRunningDaemons(processes, seen);
    FindDaemonsOfPidFiles(processes, seen);
    ReadLeaseFiles();
}

std::optional<std::vector<std::string>>
CDhclient::TrustedArguments(const std::vector<std::string>& arguments) const
{
    // A nullopt result means the process is not recorded as a daemon at all.
    return DhclientTrustedArguments(arguments, [&](std::string_view path)
                                    { return m_files.JudgeNamed(path); });
}

void CDhclient::FindRunningDaemons(const CProcessTable& processes, std::unordered_set<int>& seen)
{
    for (const SProcess& process : processes.Processes())
        if (process.Name == "dhclient" && processes.IsRunningHere(process.Pid))
            if (auto arguments = TrustedArguments(process.Arguments))
                if (auto daemon = DaemonFromArguments(*arguments))
                {
                    seen.insert(process.Pid);
                    daemon->Pid = process.Pid;
                    daemon->Process = processes.Hold(process.Pid);
                    m_daemons.push_back(std::move(*daemon));
                }
}

void CDhclient::FindDaemonsOfPidFiles(const CProcessTable& processes, std::unordered_set<int>& seen)
{
    // Pid files stand in for processes /proc does not show.
    for (const std::string& file : m_files.List("/run"))
        if (const auto name = PidFileInterface(file))
        {
            const auto pid = processes.PidFromFile("/run/" + file);
            // The entry is skipped when the pid file gives no pid, when the scan already took that
            // pid, or when the process table says the pid is not running here.
            if (!pid || seen.count(*pid) || !processes.IsRunningHere(*pid))
                continue;
            seen.insert(*pid);
            // A daemon that started after the scan has its own arguments to show; only one
            // that /proc hides is described from its pid file's name.
            if (const std::optional<SProcess> late = processes.ReadLate(*pid))
            {
                const auto arguments = TrustedArguments(late->Arguments);
                // When the late arguments are rejected, the daemon is dropped. It is not described
                // from its pid file name instead, because of the continue below.
                if (auto daemon = arguments ? DaemonFromArguments(*arguments) : std::nullopt)
                {
                    daemon->Pid = *pid;
                    daemon->Process = processes.Hold(*pid);
                    m_daemons.push_back(std::move(*daemon));
                }
                continue;
            }
            SDaemon daemon;
            daemon.Pid = *pid;
            daemon.Process = processes.Hold(*pid);
            // A bare "dhclient.pid" leaves Interfaces empty, so the daemon answers for broadcast
            // links.
            if (!name->empty())
                daemon.Interfaces = {*name};
            daemon.Arguments = {"dhclient"};
            for (const std::string& option : DhclientFileOptions(*name))
                daemon.Arguments.push_back(option);
            // The lease file follows the pid file's naming, the same path InterfaceLeaseFile gives
            // and LeaseFileFor falls back to.
            daemon.LeaseFile =
                name->empty() ? std::string(DEFAULT_LEASE_FILE) : InterfaceLeaseFile(*name);
            m_daemons.push_back(std::move(daemon));
        }
}

void CDhclient::ReadLeaseFiles()
{
    // The daemons' own, then every one in the usual folder (a daemon gone leaves its leases).
    std::vector<std::string> leaseFiles;
    for (const SDaemon& daemon : m_daemons)
        leaseFiles.push_back(daemon.LeaseFile);
    for (const std::string& file : m_files.List(LEASE_FOLDER))
        if (file == "dhclient.leases" ||
            (file.starts_with("dhclient.") && file.ends_with(".leases")))
            leaseFiles.push_back(std::string(LEASE_FOLDER) + "/" + file);
    // The count test reads a path listed by both a daemon and the folder only once. A file that
    // cannot be read is left out, and Leases then returns null for it.
    for (const std::string& path : leaseFiles)
        if (!m_leaseFiles.count(path))
            if (const auto text = m_files.ReadNamed(path, LEASE_FILE_LIMIT))
                m_leaseFiles.emplace(path, ParseDhclientLeases(*text));
}

const CDhclient::SDaemon* CDhclient::DaemonFor(const SDhcpLink& link) const
{
    for (const SDaemon& daemon : m_daemons)
    {
        const auto& names = daemon.Interfaces;
        // Daemons are tried in the order they were found, so one without names that comes earlier
        // wins a broadcast link over a later daemon that names it.
        if (names.empty() ? link.Broadcast
                          : std::find(names.begin(), names.end(), link.Name) != names.end())
            return &daemon;
    }
    return nullptr;
}

const std::vector<SDhclientLease>* CDhclient::Leases(const std::string& file) const
{
    const auto found = m_leaseFiles.find(file);
    return found == m_leaseFiles.end() ? nullptr : &found->second;
}

std::string CDhclient::LeaseFileFor(const SDhcpLink& link) const
{
    if (const SDaemon* daemon = DaemonFor(link))
        return daemon->LeaseFile;
    // With no daemon, the link's own lease file is used if it was read, otherwise the default
    // file. For example, eth1 with no dhclient.eth1.leases reads /var/lib/dhcp/dhclient.leases.
    const std::string own = InterfaceLeaseFile(link.Name);
    return Leases(own) ? own : std::string(DEFAULT_LEASE_FILE);
}

bool CDhclient::Manages(const SDhcpLink& link) const
{
    if (DaemonFor(link))
        return true;
    // `dhclient -r` stops the daemon; its release block says the link is still DHCP's.
    const std::optional<SDhcpLease> lease = Lease(link);
    return lease && lease->Released;
}

std::optional<std::vector<std::string>> CDhclient::LeaseLinkNames() const
{
    // The set keeps each name once however many files or leases mention it, and the names come out
    // in no particular order.
    std::unordered_set<std::string> names;
    for (const auto& [path, leases] : m_leaseFiles)
        for (const SDhclientLease& lease : leases)
            names.insert(lease.Interface);
    return std::vector<std::string>(names.begin(), names.end());
}

std::optional<SDhcpLease> CDhclient::Lease(const SDhcpLink& link) const
{
    // The file is chosen exactly as LeaseFileFor picks it, and only leases in it under the link's
    // name are considered.
    const std::vector<SDhclientLease>* leases = Leases(LeaseFileFor(link));
    return leases ? CurrentDhclientLease(*leases, link.Name) : std::nullopt;
}
