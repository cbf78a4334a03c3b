#include "clients/dhcpcd/dhcpcd_socket.h"
#include "system/client_limits.h"
#include "system/system_error.h"
#include "system/unique_fd.h"
#include "system/wait_loop.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace
{

using Clock = std::chrono::steady_clock;

// A stream socket of the local domain that never blocks, closed with its owner.
class CSocket : public CUniqueFd
{
public:
    CSocket() : CUniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}
};

// One exchange with the daemon, from the file's check to the end of its answer, within one
// deadline.
class CExchange
{
public:
    explicit CExchange(const SDhcpcdSocket& socket)
        : m_socket(socket), m_deadline(Clock::now() + DHCPCD_SOCKET_LIMIT)
    {
    }

    DWORD Open();
    DWORD Send(const std::vector<std::string>& arguments);
    bool ReadExactly(void* buffer, std::size_t size);

private:
    DWORD CheckFile(const std::string& absolute);
    DWORD Connect(const std::string& path);
    bool IsDaemonsPeer() const;
    Milliseconds Left() const
    {
        return std::max(Milliseconds::zero(),
                        std::chrono::ceil<Milliseconds>(m_deadline - Clock::now()));
    }

    const SDhcpcdSocket& m_socket;
    const Clock::time_point m_deadline;
    CSocket m_fd;
    uid_t m_owner = 0;
};

DWORD CExchange::Open()
{
    const std::string& absolute = m_socket.Daemon.Socket;
    if (!m_fd.Valid())
        return ERROR_GEN_FAILURE;
    if (const DWORD error = CheckFile(absolute))
        return error;
    if (const DWORD error = Connect(m_socket.Files.Path(absolute)))
        return error;
    return IsDaemonsPeer() ? NO_ERROR : ERROR_ACCESS_DENIED;
}

DWORD CExchange::CheckFile(const std::string& absolute)
{
    // Root's socket in a folder no one else can write: no one else can have put it there or
    // can replace it before the connect. Its own mode says who may connect, not who made it.
    const std::size_t slash = absolute.rfind('/');
    if (!absolute.starts_with('/') || slash == std::string::npos)
        return ERROR_NOT_SUPPORTED;
    const std::string folder = slash == 0 ? "/" : absolute.substr(0, slash);
    struct stat file{};
    if (::lstat(m_socket.Files.Path(absolute).c_str(), &file) != 0 || !S_ISSOCK(file.st_mode))
        return ERROR_NOT_SUPPORTED;
    struct stat dir{};
    if (!m_socket.Files.IsTrustedPath(folder) ||
        ::stat(m_socket.Files.Path(folder).c_str(), &dir) != 0 || file.st_uid != dir.st_uid)
        return ERROR_ACCESS_DENIED;
    m_owner = file.st_uid;
    return NO_ERROR;
}

DWORD CExchange::Connect(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return ERROR_GEN_FAILURE;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // A listener whose backlog is full refuses a socket that does not block at once (EAGAIN):
    // asked again until the deadline.
    DWORD result = ERROR_TIMEOUT;
    WaitUntil(
        [&]
        {
            if (::connect(m_fd.Get(), reinterpret_cast<const sockaddr*>(&address),
                          sizeof address) == 0)
                result = NO_ERROR;
            else if (errno == EAGAIN || errno == EINTR)
                return false;
            else
                result = errno == ENOENT || errno == ECONNREFUSED ? ERROR_NOT_SUPPORTED
                                                                  : ErrorFromErrno(errno);
            return true;
        },
        Left());
    return result;
}

bool CExchange::IsDaemonsPeer() const
{
    // The credentials are the listener's when it called listen(): dhcpcd 9.4 with privilege
    // separation listens in its control proxy, a child of the daemon that is still root
    // then and becomes the system user after; without it, in the daemon itself.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(m_fd.Get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    const std::shared_ptr<const CProcessHandle>& held = m_socket.Daemon.Process;
    return held && (peer.uid == m_owner || m_socket.Processes.IsSystemUser(peer.uid)) &&
           m_socket.Processes.ActsFor(peer.pid, *held);
}

DWORD CExchange::Send(const std::vector<std::string>& arguments)
{
    std::string message;
    for (const std::string& argument : arguments)
        message.append(argument.c_str(), argument.size() + 1);
    std::string_view rest = message;
    DWORD result = ERROR_TIMEOUT;
    WaitUntil(
        [&]
        {
            while (!rest.empty())
            {
                const ssize_t n = ::send(m_fd.Get(), rest.data(), rest.size(), MSG_NOSIGNAL);
                if (n < 0 && (errno == EAGAIN || errno == EINTR))
                    return false;
                if (n < 0)
                {
                    result = ErrorFromErrno(errno);
                    return true;
                }
                rest.remove_prefix(static_cast<std::size_t>(n));
            }
            result = NO_ERROR;
            return true;
        },
        Left(), [&] { return pollfd{m_fd.Get(), POLLOUT, 0}; });
    return result;
}

bool CExchange::ReadExactly(void* buffer, std::size_t size)
{
    auto* bytes = static_cast<char*>(buffer);
    bool ended = false;
    WaitUntil(
        [&]
        {
            while (size > 0)
            {
                const ssize_t n = ::read(m_fd.Get(), bytes, size);
                if (n < 0 && (errno == EAGAIN || errno == EINTR))
                    return false;
                if (n <= 0)
                {
                    ended = true;
                    return true;
                }
                bytes += n;
                size -= static_cast<std::size_t>(n);
            }
            return true;
        },
        Left(), [&] { return pollfd{m_fd.Get(), POLLIN, 0}; });
    return !ended && size == 0;
}

} // namespace

DWORD SendDhcpcdCommand(const SDhcpcdSocket& socket, const std::vector<std::string>& arguments)
{
    CExchange exchange(socket);
    if (const DWORD error = exchange.Open())
        return error;
    return exchange.Send(arguments);
}

std::optional<std::string> AskDhcpcdConfigFile(const SDhcpcdSocket& socket)
{
    CExchange exchange(socket);
    if (exchange.Open() != NO_ERROR || exchange.Send({"--getconfigfile"}) != NO_ERROR)
        return std::nullopt;
    std::size_t length = 0;
    if (!exchange.ReadExactly(&length, sizeof length) || length == 0 || length > 4096)
        return std::nullopt;
    std::string path(length, '\0');
    if (!exchange.ReadExactly(path.data(), length))
        return std::nullopt;
    path.resize(std::strlen(path.c_str()));
    if (path.empty() || path.front() != '/')
        return std::nullopt;
    return path;
}
