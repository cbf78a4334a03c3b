/*
 * Turns one GetManagedObjects answer, a map from object path to interface name to properties, into
 * SNmDevice records with their leases. NmDevices walks every object that has the Device interface
 * and follows its object paths into the same answer: the active connection's path leads to the
 * profile it runs, and the DHCP4Config path leads to the lease options that NmLease reads. A path
 * of "/" or one missing from the answer leaves the field empty or the lease unset rather than
 * failing.
 */
#include "clients/networkmanager/networkmanager_objects.h"
#include "system/text.h"
#include "system/files/system_files.h"

namespace
{

const std::string DEVICE = "org.freedesktop.NetworkManager.Device";
const std::string ACTIVE = "org.freedesktop.NetworkManager.Connection.Active";
const std::string DHCP4 = "org.freedesktop.NetworkManager.DHCP4Config";

// "/" stands for no object.
std::string ObjectPath(const CBusValue& value)
{
    const std::string& path = value.Text();
    return path == "/" ? std::string() : path;
}

// An interface's properties of an object; no value when either is absent.
const CBusValue& PropertiesOf(const CDbusObjects& objects, const std::string& path,
                              const std::string& interface)
{
    // Static because a reference to it is returned for any lookup that misses, so it must outlive
    // the call.
    static const CBusValue none;
    const auto object = objects.find(path);
    if (object == objects.end())
        return none;
    const auto found = object->second.find(interface);
    return found == object->second.end() ? none : found->second;
}

} // namespace

bool NmProfileUsesDhcp4(const CBusValue& settings)
{
    return settings["ipv4"]["method"].Text() == "auto";
}

std::vector<std::string> NmInterfaces()
{
    return {DEVICE, ACTIVE, DHCP4};
}

SDhcpLease NmLease(const CBusValue& options)
{
    SDhcpLease lease;
    for (const auto& [name, value] : options.Entries())
        SetLeaseOption(lease, name, value.Text());
    // NetworkManager keeps when the lease runs out, not when it came; for an infinite lease
    // it writes 2^32-1, which is no time at all.
    const bool infinite = lease.LeaseTime == DHCP_INFINITE_LEASE;
    // The expiry is text; Trim and ParseNumber turn it into seconds, and text that is not a whole
    // number gives nullopt.
    CompleteLease(lease, std::nullopt,
                  infinite ? std::nullopt : ParseNumber(Trim(options["expiry"].Text())));
    return lease;
}

std::vector<SNmDevice> NmDevices(const CDbusObjects& objects)
{
    std::vector<SNmDevice> devices;
    for (const auto& [path, interfaces] : objects)
    {
        const auto found = interfaces.find(DEVICE);
        if (found == interfaces.end())
            continue;
        const CBusValue& properties = found->second;
        SNmDevice device;
        device.Path = path;
        device.Interface = properties["IpInterface"].Text();
        // When IpInterface is empty the device's Interface name is used instead.
        if (device.Interface.empty())
            device.Interface = properties["Interface"].Text();
        device.Managed = properties["Managed"].Truth();
        device.State = static_cast<unsigned>(properties["State"].Number());
        device.ActiveConnection = ObjectPath(properties["ActiveConnection"]);
        // Entries of "/" are dropped, so AvailableConnections holds only real profile paths.
        for (const CBusValue& profile : properties["AvailableConnections"].Items())
            if (std::string connection = ObjectPath(profile); !connection.empty())
                device.AvailableConnections.push_back(std::move(connection));
        if (!device.ActiveConnection.empty())
            device.Connection =
                ObjectPath(PropertiesOf(objects, device.ActiveConnection, ACTIVE)["Connection"]);
        if (const std::string config = ObjectPath(properties["Dhcp4Config"]); !config.empty())
        {
            const CBusValue& dhcp = PropertiesOf(objects, config, DHCP4);
            // A config without Options leaves Lease unset.
            if (dhcp["Options"].Present())
                device.Lease = NmLease(dhcp["Options"]);
        }
        devices.push_back(std::move(device));
    }
    return devices;
}
