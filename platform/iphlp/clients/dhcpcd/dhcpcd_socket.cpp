#include "clients/dhcpcd/dhcpcd_socket.h"
#include "system/system_error.h"
#include "system/unique_fd.h"
#include "system/wait_loop.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace
{

// A stream socket of the local domain, closed with its owner.
class CSocket : public CUniqueFd
{
public:
    CSocket() : CUniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
};

DWORD Connect(const CSocket& socket, const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socket.Get() < 0 || path.size() >= sizeof address.sun_path)
        return ERROR_GEN_FAILURE;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return errno == ENOENT || errno == ECONNREFUSED ? ERROR_NOT_SUPPORTED
                                                        : ErrorFromErrno(errno);
    return NO_ERROR;
}

DWORD Send(const CSocket& socket, const std::vector<std::string>& arguments)
{
    std::string message;
    for (const std::string& argument : arguments)
        message.append(argument.c_str(), argument.size() + 1);
    if (::send(socket.Get(), message.data(), message.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(message.size()))
        return ErrorFromErrno(errno);
    return NO_ERROR;
}

bool ReadExactly(int fd, void* buffer, std::size_t size)
{
    auto* bytes = static_cast<char*>(buffer);
    while (size > 0)
    {
        pollfd ready{fd, POLLIN, 0};
        if (!WaitUntil([&] { return ::poll(&ready, 1, 0) > 0; }, SOCKET_ANSWER_LIMIT,
                       [&] { return ready; }))
            return false;
        const ssize_t n = ::read(fd, bytes, size);
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

DWORD SendDhcpcdCommand(const std::string& socketPath, const std::vector<std::string>& arguments)
{
    const CSocket socket;
    if (const DWORD error = Connect(socket, socketPath))
        return error;
    return Send(socket, arguments);
}

std::optional<std::string> AskDhcpcdConfigFile(const std::string& socketPath)
{
    const CSocket socket;
    if (Connect(socket, socketPath) != NO_ERROR || Send(socket, {"--getconfigfile"}) != NO_ERROR)
        return std::nullopt;
    std::size_t length = 0;
    if (!ReadExactly(socket.Get(), &length, sizeof length) || length == 0 || length > 4096)
        return std::nullopt;
    std::string path(length, '\0');
    if (!ReadExactly(socket.Get(), path.data(), length))
        return std::nullopt;
    path.resize(std::strlen(path.c_str()));
    if (path.empty() || path.front() != '/')
        return std::nullopt;
    return path;
}
