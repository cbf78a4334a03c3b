#include "system/service_manager.h"
#include "system/client_limits.h"
#include "system/bus/dbus_call.h"
#include "system/systemd_runs.h"
#include "system/wait_loop.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <optional>

namespace
{

const std::string SERVICE = "org.freedesktop.systemd1";
const std::string MANAGER_PATH = "/org/freedesktop/systemd1";
const std::string MANAGER = "org.freedesktop.systemd1.Manager";
const std::string UNIT = "org.freedesktop.systemd1.Unit";
const std::string SERVICE_UNIT = "org.freedesktop.systemd1.Service";

// systemd expands $NAME and ${NAME} in the words of ExecStart, also of one sent over the bus:
// a stored word with "$" in it (a link's name may have one) would reach the program as
// something else, or as no word at all. ExecStartEx, from this version on, takes the flag that
// leaves them as they are; before it, "$$" is systemd's way to write one "$".
constexpr int EXEC_START_EX_SINCE = 243;

} // namespace

namespace
{

SBusCall ManagerCall(std::string method, CBusValues arguments)
{
    return {SERVICE, MANAGER_PATH, MANAGER, std::move(method), std::move(arguments)};
}

// The object path a manager call answered with.
std::optional<std::string> PathAnswer(CSystemBus& bus, const SBusCall& call, Milliseconds limit)
{
    const auto reply = bus.Call(call, limit);
    if (!reply.Ok() || reply.Value().empty() || reply.Value().front().Type() != "o")
        return std::nullopt;
    return reply.Value().front().Text();
}

// The unit's ActiveState, or empty when it is not loaded (any more).
std::string ActiveState(CSystemBus& bus, const std::string& unit)
{
    const auto path =
        PathAnswer(bus, ManagerCall("GetUnit", {CBusValue::String(unit)}), DBUS_READ_LIMIT);
    if (!path)
        return {};
    const auto state = GetProperty(bus, SERVICE, *path, UNIT, "ActiveState");
    return state.Ok() ? state.Value().Text() : std::string();
}

// The job queued, the service comes up or fails; a unit that is gone failed and was collected.
DWORD AwaitActive(CSystemBus& bus, const std::string& unit, Milliseconds limit)
{
    std::string state;
    const bool settled = WaitUntil(
        [&]
        {
            state = ActiveState(bus, unit);
            return state == "active" || state == "failed" || state.empty();
        },
        limit);
    if (!settled)
        return ERROR_TIMEOUT;
    return state == "active" ? NO_ERROR : ERROR_SERVICE_NOT_ACTIVE;
}

DWORD RestartService(CSystemBus& bus, const std::string& service, Milliseconds limit)
{
    const SBusCall call =
        ManagerCall("RestartUnit", {CBusValue::String(service), CBusValue::String("replace")});
    if (const auto reply = bus.Call(call, COMMAND_LIMIT); !reply.Ok())
        return reply.Error();
    return AwaitActive(bus, service, limit);
}

// The manager's version number (252 of "252.38-1~deb12u1"); 0 when it does not say.
int ManagerVersion(CSystemBus& bus)
{
    const auto version = GetProperty(bus, SERVICE, MANAGER_PATH, MANAGER, "Version");
    if (!version.Ok())
        return 0;
    const std::string& text = version.Value().Text();
    int number = 0;
    for (std::size_t digit = 0;
         digit < text.size() && digit < 6 && std::isdigit(static_cast<unsigned char>(text[digit]));
         ++digit)
        number = number * 10 + (text[digit] - '0');
    return number;
}

CBusValue Strings(const std::vector<std::string>& words)
{
    CBusValues items;
    for (const std::string& word : words)
        items.push_back(CBusValue::String(word));
    return CBusValue::Array("s", std::move(items));
}

// The command as the manager takes it word for word: ExecStartEx's a(sasas) with the flag,
// or ExecStart's a(sasb) with each "$" doubled.
CBusValue ExecStartValue(int version, const std::vector<std::string>& command)
{
    const CBusValue path = CBusValue::String(command.front());
    if (version >= EXEC_START_EX_SINCE)
        return CBusValue::Array(
            "(sasas)", {CBusValue::Struct({path, Strings(command), Strings({"no-env-expand"})})});
    std::vector<std::string> words;
    for (const std::string& argument : command)
    {
        std::string word;
        for (const char c : argument)
            word += c == '$' ? std::string("$$") : std::string(1, c);
        words.push_back(std::move(word));
    }
    return CBusValue::Array("(sasb)",
                            {CBusValue::Struct({path, Strings(words), CBusValue::Bool(false)})});
}

CBusValue Property(std::string name, CBusValue value)
{
    return CBusValue::Struct(
        {CBusValue::String(std::move(name)), CBusValue::Variant(std::move(value))});
}

// One name per start: the service of a daemon that just ended may not be collected yet, and
// the same daemon may be started again within the second, by this process or by another run
// of the helper.
std::string TransientUnit(std::string_view name, std::int64_t now)
{
    static std::atomic<unsigned> starts{0};
    return ServiceName(std::string(name) + "-" + std::to_string(now) + "-" +
                       std::to_string(::getpid()) + "-" + std::to_string(++starts)) +
           ".service";
}

DWORD StartTransient(CSystemBus& bus, const std::vector<std::string>& command,
                     std::string_view name, std::int64_t now, Milliseconds limit)
{
    const int version = ManagerVersion(bus);
    // The client goes to the background once started: its forked daemon is the service's
    // main process, and ending the service ends that daemon alone.
    const CBusValue properties = CBusValue::Array(
        "(sv)", {
                    Property("Description", CBusValue::String(std::string(name) +
                                                              ", started again after a release")),
                    Property("Type", CBusValue::String("forking")),
                    Property("KillMode", CBusValue::String("process")),
                    Property("CollectMode", CBusValue::String("inactive-or-failed")),
                    Property(version >= EXEC_START_EX_SINCE ? "ExecStartEx" : "ExecStart",
                             ExecStartValue(version, command)),
                });
    const std::string unit = TransientUnit(name, now);
    const SBusCall call =
        ManagerCall("StartTransientUnit", {CBusValue::String(unit), CBusValue::String("replace"),
                                           properties, CBusValue::Array("(sa(sv))", {})});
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
    const auto path = PathAnswer(
        bus, ManagerCall("GetUnitByPID", {CBusValue::UInt32(static_cast<std::uint32_t>(pid))}),
        DBUS_READ_LIMIT);
    if (!path)
        return origin;
    // A service whose main process it is: a process a service merely started (a script of
    // ifupdown's networking.service, a user's manager) is not the service to restart.
    const auto id = GetProperty(bus, SERVICE, *path, UNIT, "Id");
    const auto main = GetProperty(bus, SERVICE, *path, SERVICE_UNIT, "MainPID");
    if (!id.Ok() || !main.Ok() || !id.Value().Text().ends_with(".service") ||
        main.Value().Type() != "u" || main.Value().Number() != pid)
        return origin;
    // A daemon that ended before the answers came left its pid to any process; a zombie's pid
    // is not free yet, but it has ended too.
    if (!access.Programs().IsAlive(*daemon))
        return origin;
    origin.Service = id.Value().Text();
    return origin;
}

DWORD ReloadServiceManager(const CSystemAccess& access)
{
    // The manager answers once every unit is read again.
    const auto reply = access.Bus().Call(ManagerCall("Reload", {}), COMMAND_LIMIT);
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
    return StartTransient(access.Bus(), command, name, access.Clock().Now(), limit);
}
