// Calls on the system bus for the clients that live there (NetworkManager, systemd-networkd,
// systemd's manager). A dialog must never wait long on a daemon that is missing or stuck:
// every call waits in the wait loop (the window keeps painting) with a bound from
// client_limits.h, and never starts a service by activation.
#pragma once

#include <wintypes.h>
#include "system/client_limits.h"
#include "system/bus/dbus_values.h"
#include "system/result.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// One method call: where it goes and its arguments, typed as the daemon declares them.
struct SBusCall
{
    std::string Service;
    std::string Path;
    std::string Interface;
    std::string Member;
    CBusValues Arguments;
};

// Objects as org.freedesktop.DBus.ObjectManager.GetManagedObjects reports them: path ->
// interface -> its properties (a dictionary value).
using CDbusObjects = std::map<std::string, std::map<std::string, CBusValue>>;

class CSystemBus
{
public:
    virtual ~CSystemBus() = default;
    // The reply's arguments, or the system error number for the failure. Waits in the wait
    // loop, at most limit (DBUS_READ_LIMIT for a read, AUTHORISATION_LIMIT for an action).
    virtual CResult<CBusValues> Call(const SBusCall& call, Milliseconds limit) = 0;
    // GetManagedObjects of a service's object manager, with the properties of these
    // interfaces.
    virtual CResult<CDbusObjects> ManagedObjects(const std::string& service,
                                                 const std::string& path,
                                                 const std::vector<std::string>& interfaces) = 0;
};

// The system bus itself, through a connection of the layer's own; a bus that is not there
// answers every call ERROR_NOT_SUPPORTED.
std::shared_ptr<CSystemBus> LiveSystemBus();

// One property through org.freedesktop.DBus.Properties.Get, a read.
CResult<CBusValue> GetProperty(CSystemBus& bus, const std::string& service, const std::string& path,
                               const std::string& interface, const std::string& name);

// The system error number for a D-Bus error name.
DWORD ErrorFromDbus(std::string_view errorName);
