#include "system/dbus_connection.h"
#include "system/bus_probe.h"
#include "system/client_limits.h"
#include "system/unique_fd.h"
#include "system/wait_loop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace
{

// Whether the bus was found silent: then it is not asked again in this process, and Qt's
// connection (which may still be waiting for it) is not touched either.
std::atomic<bool> g_busSilent{false};

// The socket Qt connects to: the first plain unix socket of the address; empty when the
// address has none we can probe.
std::string SystemBusSocket()
{
    const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    return UnixBusSocket(address && *address ? address
                                             : "unix:path=/var/run/dbus/system_bus_socket");
}

// Whether Qt may connect: Qt waits for the bus's authentication and Hello with no bound of
// ours, so the bus is first asked by hand under the limit. An address that cannot be probed
// (not a plain unix socket) is left to Qt as before.
bool BusMayConnect(const std::string& socket)
{
    if (socket.empty())
        return true;
    switch (ProbeBus(socket, DBUS_CONNECT_LIMIT))
    {
    case EBusProbe::Answers:
        return true;
    case EBusProbe::Silent:
        g_busSilent = true;
        return false;
    case EBusProbe::Missing:
        break;
    }
    return false;
}

// The name the listener at the other end of a unix socket bound, which may differ from the
// path we connected to (/var/run is /run); empty when it is no connected unix socket.
std::string PeerName(int fd)
{
    sockaddr_un peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 ||
        peer.sun_family != AF_UNIX || length <= offsetof(sockaddr_un, sun_path))
        return {};
    std::string name(peer.sun_path, length - offsetof(sockaddr_un, sun_path));
    if (name.front() != '\0')
        name.resize(std::strlen(name.c_str()));
    return name;
}

// The bus's name as its connections see it, from a connection of our own.
std::string BusPeerName(const std::string& socket)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socket.empty() || socket.size() >= sizeof address.sun_path)
        return {};
    std::memcpy(address.sun_path, socket.data(), socket.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socket.size() +
                                               (socket.front() == '\0' ? 0 : 1));
    const CUniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.Valid() ||
        ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), length) != 0)
        return {};
    return PeerName(fd.Get());
}

// This process's descriptors of sockets connected to the bus.
std::set<int> SocketsTo(const std::string& peerName)
{
    std::set<int> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error))
    {
        int fd = -1;
        const std::string name = entry.path().filename().string();
        if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc{})
            continue;
        if (!peerName.empty() && PeerName(fd) == peerName)
            found.insert(fd);
    }
    return found;
}

const QString BUS_NAME = QStringLiteral("iphlp-system-bus");

// A bus that answered the probe can still stop before Qt's own Hello, which then waits
// without end, holding Qt's bus thread (and every later Qt bus call, and the process's exit)
// with it. Qt connects in a thread of its own, awaited in the wait loop under the connect
// limit; a connect that does not end in time leaves the bus silent, and the socket Qt opened
// is hung up, which ends Qt's wait with a failed connection before this returns.
bool ConnectWithinLimit(const std::string& socket)
{
    // Shared with the thread, which may outlive a wait that gave up on it. The thread also
    // signals the descriptor, so that the wait ends the moment Qt has connected instead of
    // at its next look (a connect takes a few milliseconds, every start with a bus pays it).
    struct SConnect
    {
        std::atomic<bool> Done{false};
        CUniqueFd Signal{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
    };
    const auto connect = std::make_shared<SConnect>();
    const std::string peerName = BusPeerName(socket);
    const std::set<int> before = SocketsTo(peerName);
    std::thread(
        [connect, name = BUS_NAME]
        {
            QDBusConnection::connectToBus(QDBusConnection::SystemBus, name);
            connect->Done = true;
            const std::uint64_t one = 1;
            if (connect->Signal.Valid())
                (void)!::write(connect->Signal.Get(), &one, sizeof one);
        })
        .detach();
    const auto done = [&] { return connect->Done.load(); };
    const bool connected = connect->Signal.Valid()
                               ? WaitUntil(done, DBUS_CONNECT_LIMIT,
                                           [&] { return pollfd{connect->Signal.Get(), POLLIN, 0}; })
                               : WaitUntil(done, DBUS_CONNECT_LIMIT);
    if (connected)
        return true;
    g_busSilent = true;
    // Hung up until Qt's connect has ended: a socket it opens after the first look is hung up
    // at the next one.
    WaitUntil(
        [&]
        {
            for (const int fd : SocketsTo(peerName))
                if (!before.contains(fd))
                    ::shutdown(fd, SHUT_RDWR);
            return done();
        },
        DBUS_HANG_UP_LIMIT);
    return false;
}

std::mutex g_connectLock;

} // namespace

std::optional<QDBusConnection> SystemBusConnection()
{
    const std::lock_guard lock(g_connectLock);
    if (g_busSilent)
        return std::nullopt;
    if (QDBusConnection bus(BUS_NAME); bus.isConnected())
        return bus;
    const std::string socket = SystemBusSocket();
    if (!BusMayConnect(socket))
        return std::nullopt;
    QDBusConnection::disconnectFromBus(BUS_NAME);
    if (!ConnectWithinLimit(socket))
        return std::nullopt;
    QDBusConnection bus(BUS_NAME);
    if (!bus.isConnected())
        return std::nullopt;
    return bus;
}
