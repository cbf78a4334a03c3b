#include "system/bus/dbus_call.h"
#include "system/bus/dbus_connection.h"
#include "system/bus/dbus_message.h"
#include "system/bus/dbus_objects.h"
#include "system/interaction.h"

#include <chrono>
#include <map>
#include <mutex>
#include <optional>

namespace
{

// A daemon that let a read time out is not asked to read again for DBUS_STUCK_PAUSE.
std::mutex g_stuckLock;
std::map<std::string, std::chrono::steady_clock::time_point> g_stuckSince;

bool StillStuck(const std::string& service)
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

void MarkStuck(const std::string& service)
{
    const std::lock_guard lock(g_stuckLock);
    g_stuckSince[service] = std::chrono::steady_clock::now();
}

struct SErrorRow
{
    std::string_view Name;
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

DWORD ErrorFromDbus(std::string_view errorName)
{
    for (const SErrorRow& row : DBUS_ERRORS)
        if (errorName == row.Name)
            return row.Error;
    return ERROR_GEN_FAILURE;
}

namespace
{

// Where a call's reply lands when the connection dispatches it, also from a wait nested in
// this one (the window's events may ask again while an action waits).
struct SPendingReply
{
    CBusMessagePtr Reply;
};

int OnReply(sd_bus_message* reply, void* userdata, sd_bus_error*)
{
    static_cast<SPendingReply*>(userdata)->Reply.reset(sd_bus_message_ref(reply));
    return 1;
}

class CLiveSystemBus : public CSystemBus
{
public:
    CResult<CBusValues> Call(const SBusCall& call, Milliseconds limit) override
    {
        CBusMessagePtr reply = TRY(Exchange(call, limit));
        return ReadBusValues(reply.get());
    }

    CResult<CDbusObjects> ManagedObjects(const std::string& service, const std::string& path,
                                         const std::vector<std::string>& interfaces) override
    {
        CBusMessagePtr reply = TRY(
            Exchange({service, path, "org.freedesktop.DBus.ObjectManager", "GetManagedObjects", {}},
                     DBUS_READ_LIMIT));
        return ReadManagedObjects(reply.get(), interfaces);
    }

private:
    // The method reply to the call, or the failure its error (or its absence) means.
    static CResult<CBusMessagePtr> Exchange(const SBusCall& call, Milliseconds limit)
    {
        sd_bus* bus = SystemBusConnection();
        if (!bus)
            return SFailure{ERROR_NOT_SUPPORTED};
        // A daemon that let a read time out is not asked to read again for a while.
        const bool read = limit <= DBUS_READ_LIMIT;
        if (read && StillStuck(call.Service))
            return SFailure{ERROR_TIMEOUT};
        sd_bus_message* raw = nullptr;
        if (sd_bus_message_new_method_call(bus, &raw, call.Service.c_str(), call.Path.c_str(),
                                           call.Interface.c_str(), call.Member.c_str()) < 0)
            return SFailure{ERROR_INVALID_PARAMETER};
        const CBusMessagePtr message(raw);
        for (const CBusValue& argument : call.Arguments)
            if (const DWORD error = AppendBusValue(message.get(), argument); error != NO_ERROR)
                return SFailure{error};
        // Polkit may ask the desktop user before the daemon answers, unless asking is off.
        if (sd_bus_message_set_auto_start(message.get(), 0) < 0 ||
            sd_bus_message_set_allow_interactive_authorization(message.get(),
                                                               AuthenticationMayAsk()) < 0)
            return SFailure{ERROR_INVALID_PARAMETER};
        // Reads and actions alike wait in the wait loop: a read's reply ends the wait the
        // moment it comes; an action's may wait on polkit asking for a password while the
        // window keeps painting.
        SPendingReply pending;
        sd_bus_slot* slot = nullptr;
        const auto usec = static_cast<std::uint64_t>(limit.count()) * 1000;
        if (sd_bus_call_async(bus, &slot, message.get(), OnReply, &pending, usec) < 0)
            return SFailure{ERROR_GEN_FAILURE};
        // Given up, the slot goes with this frame: a reply that comes later is dropped.
        const CBusSlotPtr waiting(slot);
        bool broken = false;
        const bool answered =
            ProcessBusUntil(bus, [&] { return pending.Reply != nullptr; }, limit, broken);
        if (!answered)
        {
            if (broken)
                return SFailure{ERROR_GEN_FAILURE};
            if (read)
                MarkStuck(call.Service);
            return SFailure{ERROR_TIMEOUT};
        }
        if (const sd_bus_error* error = sd_bus_message_get_error(pending.Reply.get()))
        {
            const DWORD failure = ErrorFromDbus(error->name ? error->name : "");
            if (read && failure == ERROR_TIMEOUT)
                MarkStuck(call.Service);
            return SFailure{failure};
        }
        return std::move(pending.Reply);
    }
};

} // namespace

std::shared_ptr<CSystemBus> LiveSystemBus()
{
    static const auto bus = std::make_shared<CLiveSystemBus>();
    return bus;
}

CResult<CBusValue> GetProperty(CSystemBus& bus, const std::string& service, const std::string& path,
                               const std::string& interface, const std::string& name)
{
    const CBusValues reply = TRY(bus.Call({service,
                                           path,
                                           "org.freedesktop.DBus.Properties",
                                           "Get",
                                           {CBusValue::String(interface), CBusValue::String(name)}},
                                          DBUS_READ_LIMIT));
    if (reply.size() != 1)
        return SFailure{ERROR_GEN_FAILURE};
    return reply.front().Content();
}
