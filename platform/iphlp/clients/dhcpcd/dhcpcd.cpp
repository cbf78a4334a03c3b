/*
 * Reads what dhcpcd leaves on disk at construction: pid files in its run folder give the running
 * daemons, a manager or one per link, each held by process handle, and the lease folder gives
 * which links have a stored lease. Manages and Lease then answer from that snapshot; Lease reads
 * the stored message, falls back to asking the daemon for a dump when the file cannot be read, and
 * gives a time-only released lease for a link released through dhcpcd that has no file.
 */
#include "clients/dhcpcd/dhcpcd.h"
#include "system/process/child_process.h"
#include "clients/dhcpcd/dhcpcd_lease.h"
#include "system/client_limits.h"

namespace
{

constexpr std::string_view RUN_FOLDER = "/run/dhcpcd";
constexpr std::string_view LEASE_FOLDER = "/var/lib/dhcpcd";

} // namespace

std::string DhcpcdLeaseFile(std::string_view name)
{
    // "eth0" gives "/var/lib/dhcpcd/eth0.lease"; the name is joined into the path as it is.
    return std::string(LEASE_FOLDER) + "/" + std::string(name) + ".lease";
}

namespace
{

struct SPidFileName
{
    std::string Interface;
    std::string Family;
};

// "IFACE-4.pid" and "IFACE.pid" name IPv4 daemons; "IFACE-6.pid" does not.
std::optional<SPidFileName> PidFileInterface(std::string_view file)
{
    // "eth0-4.pid" gives eth0 with "-4", "eth0.pid" gives eth0 with no family, "eth0-6.pid" and
    // "-4.pid" give nothing; "pid" alone does not end in ".pid".
    if (!file.ends_with(".pid") || file.ends_with("-6.pid"))
        return std::nullopt;
    file.remove_suffix(4);
    std::string family;
    if (file.ends_with("-4"))
    {
        file.remove_suffix(2);
        family = "-4";
    }
    if (file.empty())
        return std::nullopt;
    return SPidFileName{std::string(file), family};
}

// The command line as /proc shows it: mostly the title dhcpcd gave itself.
std::vector<std::string> ArgumentsOf(const CProcessTable& processes, int pid)
{
    // A linear search; a pid no longer in the table gives no arguments.
    for (const SProcess& process : processes.Processes())
        if (process.Pid == pid)
            return process.Arguments;
    return {};
}

} // namespace

CDhcpcd::CDhcpcd(const CSystemAccess& access, const CProcessTable& processes,
                 CReleasedLinks& released)
    : CLocalDhcpClient(access, released), m_processes(processes)
{
    const CSystemFiles& files = m_files;
    const std::string folder(RUN_FOLDER);
    for (const std::string& file : files.List(RUN_FOLDER))
    {
        // "pid" is the manager's file and any other ".pid" file may name a per-link daemon;
        // anything else in the folder is ignored.
        const auto pid = file == "pid" || file.ends_with(".pid")
                             ? processes.PidFromFile(folder + "/" + file)
                             : std::nullopt;
        // A pid file whose process the table does not report as running here is skipped.
        if (!pid || !processes.IsRunningHere(*pid))
            continue;
        const std::vector<std::string> arguments = ArgumentsOf(processes, *pid);
        // Held from here on: every signal and every peer of its socket is judged against it.
        std::shared_ptr<const CProcessHandle> held = processes.Hold(*pid);
        // The per-link socket repeats the pid file's family: eth0-4.pid leads to eth0-4.sock; if
        // two files name one interface, the one listed later replaces the other.
        if (file == "pid")
            m_manager = SDhcpcdDaemon{true, DhcpcdFamilyFromTitle(arguments),  folder + "/sock",
                                      *pid, DhcpcdRequestedOptions(arguments), std::move(held)};
        else if (const auto name = PidFileInterface(file))
            m_running[name->Interface] =
                SDhcpcdDaemon{false,
                              name->Family,
                              folder + "/" + name->Interface + name->Family + ".sock",
                              *pid,
                              DhcpcdRequestedOptions(arguments),
                              std::move(held)};
    }
    constexpr std::string_view suffix = ".lease";
    // The name must be longer than the suffix, so a file named just ".lease" is not taken as an
    // empty interface.
    for (const std::string& file : files.List(LEASE_FOLDER))
        if (file.size() > suffix.size() && file.ends_with(suffix))
            m_leases.insert(file.substr(0, file.size() - suffix.size()));
}

bool CDhcpcd::Manages(const SDhcpLink& link) const
{
    // A manager claims only the links it has a lease file for; a per-link daemon claims its link
    // even before a lease exists.
    return m_running.count(link.Name) || (m_manager && m_leases.count(link.Name));
}

std::optional<std::vector<std::string>> CDhcpcd::LeaseLinkNames() const
{
    // Never nullopt: only links with a lease file can have a lease here.
    return std::vector<std::string>(m_leases.begin(), m_leases.end());
}

std::optional<SDhcpLease> CDhcpcd::Lease(const SDhcpLink& link) const
{
    if (!m_leases.count(link.Name))
    {
        // dhcpcd forgets a lease it gave back; say when it was given back, as dhclient's
        // lease file does, rather than leave no time at all.
        const std::optional<SReleasedLink> released = m_released.Find(link.Index, link.Name);
        // Only a release recorded as made through dhcpcd turns into a lease; one made through
        // another client gives none.
        if (!released || released->Client != Name())
            return std::nullopt;
        SDhcpLease lease;
        lease.Released = true;
        lease.Obtained = lease.Expires = released->ReleasedAt;
        return lease;
    }
    const std::string path = DhcpcdLeaseFile(link.Name);
    // The file's modification time is the moment the lease was obtained; without it there is no
    // lease at all.
    const auto written = m_files.ModifiedAt(path);
    if (!written)
        return std::nullopt;
    const auto bytes = m_files.ReadNamed(path, LEASE_PACKET_LIMIT);
    // An unreadable file is answered by the daemon's dump, still timed by the file.
    if (!bytes)
        return LeaseFromDaemon(link, *written);
    return ParseDhcpLeasePacket(
        {reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()}, *written);
}

std::optional<SDhcpLease> CDhcpcd::LeaseFromDaemon(const SDhcpLink& link,
                                                   std::int64_t written) const
{
    const std::optional<SDhcpcdDaemon> daemon = DaemonFor(link);
    const auto program = m_programs.Find(DHCPCD_PROGRAMS);
    if (!daemon || !program)
        return std::nullopt;
    const SProgramRun run =
        m_programs.Run(DhcpcdDumpCommand(*program, *daemon, link.Name), DUMP_LIMIT);
    // A failed start or a non-zero exit gives no lease rather than a partial one.
    if (!run.Started || run.ExitCode != 0)
        return std::nullopt;
    return ParseDhcpcdDump(run.Output, written);
}
