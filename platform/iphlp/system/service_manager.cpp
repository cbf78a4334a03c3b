#include "system/service_manager.h"
#include "system/client_limits.h"
#include "system/dbus_call.h"
#include "system/systemd_runs.h"
#include "system/wait_loop.h"

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>

#include <cstdio>
#include <ctime>

namespace
{

const QString SERVICE = QStringLiteral("org.freedesktop.systemd1");
const QString MANAGER_PATH = QStringLiteral("/org/freedesktop/systemd1");
const QString MANAGER = QStringLiteral("org.freedesktop.systemd1.Manager");
const QString UNIT = QStringLiteral("org.freedesktop.systemd1.Unit");
const QString SERVICE_UNIT = QStringLiteral("org.freedesktop.systemd1.Service");

// systemd expands $NAME and ${NAME} in the words of ExecStart, also of one sent over the bus:
// a stored word with "$" in it (a link's name may have one) would reach the program as
// something else, or as no word at all. ExecStartEx, from this version on, takes the flag that
// leaves them as they are; before it, "$$" is systemd's way to write one "$".
constexpr int EXEC_START_EX_SINCE = 243;

} // namespace

QDBusArgument& operator<<(QDBusArgument& out, const SExecCommand& command)
{
    out.beginStructure();
    out << command.Path << command.Arguments << command.IgnoreFailure;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, SExecCommand& command)
{
    in.beginStructure();
    in >> command.Path >> command.Arguments >> command.IgnoreFailure;
    in.endStructure();
    return in;
}
QDBusArgument& operator<<(QDBusArgument& out, const SExecCommandEx& command)
{
    out.beginStructure();
    out << command.Path << command.Arguments << command.Flags;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, SExecCommandEx& command)
{
    in.beginStructure();
    in >> command.Path >> command.Arguments >> command.Flags;
    in.endStructure();
    return in;
}
QDBusArgument& operator<<(QDBusArgument& out, const SUnitProperty& property)
{
    out.beginStructure();
    out << property.Name << property.Value;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, SUnitProperty& property)
{
    in.beginStructure();
    in >> property.Name >> property.Value;
    in.endStructure();
    return in;
}
QDBusArgument& operator<<(QDBusArgument& out, const SAuxiliaryUnit& unit)
{
    out.beginStructure();
    out << unit.Name << unit.Properties;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, SAuxiliaryUnit& unit)
{
    in.beginStructure();
    in >> unit.Name >> unit.Properties;
    in.endStructure();
    return in;
}

namespace
{

void RegisterTypes()
{
    static const bool registered = []
    {
        qDBusRegisterMetaType<SExecCommand>();
        qDBusRegisterMetaType<QList<SExecCommand>>();
        qDBusRegisterMetaType<SExecCommandEx>();
        qDBusRegisterMetaType<QList<SExecCommandEx>>();
        qDBusRegisterMetaType<SUnitProperty>();
        qDBusRegisterMetaType<QList<SUnitProperty>>();
        qDBusRegisterMetaType<SAuxiliaryUnit>();
        qDBusRegisterMetaType<QList<SAuxiliaryUnit>>();
        return true;
    }();
    (void)registered;
}

QDBusMessage ManagerCall(const QString& method)
{
    return QDBusMessage::createMethodCall(SERVICE, MANAGER_PATH, MANAGER, method);
}

// The object path a manager call answered with.
std::optional<QString> PathAnswer(CSystemBus& bus, const QDBusMessage& call, Milliseconds limit)
{
    const auto reply = bus.Call(call, limit);
    if (!reply.Ok() || reply.Value().isEmpty())
        return std::nullopt;
    const QVariant& value = reply.Value().front();
    if (value.canConvert<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return std::nullopt;
}

// The unit's ActiveState, or empty when it is not loaded (any more).
QString ActiveState(CSystemBus& bus, const QString& unit)
{
    QDBusMessage call = ManagerCall(QStringLiteral("GetUnit"));
    call << unit;
    const auto path = PathAnswer(bus, call, DBUS_READ_LIMIT);
    if (!path)
        return {};
    const auto state = GetProperty(bus, SERVICE, *path, UNIT, QStringLiteral("ActiveState"));
    return state.Ok() ? state.Value().toString() : QString();
}

// The job queued, the service comes up or fails; a unit that is gone failed and was collected.
DWORD AwaitActive(CSystemBus& bus, const QString& unit, Milliseconds limit)
{
    QString state;
    const bool settled = WaitUntil(
        [&]
        {
            state = ActiveState(bus, unit);
            return state == u"active" || state == u"failed" || state.isEmpty();
        },
        limit);
    if (!settled)
        return ERROR_TIMEOUT;
    return state == u"active" ? NO_ERROR : ERROR_SERVICE_NOT_ACTIVE;
}

DWORD RestartService(CSystemBus& bus, const std::string& service, Milliseconds limit)
{
    const QString unit = QString::fromStdString(service);
    QDBusMessage call = ManagerCall(QStringLiteral("RestartUnit"));
    call << unit << QStringLiteral("replace");
    if (const auto reply = bus.Call(call, COMMAND_LIMIT); !reply.Ok())
        return reply.Error();
    return AwaitActive(bus, unit, limit);
}

QDBusVariant Value(const QVariant& value)
{
    return QDBusVariant(value);
}

// The manager's version number (252 of "252.38-1~deb12u1"); 0 when it does not say.
int ManagerVersion(CSystemBus& bus)
{
    const auto version =
        GetProperty(bus, SERVICE, MANAGER_PATH, MANAGER, QStringLiteral("Version"));
    if (!version.Ok())
        return 0;
    const QString text = version.Value().toString();
    qsizetype digits = 0;
    while (digits < text.size() && digits < 6 && text[digits].isDigit())
        ++digits;
    return text.left(digits).toInt();
}

// The command as the manager takes it word for word.
QDBusVariant ExecStartValue(int version, const std::vector<std::string>& command)
{
    const QString path = QString::fromStdString(command.front());
    QStringList words;
    for (const std::string& argument : command)
        words << QString::fromStdString(argument);
    if (version >= EXEC_START_EX_SINCE)
        return Value(QVariant::fromValue(
            QList<SExecCommandEx>{{path, words, {QStringLiteral("no-env-expand")}}}));
    for (QString& word : words)
        word.replace(u'$', QStringLiteral("$$"));
    return Value(QVariant::fromValue(QList<SExecCommand>{{path, words, false}}));
}

DWORD StartTransient(CSystemBus& bus, const std::vector<std::string>& command,
                     std::string_view name, Milliseconds limit)
{
    RegisterTypes();
    const int version = ManagerVersion(bus);
    // The client goes to the background once started: its forked daemon is the service's
    // main process, and ending the service ends that daemon alone.
    const QList<SUnitProperty> properties = {
        {QStringLiteral("Description"),
         Value(QString::fromStdString(std::string(name) + ", started again after a release"))},
        {QStringLiteral("Type"), Value(QStringLiteral("forking"))},
        {QStringLiteral("KillMode"), Value(QStringLiteral("process"))},
        {QStringLiteral("CollectMode"), Value(QStringLiteral("inactive-or-failed"))},
        {version >= EXEC_START_EX_SINCE ? QStringLiteral("ExecStartEx")
                                        : QStringLiteral("ExecStart"),
         ExecStartValue(version, command)},
    };
    // One name per start: the service of a daemon that just ended may not be collected yet.
    const QString unit = QString::fromStdString(
        ServiceName(std::string(name) + "-" + std::to_string(std::time(nullptr))) + ".service");
    QDBusMessage call = ManagerCall(QStringLiteral("StartTransientUnit"));
    call << unit << QStringLiteral("replace") << QVariant::fromValue(properties)
         << QVariant::fromValue(QList<SAuxiliaryUnit>{});
    if (const auto reply = bus.Call(call, COMMAND_LIMIT); !reply.Ok())
        return reply.Error();
    return AwaitActive(bus, unit, limit);
}

} // namespace

std::string ServiceName(std::string_view words)
{
    std::string name;
    for (const char c : words)
    {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == ':' || c == '_' || c == '-' ||
                           (c == '.' && !name.empty());
        if (plain)
        {
            name += c;
            continue;
        }
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
        name += escaped;
    }
    return name;
}

SDaemonOrigin DaemonOrigin(const CSystemAccess& access, const CProcessHandle* daemon)
{
    SDaemonOrigin origin;
    origin.Systemd = access.Files().ModifiedAt(SYSTEMD_RUNTIME_UNITS).has_value();
    if (!origin.Systemd || !daemon || daemon->Pid() <= 0)
        return origin;
    const int pid = daemon->Pid();
    CSystemBus& bus = access.Bus();
    QDBusMessage call = ManagerCall(QStringLiteral("GetUnitByPID"));
    call << static_cast<uint>(pid);
    const auto path = PathAnswer(bus, call, DBUS_READ_LIMIT);
    if (!path)
        return origin;
    // A service whose main process it is: a process a service merely started (a script of
    // ifupdown's networking.service, a user's manager) is not the service to restart.
    const auto id = GetProperty(bus, SERVICE, *path, UNIT, QStringLiteral("Id"));
    const auto main = GetProperty(bus, SERVICE, *path, SERVICE_UNIT, QStringLiteral("MainPID"));
    if (!id.Ok() || !main.Ok() || !id.Value().toString().endsWith(u".service") ||
        main.Value().toUInt() != static_cast<uint>(pid))
        return origin;
    // A daemon that ended before the answers came left its pid to any process; a zombie's pid
    // is not free yet, but it has ended too.
    if (!access.Programs().IsAlive(*daemon))
        return origin;
    origin.Service = id.Value().toString().toStdString();
    return origin;
}

DWORD ReloadServiceManager(const CSystemAccess& access)
{
    // The manager answers once every unit is read again.
    const auto reply = access.Bus().Call(ManagerCall(QStringLiteral("Reload")), COMMAND_LIMIT);
    return reply.Ok() ? NO_ERROR : reply.Error();
}

DWORD StartDaemon(const CSystemAccess& access, const SDaemonOrigin& origin,
                  const std::vector<std::string>& command, std::string_view name,
                  Milliseconds limit)
{
    if (command.empty())
        return ERROR_INVALID_PARAMETER;
    if (!origin.Systemd)
        return ErrorOfRun(access.Programs().Run(command, limit));
    if (!origin.Service.empty())
        return RestartService(access.Bus(), origin.Service, limit);
    return StartTransient(access.Bus(), command, name, limit);
}
