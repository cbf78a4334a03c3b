// Releasing and renewing through dhcpcd. Its commands return before the daemon acts, so
// each one is followed by waiting for what it should have changed: the lease file gone
// and its address off the link, or a lease file written after the command.
#include "system/child_process.h"
#include "system/client_limits.h"
#include "clients/dhcpcd/dhcpcd.h"
#include "clients/dhcpcd/dhcpcd_socket.h"
#include "kernel/link_state.h"

#include <signal.h>

#include <ctime>

namespace
{

// A lease file written since the command: stamped no earlier than it, and not the file that
// was there before (one written in the same clock tick carries the same stamp).
bool LeaseWrittenSince(const std::string& leaseFile, std::int64_t since,
                       const std::optional<std::int64_t>& before)
{
    const auto written = ModifiedNanoseconds(leaseFile);
    return written && *written >= since && written != before;
}

} // namespace

std::optional<SDhcpcdDaemon> CDhcpcd::DaemonFor(const SDhcpLink& link) const
{
    if (const auto own = m_running.find(link.Name); own != m_running.end())
        return own->second;
    return m_manager;
}

DWORD CDhcpcd::Release(const SDhcpLink& link)
{
    const auto program = m_programs.Find(DHCPCD_PATHS);
    const std::optional<SDhcpcdDaemon> daemon = DaemonFor(link);
    if (!program)
        return ERROR_NOT_SUPPORTED;
    if (!daemon)
        return m_released.Find(link.Index, link.Name) ? NO_ERROR : ERROR_NOT_SUPPORTED;
    const std::string socket = m_files.Path(daemon->Socket);

    const std::string leaseFile = m_files.Path(DhcpcdLeaseFile(link.Name));
    const std::optional<SDhcpLease> lease = Lease(link);
    // The daemon rewrote its command line; what starts it again is its family and the
    // configuration file it names when asked, when only root can have chosen it.
    std::vector<std::string> restart;
    if (!daemon->Manager)
    {
        std::string config = AskDhcpcdConfigFile(socket).value_or("");
        if (!config.empty() && !m_files.IsTrustedPath(config))
            config.clear();
        restart = DhcpcdStart(*program, daemon->Family, config, link.Name);
    }
    m_released.Remember({link.Index, link.Name, std::string(Name()), std::time(nullptr), restart});

    const DWORD sent = daemon->Manager
                           ? SendDhcpcdCommand(socket, DhcpcdManagerRelease(link.Name))
                           : ErrorOfRun(m_programs.Run(DhcpcdRelease(*program, *daemon, link.Name),
                                                       RELEASE_LIMIT));
    if (sent != NO_ERROR)
        return sent;
    const bool released = WaitUntil(
        [&]
        {
            if (ModifiedNanoseconds(leaseFile))
                return false;
            return !lease || !lease->Address ||
                   LinkHasAddress(link.Index, *lease->Address) == false;
        },
        COMMAND_LIMIT);
    return released ? NO_ERROR : ERROR_TIMEOUT;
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

DWORD CDhcpcd::RenewRunning(const SDhcpLink& link, const SDhcpcdDaemon& daemon)
{
    const std::string leaseFile = m_files.Path(DhcpcdLeaseFile(link.Name));
    const std::int64_t since = NowNanoseconds();
    const auto before = ModifiedNanoseconds(leaseFile);
    // SIGUSR1 renews every lease the daemon holds, as its own tool ("dhcpcd -N IFACE") does
    // for a daemon of one link: dhcpcd 9.4's privilege-separated control proxy takes "-N" on
    // the socket and does nothing with it. The socket stays for a link a manager released,
    // which no signal brings back.
    const bool bySignal = !daemon.Manager || ModifiedNanoseconds(leaseFile).has_value();
    const auto ask = [&]
    {
        return bySignal
                   ? m_programs.Signal(daemon.Pid, SIGUSR1)
                   : SendDhcpcdCommand(m_files.Path(daemon.Socket), DhcpcdRebindMessage(link.Name));
    };
    if (const DWORD error = ask())
        return error;
    // A daemon still starting may let a signal pass without renewing: ask again when no new
    // lease came within a second (a server that answers at all does so well before).
    auto asked = std::chrono::steady_clock::now();
    const bool renewed = WaitUntil(
        [&]
        {
            if (LeaseWrittenSince(leaseFile, since, before))
                return true;
            if (bySignal && std::chrono::steady_clock::now() - asked > ASK_AGAIN_AFTER)
            {
                ask();
                asked = std::chrono::steady_clock::now();
            }
            return false;
        },
        RENEW_LIMIT);
    if (!renewed)
        return ERROR_TIMEOUT;
    m_released.Forget(link.Index);
    return NO_ERROR;
}

DWORD CDhcpcd::Restart(const SDhcpLink& link, const std::vector<std::string>& command)
{
    const std::string leaseFile = m_files.Path(DhcpcdLeaseFile(link.Name));
    const std::int64_t since = NowNanoseconds();
    const auto before = ModifiedNanoseconds(leaseFile);
    // dhcpcd goes to the background once bound, or after falling back to a link-local
    // address when no server answers.
    const SProgramRun run = m_programs.Run(command, RENEW_LIMIT);
    if (const DWORD error = ErrorOfRun(run))
        return error;
    if (!WaitUntil([&] { return LeaseWrittenSince(leaseFile, since, before); },
                   RESTART_LEASE_LIMIT))
        return ERROR_TIMEOUT;
    m_released.Forget(link.Index);
    return NO_ERROR;
}
