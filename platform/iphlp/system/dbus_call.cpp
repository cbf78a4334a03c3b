/*
 * Makes bounded calls on the layer's system bus connection and maps D-Bus error names to system
 * error numbers. CLiveSystemBus::Call is the one path to the bus. It refuses reads to a service
 * marked stuck, sends without service activation, waits for the reply, and marks the service stuck
 * when a read times out. ManagedObjects and GetProperty build their messages and go through Call
 * with the read limit, so they share the same stuck pause.
 */
#include "system/dbus_call.h"
#include "system/dbus_connection.h"
#include "system/dbus_objects.h"
#include "system/dbus_values.h"
#include "system/interaction.h"
#include "system/wait_loop.h"

#include <chrono>
#include <map>
#include <mutex>
#include <optional>

namespace
{

// A daemon that let a read time out is not asked to read again for DBUS_STUCK_PAUSE.
std::mutex g_stuckLock;
// Maps a service name to the time its last read timed out; every caller shares it under
// g_stuckLock.
std::map<QString, std::chrono::steady_clock::time_point> g_stuckSince;

// An entry older than DBUS_STUCK_PAUSE is erased at the first look after it expires, so the
// service is asked again.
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

// A later timeout replaces the stored time, which restarts the pause.
void MarkStuck(const QString& service)
{
    const std::lock_guard lock(g_stuckLock);
    g_stuckSince[service] = std::chrono::steady_clock::now();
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

} // namespace

// A linear look-up in the table; any name not in it, the empty name included, gives
// ERROR_GEN_FAILURE.
DWORD ErrorFromDbus(const QString& errorName)
{
    for (const SErrorRow& row : DBUS_ERRORS)
        if (errorName == QLatin1String(row.Name))
            return row.Error;
    return ERROR_GEN_FAILURE;
}

namespace
{

class CLiveSystemBus : public CSystemBus
{
public:
    CResult<QList<QVariant>> Call(const QDBusMessage& call, Milliseconds limit) override
    {
        using Result = CResult<QList<QVariant>>;
        std::optional<QDBusConnection> connection = SystemBusConnection();
        if (!connection)
            return Result::Failure(ERROR_NOT_SUPPORTED);
        QDBusConnection& bus = *connection;
        // A daemon that let a read time out is not asked to read again for a while.
        const bool read = limit <= DBUS_READ_LIMIT;
        if (read && StillStuck(call.service()))
            return Result::Failure(ERROR_TIMEOUT);
        QDBusMessage message = call;
        // A service that is not running is not started by the bus, and the call fails instead.
        message.setAutoStartService(false);
        // Polkit may ask the desktop user before the daemon answers, unless asking is off.
        message.setInteractiveAuthorizationAllowed(AuthenticationMayAsk());
        // Reads and actions alike wait in the wait loop: a read's reply ends the wait the
        // moment it comes; an action's may wait on polkit asking for a password while the
        // window keeps painting.
        QDBusMessage reply;
        const bool answered = WaitForReply(bus, message, limit, reply);
        if (reply.type() != QDBusMessage::ReplyMessage)
        {
            // A reply that never came counts as a timeout, and an error reply is mapped by its
            // name. NoReply and Timeout also map to ERROR_TIMEOUT, so they too mark a read's
            // service stuck.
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
    // Built once under the language's thread-safe rule for local statics; every caller shares this
    // one instance.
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
    // Get answers with exactly one variant; any other count is a malformed reply.
    if (reply.size() != 1)
        return SFailure{ERROR_GEN_FAILURE};
    // Unwraps the variant, and any container inside it, into plain values.
    return PlainDbusValue(reply.front());
}
