/*
 * Drives NetworkManager over D-Bus. The constructor takes one snapshot of devices from
 * ManagedObjects, and each query matches a link to a device by interface name. Release disconnects
 * the device and Renew activates a connection on it. Before its bus call, each records the device
 * and connection paths in the shared released-links store, so the link stays DHCP's while it is
 * down, and puts back the earlier record if the call fails. Both then poll a state property until
 * it reaches a final state or the limit passes.
 */
#include "clients/networkmanager/networkmanager.h"
#include "system/wait_loop.h"

namespace
{

const std::string SERVICE = "org.freedesktop.NetworkManager";
const std::string MANAGER_PATH = "/org/freedesktop/NetworkManager";
const std::string MANAGER = "org.freedesktop.NetworkManager";
const std::string DEVICE = "org.freedesktop.NetworkManager.Device";
const std::string ACTIVE = "org.freedesktop.NetworkManager.Connection.Active";

CBusValue PathOrNone(const std::string& path)
{
    // NetworkManager reads "/" as none: an empty connection lets it pick a profile, and an empty
    // specific object asks for none.
    return CBusValue::ObjectPath(path.empty() ? "/" : path);
}

} // namespace

CNetworkManager::CNetworkManager(const CSystemAccess& access, CReleasedLinks& released)
    : m_bus(access.Bus()), m_clock(access.Clock()), m_released(released)
{
    if (auto objects = m_bus.ManagedObjects(SERVICE, "/org/freedesktop", NmInterfaces());
        objects.Ok())
    {
        // Only a snapshot read from the bus allows IsDhcpWhenDown's profile queries; the
        // constructor that is given objects does not set this.
        m_bOnBus = true;
        m_devices = NmDevices(objects.Value());
    }
}

CNetworkManager::CNetworkManager(const CSystemAccess& access, CReleasedLinks& released,
                                 const CDbusObjects& objects)
    : m_bus(access.Bus()), m_clock(access.Clock()), m_released(released),
      m_devices(NmDevices(objects))
{
}

std::optional<CNetworkManager::SReleased> CNetworkManager::ReleasedOf(const SDhcpLink& link) const
{
    const std::optional<SReleasedLink> entry = m_released.Find(link.Index, link.Name);
    // A record from another client, or one without exactly a device path and a connection path, is
    // not this client's release.
    if (!entry || entry->Client != Name() || entry->Resume.size() != 2)
        return std::nullopt;
    return SReleased{entry->Resume[0], entry->Resume[1], entry->ReleasedAt};
}

void CNetworkManager::Remember(const SDhcpLink& link, const SReleased& released)
{
    m_released.Remember({link.Index,
                         link.Name,
                         std::string(Name()),
                         released.At,
                         {released.Device, released.Connection}});
}

void CNetworkManager::Restore(const SDhcpLink& link, const std::optional<SReleasedLink>& before)
{
    if (before)
        m_released.Remember(*before);
    else
        m_released.Forget(link.Index);
}

template <class Check> DWORD CNetworkManager::WaitFor(Milliseconds limit, Check check)
{
    // The check gives either a result to stop with or nullopt to keep polling; if the limit passes
    // first, the result stays ERROR_TIMEOUT.
    DWORD result = ERROR_TIMEOUT;
    WaitUntil(
        [&]
        {
            const std::optional<DWORD> answer = check();
            if (answer)
                result = *answer;
            return answer.has_value();
        },
        limit);
    return result;
}

const SNmDevice* CNetworkManager::DeviceOf(const SDhcpLink& link) const
{
    // Matched by interface name only; the index is not compared.
    for (const SNmDevice& device : m_devices)
        if (device.Interface == link.Name)
            return &device;
    return nullptr;
}

// A device whose connection was taken down (by our release, by the user, or after a failed
// activation) still belongs to DHCP when a profile it could run asks for it. Asked only for
// such devices, never for the running ones.
bool CNetworkManager::IsDhcpWhenDown(const SNmDevice& device) const
{
    // Only a device in exactly the disconnected state is looked into. Each profile's answer,
    // including false for a failed GetSettings, is cached in m_dhcpProfiles, so each profile is
    // asked at most once per object.
    if (!m_bOnBus || device.State != NM_DEVICE_STATE_DISCONNECTED)
        return false;
    for (const std::string& profile : device.AvailableConnections)
    {
        auto known = m_dhcpProfiles.find(profile);
        if (known == m_dhcpProfiles.end())
        {
            auto settings = m_bus.Call({SERVICE,
                                        profile,
                                        "org.freedesktop.NetworkManager.Settings.Connection",
                                        "GetSettings",
                                        {}},
                                       DBUS_READ_LIMIT);
            const bool dhcp = settings.Ok() && !settings.Value().empty() &&
                              NmProfileUsesDhcp4(settings.Value().front());
            known = m_dhcpProfiles.emplace(profile, dhcp).first;
        }
        if (known->second)
            return true;
    }
    return false;
}

bool CNetworkManager::Manages(const SDhcpLink& link) const
{
    const SNmDevice* device = DeviceOf(link);
    if (!device || !device->Managed)
        return false;
    if (device->Lease)
        return true;
    const auto released = ReleasedOf(link);
    // A release record counts only while its device path is still this device's; a device
    // recreated under the same name has to pass IsDhcpWhenDown instead.
    return (released && released->Device == device->Path) || IsDhcpWhenDown(*device);
}

std::optional<SDhcpLease> CNetworkManager::Lease(const SDhcpLink& link) const
{
    const SNmDevice* device = DeviceOf(link);
    if (!device)
        return std::nullopt;
    if (device->Lease)
        return device->Lease;
    const auto ours = ReleasedOf(link);
    if (ours || IsDhcpWhenDown(*device))
    {
        // A lease with only Released set; its times stay unset when the release was not this
        // client's or recorded no time.
        SDhcpLease released;
        released.Released = true;
        // When our release took it down, as a released dhclient lease records it.
        if (ours && ours->At != 0)
            released.Obtained = released.Expires = ours->At;
        return released;
    }
    return std::nullopt;
}

DWORD CNetworkManager::Release(const SDhcpLink& link)
{
    const SNmDevice* device = DeviceOf(link);
    if (!device)
        return ERROR_NOT_FOUND;
    const std::optional<SReleasedLink> before = m_released.Find(link.Index, link.Name);
    // With no active connection there is nothing to disconnect: a link this client already
    // released succeeds again, and any other is not found.
    if (device->ActiveConnection.empty())
        return ReleasedOf(link) ? NO_ERROR : ERROR_NOT_FOUND;
    // Remembered first: once the connection is down nothing on the bus names it any more.
    Remember(link, {device->Path, device->Connection, m_clock.Now()});
    const std::string path = device->Path;
    auto reply = m_bus.Call({SERVICE, path, DEVICE, "Disconnect", {}}, AUTHORISATION_LIMIT);
    if (!reply.Ok())
    {
        Restore(link, before);
        return reply.Error();
    }
    // Disconnect returns before the address is gone.
    return WaitFor(RELEASE_LIMIT,
                   [&]() -> std::optional<DWORD>
                   {
                       auto state = GetProperty(m_bus, SERVICE, path, DEVICE, "State");
                       if (!state.Ok())
                           return state.Error();
                       // States are compared by number, so any state up to disconnected, such as
                       // unavailable or unmanaged, ends the wait.
                       if (state.Value().Number() <= NM_DEVICE_STATE_DISCONNECTED)
                           return NO_ERROR;
                       return std::nullopt;
                   });
}

DWORD CNetworkManager::Renew(const SDhcpLink& link)
{
    const SNmDevice* device = DeviceOf(link);
    if (!device)
        return ERROR_NOT_FOUND;
    // The running connection, else the one our release took down, else NetworkManager's choice.
    std::string connection = device->Connection;
    const auto released = ReleasedOf(link);
    if (connection.empty() && released)
        connection = released->Connection;
    // Until it is up again the device stays DHCP's, also when activation fails.
    const std::optional<SReleasedLink> before = m_released.Find(link.Index, link.Name);
    // Keeps the earlier release time, or 0 when there was none, so a failed activation still
    // reports when the release happened.
    Remember(link, {device->Path, connection, released ? released->At : 0});
    auto reply = m_bus.Call({SERVICE,
                             MANAGER_PATH,
                             MANAGER,
                             "ActivateConnection",
                             {PathOrNone(connection), PathOrNone(device->Path), PathOrNone({})}},
                            AUTHORISATION_LIMIT);
    // ActivateConnection answers with the path of the new active connection; a reply of any other
    // shape is a general failure.
    if (!reply.Ok() || reply.Value().size() != 1)
    {
        Restore(link, before);
        return reply.Ok() ? ERROR_GEN_FAILURE : reply.Error();
    }
    const std::string active = reply.Value().front().Text();
    const DWORD result =
        WaitFor(RENEW_LIMIT,
                [&]() -> std::optional<DWORD>
                {
                    auto state = GetProperty(m_bus, SERVICE, active, ACTIVE, "State");
                    // An active-connection object that has vanished means the activation gave up.
                    if (!state.Ok())
                        return state.Error() == ERROR_NOT_FOUND ? ERROR_GEN_FAILURE : state.Error();
                    switch (state.Value().Number())
                    {
                    case NM_ACTIVE_CONNECTION_STATE_ACTIVATED:
                        return NO_ERROR;
                    case NM_ACTIVE_CONNECTION_STATE_DEACTIVATING:
                    case NM_ACTIVE_CONNECTION_STATE_DEACTIVATED:
                        return ERROR_GEN_FAILURE;
                    default:
                        return std::nullopt;
                    }
                });
    // Only a successful activation forgets the release; after a failure or a timeout the record
    // written above stays, so the device still counts as DHCP's.
    if (result == NO_ERROR)
        m_released.Forget(link.Index);
    return result;
}

std::optional<std::vector<std::string>> CNetworkManager::LeaseLinkNames() const
{
    std::vector<std::string> names;
    // Only devices that hold a lease are listed; released or disconnected devices are not.
    for (const SNmDevice& device : m_devices)
        if (device.Lease)
            names.push_back(device.Interface);
    return names;
}
