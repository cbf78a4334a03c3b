// NetworkManager's devices and their DHCP leases as one GetManagedObjects answer shows them.
#pragma once

#include "system/bus/dbus_call.h"
#include "clients/dhcp_lease.h"

#include <optional>
#include <string>
#include <vector>

// NM_DEVICE_STATE_*: the steps a device goes through, in this order.
enum ENmDeviceState : unsigned
{
    NM_DEVICE_STATE_UNMANAGED = 10,
    NM_DEVICE_STATE_UNAVAILABLE = 20,
    NM_DEVICE_STATE_DISCONNECTED = 30,
    NM_DEVICE_STATE_ACTIVATED = 100,
    NM_DEVICE_STATE_DEACTIVATING = 110,
    NM_DEVICE_STATE_FAILED = 120,
};

// NM_ACTIVE_CONNECTION_STATE_*
enum ENmActiveState : unsigned
{
    NM_ACTIVE_CONNECTION_STATE_ACTIVATING = 1,
    NM_ACTIVE_CONNECTION_STATE_ACTIVATED = 2,
    NM_ACTIVE_CONNECTION_STATE_DEACTIVATING = 3,
    NM_ACTIVE_CONNECTION_STATE_DEACTIVATED = 4,
};

struct SNmDevice
{
    std::string Path;
    std::string Interface; // the IP interface's name
    bool Managed = false;
    unsigned State = 0;
    std::string ActiveConnection;                  // empty when none
    std::string Connection;                        // the profile the active connection runs
    std::vector<std::string> AvailableConnections; // profiles it could run
    std::optional<SDhcpLease> Lease;               // while its DHCPv4 client holds one
};

// The interfaces whose properties NmDevices reads.
std::vector<std::string> NmInterfaces();
std::vector<SNmDevice> NmDevices(const CDbusObjects& objects);

// Whether a profile's settings (Settings.Connection.GetSettings, an a{sa{sv}}) run DHCPv4.
bool NmProfileUsesDhcp4(const CBusValue& settings);

// A DHCP4Config's Options (an a{sv}): every value is text, named after dhclient's options.
SDhcpLease NmLease(const CBusValue& options);
