#include "system/bus/dbus_connection.h"
#include "system/wait_loop.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace
{

// Whether the bus was found silent: then it is not asked again in this process.
std::atomic<bool> g_busSilent{false};

// The connection of each thread that asked, closed (not flushed: a silent bus would hold
// the thread's end) with the thread.
thread_local CBusPtr t_bus;

// The system bus where no other address is given, as sd-bus and libdbus take it.
constexpr std::string_view STANDARD_ADDRESS = "unix:path=/var/run/dbus/system_bus_socket";
// The address's path, which ends where the literal does: with its NUL.
constexpr std::string_view STANDARD_SOCKET = STANDARD_ADDRESS.substr(sizeof "unix:path=" - 1);

std::uint64_t Microseconds(Milliseconds limit)
{
    return static_cast<std::uint64_t>(limit.count()) * 1000;
}

} // namespace

bool ProcessBusUntil(sd_bus* bus, const std::function<bool()>& done, Milliseconds limit,
                     bool& broken)
{
    broken = false;
    const auto settled = [&]
    {
        int processed = 0;
        while ((processed = sd_bus_process(bus, nullptr)) > 0)
        {
        }
        if (processed < 0)
            broken = true;
        return broken || done();
    };
    const auto watch = [&]
    {
        const int events = sd_bus_get_events(bus);
        return pollfd{sd_bus_get_fd(bus), static_cast<short>(events < 0 ? POLLIN : events), 0};
    };
    return WaitUntil(settled, limit, watch) && !broken;
}

SBusConnect ConnectBus(const std::string& address, Milliseconds limit)
{
    SBusConnect result;
    sd_bus* raw = nullptr;
    if (sd_bus_new(&raw) < 0)
        return result;
    CBusPtr bus(raw);
    // The bound of Hello and of any call not given one of its own: ours, never the 25 s
    // default or what $SYSTEMD_BUS_TIMEOUT says.
    if (sd_bus_set_address(bus.get(), address.c_str()) < 0 ||
        sd_bus_set_bus_client(bus.get(), 1) < 0 ||
        sd_bus_set_method_call_timeout(bus.get(), Microseconds(limit)) < 0 ||
        sd_bus_start(bus.get()) < 0)
        return result;
    bool broken = false;
    if (!ProcessBusUntil(bus.get(), [&] { return sd_bus_is_ready(bus.get()) > 0; }, limit, broken))
    {
        result.State = EBusConnect::Silent;
        return result;
    }
    result.State = EBusConnect::Ready;
    result.Bus = std::move(bus);
    return result;
}

std::string SystemBusAddress()
{
    const char* address = ::secure_getenv("DBUS_SYSTEM_BUS_ADDRESS");
    return address && *address ? address : std::string(STANDARD_ADDRESS);
}

sd_bus* SystemBusConnection()
{
    if (g_busSilent)
        return nullptr;
    if (t_bus && sd_bus_is_open(t_bus.get()) > 0)
        return t_bus.get();
    t_bus.reset();
    const std::string address = SystemBusAddress();
    // No system bus at all, as on a server or in a container: learnt without loading the bus
    // library (system/bus/sd_bus_library.cpp), which would answer the same after its load.
    if (address == STANDARD_ADDRESS && ::access(STANDARD_SOCKET.data(), F_OK) != 0 &&
        errno == ENOENT)
        return nullptr;
    SBusConnect connect = ConnectBus(address, DBUS_CONNECT_LIMIT);
    if (connect.State == EBusConnect::Silent)
        g_busSilent = true;
    t_bus = std::move(connect.Bus);
    return t_bus.get();
}
