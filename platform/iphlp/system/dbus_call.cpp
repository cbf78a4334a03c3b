#include "system/dbus_call.h"
#include "system/bus_probe.h"
#include "system/wait_loop.h"

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>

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

std::mutex g_probeLock;
bool g_busSilent = false;

// Whether Qt may connect: Qt waits for the bus's authentication and Hello with no bound of
// ours, so the bus is first asked by hand under the limit. A bus that stayed silent is not
// asked again in this process: every read would wait the full limit. An address that cannot
// be probed (not a plain unix socket) is left to Qt as before.
bool BusMayConnect()
{
    const std::lock_guard lock(g_probeLock);
    if (g_busSilent)
        return false;
    const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    const std::string socket =
        UnixBusSocket(address && *address ? address : "unix:path=/var/run/dbus/system_bus_socket");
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

// A connection of the layer's own, opened at first use: the program's Qt knows nothing of it.
// A bus that is not there is asked again at the next call (it may have started since).
QDBusConnection SystemBus()
{
    static const QString name = QStringLiteral("iphlp-system-bus");
    QDBusConnection bus(name);
    if (bus.isConnected() || !BusMayConnect())
        return bus;
    QDBusConnection::disconnectFromBus(name);
    return QDBusConnection::connectToBus(QDBusConnection::SystemBus, name);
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
        QDBusConnection bus = SystemBus();
        if (!bus.isConnected())
            return Result::Failure(ERROR_NOT_SUPPORTED);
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
