// The layer's own connection to the system bus, one per thread that asks (sd-bus connections
// are not shared between threads), made at first use. A bus that is not there is asked again
// at the next call (it may have started since); one found silent, or that answered its
// connect with nonsense, is not asked again in this process. Connecting, authenticating and
// the bus's Hello are bounded together by one deadline.
#pragma once

#include "system/client_limits.h"
#include "system/bus/dbus_message.h"

#include <functional>
#include <string>

enum class EBusConnect
{
    Ready,   // authenticated and answered Hello within the limit
    Missing, // nothing listens there, or the address names nothing we can reach: ask later
    Silent,  // took the connection and did not answer in time, or answered nonsense
};

struct SBusConnect
{
    EBusConnect State = EBusConnect::Missing;
    CBusPtr Bus; // only when Ready
};

// Connects to the bus at the D-Bus address as a client of it, waiting in the wait loop at
// most limit for the whole exchange.
SBusConnect ConnectBus(const std::string& address, Milliseconds limit);

// The system bus's address: DBUS_SYSTEM_BUS_ADDRESS unless the process runs with privileges
// its caller does not have (secure_getenv(3), as the bus library itself reads it), else the
// standard socket.
std::string SystemBusAddress();

// This thread's connection to the system bus; null when there is none to be had now.
sd_bus* SystemBusConnection();

// Waits at most limit for the connection to do what done() waits for, processing what
// arrives meanwhile; false on timeout or when the connection broke (then broken is set).
bool ProcessBusUntil(sd_bus* bus, const std::function<bool()>& done, Milliseconds limit,
                     bool& broken);
