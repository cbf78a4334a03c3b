// Releasing and renewing through dhcpcd. Its commands return before the daemon acts, so
// each one is followed by waiting for what it should have changed: the lease file gone
// and its address off the link, or a lease file written after the command.
#include "system/process/child_process.h"
#include "system/client_limits.h"
#include "clients/dhcpcd/dhcpcd.h"
#include "clients/dhcpcd/dhcpcd_lease.h"
#include "clients/dhcpcd/dhcpcd_socket.h"
#include "kernel/link_state.h"
#include "system/files/file_times.h"
#include "system/service_command.h"
#include "system/service_manager.h"

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <utility>

namespace
{

// Where udev's daemon listens while it runs.
constexpr std::string_view UDEV_CONTROL = "/run/udev/control";

// A stored start command, checked again right before it runs: its configuration file (-f)
// root alone held at the release may have gone since, and its name be another user's to fill.
DWORD ErrorOfFiles(const CSystemFiles& files, const std::vector<std::string>& command)
{
    for (std::size_t i = 0; i + 1 < command.size() && command[i] != "--"; ++i)
        if (command[i] == "-f" && !files.IsTrustedPath(command[i + 1]))
            return ERROR_INVALID_OWNER;
    return NO_ERROR;
}

} // namespace

std::optional<SDhcpcdDaemon> CDhcpcd::DaemonFor(const SDhcpLink& link) const
{
    if (const auto own = m_running.find(link.Name); own != m_running.end())
        return own->second;
    // A link whose own daemon was released is still that daemon's: a manager beside it may
    // not be allowed the link, and starting the manager again for it would lose the
    // manager's own command line.
    if (const std::optional<SReleasedLink> released = m_released.Find(link.Index, link.Name);
        released && released->Client == Name() && !released->Resume.empty() &&
        !IsDhcpcdManagerStart(released->Resume))
        return std::nullopt;
    return m_manager;
}

std::vector<std::string> CDhcpcd::StartCommand(const std::string& program,
                                               const SDhcpcdDaemon& daemon,
                                               const SDhcpLink& link) const
{
    // The daemon rewrote its command line; what starts it again is its family, the
    // configuration file it names when asked (when only root can have chosen it), and the
    // options it requested, which its lease shows where its command line no longer does.
    SDhcpcdStart start;
    start.Program = program;
    start.Family = daemon.Family;
    start.ConfigFile = AskDhcpcdConfigFile({m_files, m_processes, daemon}).value_or("");
    if (!start.ConfigFile.empty() && !m_files.IsTrustedPath(start.ConfigFile))
        start.ConfigFile.clear();
    start.Requested = daemon.Requested;
    if (const auto bytes = m_files.ReadNamed(DhcpcdLeaseFile(link.Name), LEASE_PACKET_LIMIT))
        for (const std::string& name : DhcpcdOptionsOfCodes(DhcpLeasePacketCodes(
                 {reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()})))
            if (std::find(start.Requested.begin(), start.Requested.end(), name) ==
                start.Requested.end())
                start.Requested.push_back(name);
    if (!daemon.Manager)
        return DhcpcdStart(start, link.Name);
    // Without udev a manager waits for it for ever before it takes up any link.
    start.NoDev = !m_files.ModifiedAt(UDEV_CONTROL);
    return DhcpcdManagerStart(start);
}

DWORD CDhcpcd::Release(const SDhcpLink& link)
{
    const auto program = m_programs.Find(DHCPCD_PROGRAMS);
    std::optional<SDhcpcdDaemon> daemon = DaemonFor(link);
    if (!program)
        return ERROR_NOT_SUPPORTED;
    if (!daemon)
        return m_released.Find(link.Index, link.Name) ? NO_ERROR : ERROR_NOT_SUPPORTED;

    const std::string leaseFile = m_files.Path(DhcpcdLeaseFile(link.Name));
    const std::optional<SDhcpLease> lease = Lease(link);
    const std::vector<std::string> restart = StartCommand(*program, *daemon, link);
    m_released.Remember({link.Index, link.Name, std::string(Name()), m_clock.Now(), restart});

    const auto gone = [&]
    {
        if (ModifiedNanoseconds(leaseFile))
            return false;
        return !lease || !lease->Address ||
               LinkHasAddress(m_kernel, link.Index, *lease->Address) == false;
    };
    if (!daemon->Manager)
    {
        if (const DWORD error = ErrorOfRun(
                m_programs.Run(DhcpcdRelease(*program, *daemon, link.Name), RELEASE_LIMIT)))
            return error;
        return WaitUntil(gone, COMMAND_LIMIT) ? NO_ERROR : ERROR_TIMEOUT;
    }
    if (const DWORD error =
            SendDhcpcdCommand({m_files, m_processes, *daemon}, DhcpcdManagerRelease(link.Name)))
        return error;
    if (WaitUntil(gone, MANAGER_ANSWER_LIMIT))
    {
        KeepReleasedOffOnRestart(DaemonOrigin(m_access, daemon->Process.get()), restart);
        return NO_ERROR;
    }
    // The manager dropped the command: a new one takes the link up from its lease, then
    // gives it back.
    const SFileBefore before = FileBefore(leaseFile);
    const CResult<SDaemonOrigin> restarted = RestartManager(*daemon, restart, link);
    if (!restarted.Ok())
        return restarted.Error();
    if (!WaitUntil([&] { return WrittenSince(leaseFile, before); }, RENEW_LIMIT))
        return ERROR_TIMEOUT;
    if (const DWORD error =
            SendDhcpcdCommand({m_files, m_processes, *daemon}, DhcpcdManagerRelease(link.Name)))
        return error;
    if (!WaitUntil(gone, COMMAND_LIMIT))
        return ERROR_TIMEOUT;
    // A service's manager is its service's again; one the layer started on its own under
    // systemd is a new process in a service of its own, asked about now.
    const SDaemonOrigin& stopped = restarted.Value();
    KeepReleasedOffOnRestart(stopped.Systemd && stopped.Service.empty()
                                 ? DaemonOrigin(m_access, daemon->Process.get())
                                 : stopped,
                             restart);
    return NO_ERROR;
}

DWORD CDhcpcd::Renew(const SDhcpLink& link)
{
    if (const std::optional<SDhcpcdDaemon> daemon = DaemonFor(link))
        return RenewRunning(link, *daemon);
    const std::optional<SReleasedLink> released = m_released.Find(link.Index, link.Name);
    if (!released || released->Resume.empty())
        return ERROR_NOT_SUPPORTED;
    return Restart(link, released->Resume);
}

DWORD CDhcpcd::RenewRunning(const SDhcpLink& link, SDhcpcdDaemon daemon)
{
    const std::string leaseFile = m_files.Path(DhcpcdLeaseFile(link.Name));
    const SFileBefore before = FileBefore(leaseFile);
    if (daemon.Manager && !before.Stamp)
    {
        // A link the manager gave back comes back neither by signal nor by its own tool. A
        // manager that takes further commands (dhcpcd 10) takes it up alone; one that
        // dropped the command (dhcpcd 9.4's took the release as its one) is started again.
        const std::optional<SReleasedLink> released = m_released.Find(link.Index, link.Name);
        if (!released || released->Resume.empty())
            return ERROR_NOT_SUPPORTED;
        if (SendDhcpcdCommand({m_files, m_processes, daemon}, DhcpcdManagerTakeUp(link.Name)) ==
                NO_ERROR &&
            WaitUntil([&] { return WrittenSince(leaseFile, before); }, MANAGER_ANSWER_LIMIT))
        {
            m_released.Forget(link.Index);
            KeepReleasedOffOnRestart(DaemonOrigin(m_access, daemon.Process.get()),
                                     released->Resume);
            return NO_ERROR;
        }
        if (const CResult<SDaemonOrigin> restarted = RestartManager(daemon, released->Resume, link);
            !restarted.Ok())
            return restarted.Error();
    }
    else
    {
        // A manager is asked to renew this link alone. SIGUSR1 renews every lease the daemon
        // holds: it is how a daemon of one link is asked (as its own tool does: dhcpcd 9.4's
        // control proxy takes "-N" from a manager only), and the fallback for a manager that
        // dropped the question. A daemon still starting may let a signal pass without
        // renewing: asked again when no new lease came within a second (a server that answers
        // at all does so well before).
        bool bySocket = daemon.Manager;
        const auto ask = [&]
        {
            if (std::exchange(bySocket, false) &&
                SendDhcpcdCommand({m_files, m_processes, daemon}, DhcpcdRenewMessage(link.Name)) ==
                    NO_ERROR)
                return NO_ERROR;
            // The daemon held since the snapshot, or nothing: its pid may be another
            // process's by now.
            return daemon.Process ? m_programs.Signal(*daemon.Process, SIGUSR1) : ERROR_NOT_FOUND;
        };
        if (const DWORD error = ask())
            return error;
        auto asked = std::chrono::steady_clock::now();
        const auto askAgain = [&]
        {
            if (std::chrono::steady_clock::now() - asked > ASK_AGAIN_AFTER)
            {
                ask();
                asked = std::chrono::steady_clock::now();
            }
        };
        // A daemon that ended renews nothing: no client serves the link any more, and
        // whatever takes its pid is not asked.
        const auto ended = [&] { return !daemon.Process || !m_programs.IsAlive(*daemon.Process); };
        if (!WaitUntil(
                [&]
                {
                    if (WrittenSince(leaseFile, before) || ended())
                        return true;
                    askAgain();
                    return false;
                },
                RENEW_LIMIT,
                [&] { return pollfd{ended() ? -1 : daemon.Process->Descriptor(), POLLIN, 0}; }))
            return ERROR_TIMEOUT;
        if (!WrittenSince(leaseFile, before))
            return ERROR_NOT_SUPPORTED;
        m_released.Forget(link.Index);
        return NO_ERROR;
    }
    if (!WaitUntil([&] { return WrittenSince(leaseFile, before); }, RENEW_LIMIT))
        return ERROR_TIMEOUT;
    m_released.Forget(link.Index);
    return NO_ERROR;
}

CDhcpcd::SManagerStart CDhcpcd::ManagerCommand(const std::vector<std::string>& command,
                                               int except) const
{
    SManagerStart start{command, {}};
    for (const SReleasedLink& released : m_released.All())
    {
        if (released.Client != Name() || released.Index == except)
            continue;
        // A name dhcpcd cannot be told to deny is not kept off.
        const std::vector<std::string> deny = DhcpcdDenyArguments({released.Name});
        if (deny.empty())
            continue;
        start.Command.insert(start.Command.end(), deny.begin(), deny.end());
        start.Denied.push_back(released.Name);
    }
    return start;
}

void CDhcpcd::KeepReleasedOffOnRestart(const SDaemonOrigin& origin,
                                       const std::vector<std::string>& command)
{
    if (origin.Service.empty() || command.empty() || !IsDhcpcdManagerStart(command) ||
        ErrorOfFiles(m_files, command))
        return;
    // The link's own change is done: a drop-in that could not be written leaves the service
    // as it was, and the next change tries again.
    const SManagerStart start = ManagerCommand(command, 0);
    (void)SetServiceCommand(m_access, origin.Service, start.ServiceCommand());
}

CResult<SDaemonOrigin> CDhcpcd::RestartManager(SDhcpcdDaemon& daemon,
                                               const std::vector<std::string>& command,
                                               const SDhcpLink& link)
{
    if (const DWORD error = ErrorOfFiles(m_files, command))
        return SFailure{error};
    const SManagerStart start = ManagerCommand(command, link.Index);

    // The manager running now: one the layer started since the snapshot was taken has a pid
    // of its own. A new manager that still finds the old one's socket hands it its command
    // line and ends. It is held from the moment it is found to be the manager: once it has
    // ended, its pid may be any process's.
    const std::string socket = m_files.Path(daemon.Socket);
    const auto pid = m_processes.PidFromFile(DHCPCD_MANAGER_PID_FILE);
    const std::shared_ptr<const CProcessHandle> manager = pid ? m_processes.Hold(*pid) : nullptr;
    // Whose it is, asked while it runs: a service's is started again by its service.
    const SDaemonOrigin origin = DaemonOrigin(m_access, manager.get());
    if (!origin.Service.empty())
    {
        // The service stops its manager and starts the new one in one job, so that whatever
        // becomes of this process the link is not left without one; from now on the service
        // starts the manager off the links still released.
        if (const DWORD error = SetServiceCommand(m_access, origin.Service, start.ServiceCommand()))
            return SFailure{error};
    }
    else if (const DWORD error = StopManager(manager, socket))
        return SFailure{error};
    if (const DWORD error = StartDaemon(m_access, origin, start.Command, "dhcpcd", COMMAND_LIMIT))
        return SFailure{error};
    if (!WaitUntil([&] { return ModifiedNanoseconds(socket).has_value(); }, COMMAND_LIMIT))
        return SFailure{ERROR_TIMEOUT};
    // What is asked of the manager from now on is asked of the new one.
    const auto started = m_processes.PidFromFile(DHCPCD_MANAGER_PID_FILE);
    daemon.Pid = started.value_or(0);
    daemon.Process = started ? m_processes.Hold(*started) : nullptr;
    return origin;
}

DWORD CDhcpcd::StopManager(const std::shared_ptr<const CProcessHandle>& manager,
                           const std::string& socket)
{
    const auto running = [&] { return manager && m_programs.IsAlive(*manager); };
    // A daemon that has just started lets a signal pass: asked again while it runs.
    const auto stop = [&]
    {
        const DWORD error = manager ? m_programs.Signal(*manager, SIGTERM) : NO_ERROR;
        return running() ? error : NO_ERROR;
    };
    if (const DWORD error = stop())
        return error;
    auto asked = std::chrono::steady_clock::now();
    const bool stopped = WaitUntil(
        [&]
        {
            if (running())
            {
                if (std::chrono::steady_clock::now() - asked > STOP_ASK_AGAIN_AFTER)
                {
                    stop();
                    asked = std::chrono::steady_clock::now();
                }
                return false;
            }
            return !ModifiedNanoseconds(socket);
        },
        COMMAND_LIMIT,
        // Its handle turns readable when it ends; once it has, the slices pass in sleep.
        [&] { return pollfd{running() ? manager->Descriptor() : -1, POLLIN, 0}; });
    return stopped ? NO_ERROR : ERROR_TIMEOUT;
}

DWORD CDhcpcd::Restart(const SDhcpLink& link, const std::vector<std::string>& command)
{
    const std::string leaseFile = m_files.Path(DhcpcdLeaseFile(link.Name));
    if (const DWORD error = ErrorOfFiles(m_files, command))
        return error;
    const SFileBefore before = FileBefore(leaseFile);
    // dhcpcd goes to the background once bound, or after falling back to a link-local
    // address when no server answers.
    if (const DWORD error = StartDaemon(m_access, DaemonOrigin(m_access, nullptr), command,
                                        "dhcpcd-" + link.Name, RENEW_LIMIT))
        return error;
    if (!WaitUntil([&] { return WrittenSince(leaseFile, before); }, RESTART_LEASE_LIMIT))
        return ERROR_TIMEOUT;
    m_released.Forget(link.Index);
    return NO_ERROR;
}
