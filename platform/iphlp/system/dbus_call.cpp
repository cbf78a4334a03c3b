#include "system/dbus_call.h"
#include "system/bus_probe.h"
#include "system/unique_fd.h"
#include "system/wait_loop.h"

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace
{

std::atomic<std::uint64_t> g_roundTrips{0};

std::mutex g_stuckLock;
std::map<QString, std::chrono::steady_clock::time_point> g_stuckSince;

bool StillStuck(const QString& service)
{
    const std::lock_guard lock(g_stuckLock);
    const auto found = g_stuckSince.find(service);
    if (found == g_stuckSince.end())
        return false;
    if (std::chrono::steady_clock::now() - found->second < DBUS_STUCK_PAUSE)
        return true;
    g_stuckSince.erase(found);
    return false;
}

void MarkStuck(const QString& service)
{
    const std::lock_guard lock(g_stuckLock);
    g_stuckSince[service] = std::chrono::steady_clock::now();
}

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
// is hung up, which ends Qt's wait with a failed connection.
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
                                           [&] {
                                               return pollfd{connect->Signal.Get(), POLLIN, 0};
                                           })
                               : WaitUntil(done, DBUS_CONNECT_LIMIT);
    if (connected)
        return true;
    g_busSilent = true;
    for (const int fd : SocketsTo(peerName))
        if (!before.contains(fd))
            ::shutdown(fd, SHUT_RDWR);
    return false;
}

std::mutex g_connectLock;

// A connection of the layer's own, opened at first use: the program's Qt knows nothing of it.
// A bus that is not there is asked again at the next call (it may have started since).
std::optional<QDBusConnection> SystemBus()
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

struct SErrorRow
{
    const char* Name;
    DWORD Error;
};

const SErrorRow DBUS_ERRORS[] = {
    {"org.freedesktop.DBus.Error.AccessDenied", ERROR_ACCESS_DENIED},
    {"org.freedesktop.DBus.Error.AuthFailed", ERROR_ACCESS_DENIED},
    {"org.freedesktop.DBus.Error.InteractiveAuthorizationRequired", ERROR_ACCESS_DENIED},
    {"org.freedesktop.NetworkManager.PermissionDenied", ERROR_ACCESS_DENIED},
    {"org.freedesktop.DBus.Error.NoReply", ERROR_TIMEOUT},
    {"org.freedesktop.DBus.Error.Timeout", ERROR_TIMEOUT},
    {"org.freedesktop.DBus.Error.TimedOut", ERROR_TIMEOUT},
    {"org.freedesktop.DBus.Error.ServiceUnknown", ERROR_NOT_SUPPORTED},
    {"org.freedesktop.DBus.Error.NameHasNoOwner", ERROR_NOT_SUPPORTED},
    {"org.freedesktop.DBus.Error.UnknownMethod", ERROR_NOT_SUPPORTED},
    {"org.freedesktop.DBus.Error.UnknownObject", ERROR_NOT_FOUND},
    {"org.freedesktop.DBus.Error.NoMemory", ERROR_NOT_ENOUGH_MEMORY},
};

QString KeyText(const QVariant& key)
{
    if (key.userType() == qMetaTypeId<QDBusObjectPath>())
        return key.value<QDBusObjectPath>().path();
    return key.toString();
}

// asVariant() decodes basic types and hands containers on as QDBusArgument.
QVariant PlainArgument(const QDBusArgument& argument)
{
    switch (argument.currentType())
    {
    case QDBusArgument::MapType:
    {
        QVariantMap map;
        argument.beginMap();
        while (!argument.atEnd())
        {
            argument.beginMapEntry();
            const QString key = KeyText(PlainDbusValue(argument.asVariant()));
            map.insert(key, PlainDbusValue(argument.asVariant()));
            argument.endMapEntry();
        }
        argument.endMap();
        return map;
    }
    case QDBusArgument::ArrayType:
    {
        QVariantList list;
        argument.beginArray();
        while (!argument.atEnd())
            list.push_back(PlainDbusValue(argument.asVariant()));
        argument.endArray();
        return list;
    }
    case QDBusArgument::StructureType:
    {
        QVariantList fields;
        argument.beginStructure();
        while (!argument.atEnd())
            fields.push_back(PlainDbusValue(argument.asVariant()));
        argument.endStructure();
        return fields;
    }
    default:
        return PlainDbusValue(argument.asVariant());
    }
}

} // namespace

QVariant PlainDbusValue(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<QDBusArgument>())
        return PlainArgument(value.value<QDBusArgument>());
    if (value.userType() == qMetaTypeId<QDBusVariant>())
        return PlainDbusValue(value.value<QDBusVariant>().variant());
    return value;
}

DWORD ErrorFromDbus(const QString& errorName)
{
    for (const SErrorRow& row : DBUS_ERRORS)
        if (errorName == QLatin1String(row.Name))
            return row.Error;
    return ERROR_GEN_FAILURE;
}

namespace
{

CResult<CDbusObjects> WalkManagedObjects(const QList<QVariant>& reply,
                                         const QStringList& interfaces)
{
    using Result = CResult<CDbusObjects>;
    if (reply.size() != 1 || reply.front().userType() != qMetaTypeId<QDBusArgument>())
        return Result::Failure(ERROR_GEN_FAILURE);
    // Walked by hand: only the wanted interfaces' properties are decoded, the rest (addresses,
    // routes, statistics) only stepped over, which keeps a read cheap with many devices.
    const QDBusArgument argument = reply.front().value<QDBusArgument>();
    if (argument.currentType() != QDBusArgument::MapType)
        return Result::Failure(ERROR_GEN_FAILURE);
    CDbusObjects objects;
    argument.beginMap();
    while (!argument.atEnd())
    {
        argument.beginMapEntry();
        const QString objectPath = KeyText(argument.asVariant());
        QMap<QString, QVariantMap>& entry = objects[objectPath];
        argument.beginMap();
        while (!argument.atEnd())
        {
            argument.beginMapEntry();
            const QString name = argument.asVariant().toString();
            const QVariant properties = argument.asVariant();
            if (interfaces.contains(name))
                entry.insert(name, PlainDbusValue(properties).toMap());
            argument.endMapEntry();
        }
        argument.endMap();
        argument.endMapEntry();
    }
    argument.endMap();
    return objects;
}

class CLiveSystemBus : public CSystemBus
{
public:
    CResult<QList<QVariant>> Call(const QDBusMessage& call, Milliseconds limit) override
    {
        using Result = CResult<QList<QVariant>>;
        std::optional<QDBusConnection> connection = SystemBus();
        if (!connection)
            return Result::Failure(ERROR_NOT_SUPPORTED);
        QDBusConnection& bus = *connection;
        // A daemon that let a read time out is not asked to read again for a while.
        const bool read = limit <= DBUS_READ_LIMIT;
        if (read && StillStuck(call.service()))
            return Result::Failure(ERROR_TIMEOUT);
        QDBusMessage message = call;
        message.setAutoStartService(false);
        // Polkit may ask the desktop user before the daemon answers.
        message.setInteractiveAuthorizationAllowed(true);
        ++g_roundTrips;
        // Reads and actions alike wait in the wait loop: a read's reply ends the wait the
        // moment it comes; an action's may wait on polkit asking for a password while the
        // window keeps painting.
        QDBusMessage reply;
        const bool answered = WaitForReply(bus, message, limit, reply);
        if (reply.type() != QDBusMessage::ReplyMessage)
        {
            const DWORD error = answered ? ErrorFromDbus(reply.errorName()) : ERROR_TIMEOUT;
            if (read && error == ERROR_TIMEOUT)
                MarkStuck(call.service());
            return Result::Failure(error);
        }
        return reply.arguments();
    }

    CResult<CDbusObjects> ManagedObjects(const QString& service, const QString& path,
                                         const QStringList& interfaces) override
    {
        const QList<QVariant> reply =
            TRY(Call(QDBusMessage::createMethodCall(
                         service, path, QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                         QStringLiteral("GetManagedObjects")),
                     DBUS_READ_LIMIT));
        return WalkManagedObjects(reply, interfaces);
    }
};

} // namespace

std::shared_ptr<CSystemBus> LiveSystemBus()
{
    static const auto bus = std::make_shared<CLiveSystemBus>();
    return bus;
}

CResult<QVariant> GetProperty(CSystemBus& bus, const QString& service, const QString& path,
                              const QString& interface, const QString& name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << interface << name;
    const QList<QVariant> reply = TRY(bus.Call(call, DBUS_READ_LIMIT));
    if (reply.size() != 1)
        return SFailure{ERROR_GEN_FAILURE};
    return PlainDbusValue(reply.front());
}

std::uint64_t DbusRoundTrips()
{
    return g_roundTrips.load();
}
