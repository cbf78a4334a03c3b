// Releasing and renewing through ISC dhclient. It has no control socket and no renew
// command: a renewal stops the daemon without releasing and starts it again with the same
// command line, and the lease file tells when the new lease is bound.
//
// A client in the foreground (-d) belongs to a service manager. Either way of asking it
// ends it: a manager that restarts it takes the lease straight back after a release, and one
// that restarts it only after a failure leaves the link without a client; a second client
// started beside it would fight it for the link. Such a client is not asked at all.
//
// Both commands end the daemon their pid file names, by pid: the layer ends the daemon it
// holds first, through its handle, and runs them with a pid file that names no process
// (DhclientCommandPidFile), so that what is left for them is their own part, the release
// sent from the lease file or the stop script.
#include "system/process/child_process.h"
#include "system/client_limits.h"
#include "clients/dhclient/dhclient.h"
#include "clients/dhclient/dhclient_commands.h"
#include "kernel/link_state.h"
#include "system/service_manager.h"
#include "system/text.h"

#include <poll.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>

namespace
{

void AddOnce(std::vector<std::string>& names, const std::string& name)
{
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
}

// A command's options, checked again right before they run: a file root alone held when the
// options were stored (or the daemon seen) may have gone since, and its name be another
// user's to fill. The pid file is one that names no process, refused while anything is at
// that name, since the command would signal the pid it holds.
CResult<std::vector<std::string>> CommandOptions(const CSystemFiles& files,
                                                 const std::vector<std::string>& options)
{
    const auto judge = [&](std::string_view path) { return files.JudgeNamed(path); };
    const std::string pidFile = DhclientCommandPidFile();
    if (DhclientUntrustedFile(options, judge) || files.JudgeNamed(pidFile) != ENamedPath::Missing)
        return SFailure{ERROR_INVALID_OWNER};
    return DhclientWithPidFile(options, pidFile);
}

} // namespace

const CDhclient::SDaemon* CDhclient::DaemonWithPidFile(const std::string& pidFile) const
{
    for (const SDaemon& daemon : m_daemons)
        if (DhclientPidFile(DhclientOptions(daemon.Arguments)) == pidFile)
            return &daemon;
    return nullptr;
}

std::vector<std::string> CDhclient::OptionsWithoutDaemon(const SDhcpLink& link) const
{
    if (const auto released = m_released.Find(link.Index, link.Name);
        released && released->Client == Name())
        return released->Resume;
    const auto own = DhclientFileOptions(link.Name);
    return Leases(DhclientLeaseFile(own)) ? own : std::vector<std::string>{};
}

std::vector<std::string> CDhclient::OthersOf(const SDaemon& daemon, const SDhcpLink& link) const
{
    std::vector<std::string> others;
    if (!daemon.Interfaces.empty())
    {
        for (const std::string& name : daemon.Interfaces)
            if (name != link.Name)
                AddOnce(others, name);
        return others;
    }
    // A daemon of every link: the ones it holds a lease for, by name.
    if (const auto* leases = Leases(daemon.LeaseFile))
        for (const SDhclientLease& block : *leases)
            if (block.Interface != link.Name && IsDhclientSafeName(block.Interface))
                if (const auto current = CurrentDhclientLease(*leases, block.Interface);
                    current && !current->Released)
                    AddOnce(others, block.Interface);
    return others;
}

DWORD CDhclient::StopHeld(const SDaemon& daemon) const
{
    // One that could not be held had ended by the time it was found.
    const std::shared_ptr<const CProcessHandle> held = daemon.Process;
    if (!held)
        return NO_ERROR;
    const DWORD error = m_programs.Signal(*held, SIGTERM);
    if (error && m_programs.IsAlive(*held))
        return error;
    if (!WaitUntil([&] { return !m_programs.IsAlive(*held); }, COMMAND_LIMIT,
                   [&] { return pollfd{held->Descriptor(), POLLIN, 0}; }))
        return ERROR_GEN_FAILURE;
    // As dhclient does once it has ended a daemon: a pid file left behind names whichever
    // process takes the pid next, for anyone who reads it later.
    const std::string pidFile = DhclientPidFile(DhclientOptions(daemon.Arguments));
    if (const auto text = m_files.ReadNamed(pidFile, PID_FILE_LIMIT);
        text && Trim(*text) == std::to_string(held->Pid()))
        ::unlink(m_files.Path(pidFile).c_str());
    return NO_ERROR;
}

std::optional<SDhcpLease> CDhclient::FreshLease(const SDhcpLink& link,
                                                const std::string& file) const
{
    const std::optional<std::string> text = m_files.ReadNamed(file, LEASE_FILE_LIMIT);
    return text ? CurrentDhclientLease(ParseDhclientLeases(*text), link.Name) : std::nullopt;
}

CResult<std::string> CDhclient::ProgramFor(const SDhcpLink& link) const
{
    if (!IsDhclientSafeName(link.Name))
        return SFailure{ERROR_INVALID_NAME};
    if (auto program = m_programs.Find(DHCLIENT_PROGRAMS))
        return std::move(*program);
    return SFailure{ERROR_NOT_SUPPORTED};
}

DWORD CDhclient::Release(const SDhcpLink& link)
{
    const std::string program = TRY(ProgramFor(link));
    const SDaemon* daemon = DaemonFor(link);
    if (daemon && daemon->Foreground)
        return ERROR_NOT_SUPPORTED;
    const std::optional<SDhcpLease> lease = Lease(link);
    if (!daemon && (!lease || lease->Released))
        return NO_ERROR; // nothing is held

    const std::vector<std::string> options =
        daemon ? DhclientOptions(daemon->Arguments) : OptionsWithoutDaemon(link);
    const std::vector<std::string> others =
        daemon ? OthersOf(*daemon, link) : std::vector<std::string>{};
    const std::vector<std::string> command = TRY(CommandOptions(m_files, options));
    m_released.Remember({link.Index, link.Name, std::string(Name()), m_clock.Now(), options});
    if (daemon)
        if (const DWORD error = StopHeld(*daemon))
            return error;
    if (const DWORD error =
            ErrorOfRun(m_programs.Run(DhclientRelease(program, command, link.Name), RELEASE_LIMIT)))
        return error;
    // -r stopped the daemon of every link it served; the others keep theirs, in a service of
    // their own: the old daemon's service would take this link back too.
    if (!others.empty())
        if (const DWORD error =
                StartDaemon(m_access, DaemonOrigin(m_access, nullptr),
                            DhclientStart(program, options, others), "dhclient", COMMAND_LIMIT))
            return error;

    const std::string leaseFile = DhclientLeaseFile(options);
    const bool released = WaitUntil(
        [&]
        {
            const auto now = FreshLease(link, leaseFile);
            return (!now || now->Released) &&
                   (!lease || !lease->Address ||
                    LinkHasAddress(m_kernel, link.Index, *lease->Address) == false);
        },
        COMMAND_LIMIT);
    return released ? NO_ERROR : ERROR_GEN_FAILURE;
}

DWORD CDhclient::Renew(const SDhcpLink& link)
{
    const std::string program = TRY(ProgramFor(link));

    const SDaemon* daemon = DaemonFor(link);
    std::vector<std::string> options;
    std::vector<std::string> interfaces;
    if (daemon)
    {
        options = DhclientOptions(daemon->Arguments);
        interfaces = daemon->Interfaces;
    }
    else
    {
        options = OptionsWithoutDaemon(link);
        // A daemon of the same pid file serving other links takes this one in: one pid file
        // never names two daemons, and no link gets a second one.
        daemon = DaemonWithPidFile(DhclientPidFile(options));
        if (daemon)
        {
            options = DhclientOptions(daemon->Arguments);
            interfaces = daemon->Interfaces;
        }
        if (!daemon || !interfaces.empty())
            AddOnce(interfaces, link.Name);
    }

    if (daemon && daemon->Foreground)
        return ERROR_NOT_SUPPORTED;
    const std::vector<std::string> command = TRY(CommandOptions(m_files, options));
    // Whose it is, asked while it runs: a service's is started again by its service.
    const SDaemonOrigin origin = DaemonOrigin(m_access, daemon ? daemon->Process.get() : nullptr);
    if (daemon)
    {
        if (const DWORD error = StopHeld(*daemon))
            return error;
        if (const DWORD error =
                ErrorOfRun(m_programs.Run(DhclientStop(program, command), COMMAND_LIMIT)))
            return error;
    }
    const std::string leaseFile = DhclientLeaseFile(options);
    const std::int64_t since = m_clock.Now();
    if (const DWORD error =
            StartDaemon(m_access, origin, DhclientStart(program, options, interfaces),
                        "dhclient-" + link.Name, COMMAND_LIMIT))
        return error;
    const bool renewed = WaitUntil(
        [&]
        {
            const auto now = FreshLease(link, leaseFile);
            return now && !now->Released && now->Obtained && *now->Obtained >= since;
        },
        RENEW_LIMIT);
    if (!renewed)
        return ERROR_TIMEOUT;
    m_released.Forget(link.Index);
    return NO_ERROR;
}
