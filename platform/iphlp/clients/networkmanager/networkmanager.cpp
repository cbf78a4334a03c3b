#include "clients/networkmanager/networkmanager.h"
#include "system/wait_loop.h"

#include <QtDBus/QDBusObjectPath>

#include <chrono>
#include <map>
#include <ctime>
#include <mutex>

namespace
{

const QString SERVICE = QStringLiteral("org.freedesktop.NetworkManager");
const QString MANAGER_PATH = QStringLiteral("/org/freedesktop/NetworkManager");
const QString MANAGER = QStringLiteral("org.freedesktop.NetworkManager");
const QString DEVICE = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString ACTIVE = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");

constexpr auto RELEASE_WAIT = std::chrono::seconds(10);
// Less than NetworkManager's own DHCP timeout (45 s): it goes on trying after we stop waiting.
constexpr auto RENEW_WAIT = std::chrono::seconds(30);

// A device whose connection our release took down is still NetworkManager's DHCP device, and
// renew brings back the connection it had. Kept for the life of the process, by link index.
struct SReleased
{
    std::string Device;
    std::string Connection;
    std::int64_t At = 0; // when our release took it down, seconds since 1970; 0 unknown
};

std::mutex g_releasedLock;
std::map<int, SReleased> g_released;

std::optional<SReleased> ReleasedOf(int index)
{
    std::lock_guard lock(g_releasedLock);
    const auto found = g_released.find(index);
    return found == g_released.end() ? std::nullopt : std::optional(found->second);
}

void Remember(int index, std::optional<SReleased> released)
{
    std::lock_guard lock(g_releasedLock);
    if (released)
        g_released[index] = *released;
    else
        g_released.erase(index);
}

// Polls until check() has a result (NO_ERROR or its error) or the time is up, keeping the
// dialog painted meanwhile.
template <class Check> DWORD WaitFor(std::chrono::milliseconds limit, Check check)
{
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

QDBusObjectPath PathOrNone(const std::string& path)
{
    return QDBusObjectPath(path.empty() ? QStringLiteral("/") : QString::fromStdString(path));
}

} // namespace

CNetworkManager::CNetworkManager()
{
    if (auto objects = ManagedObjects(SERVICE, QStringLiteral("/org/freedesktop"), NmInterfaces());
        objects.Ok())
    {
        m_bOnBus = true;
        m_devices = NmDevices(objects.Value());
    }
}

CNetworkManager::CNetworkManager(const CDbusObjects& objects) : m_devices(NmDevices(objects)) {}

const SNmDevice* CNetworkManager::DeviceOf(const SDhcpLink& link) const
{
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
    if (!m_bOnBus || device.State != NM_DEVICE_STATE_DISCONNECTED)
        return false;
    for (const std::string& profile : device.AvailableConnections)
    {
        auto known = m_dhcpProfiles.find(profile);
        if (known == m_dhcpProfiles.end())
        {
            auto settings = CallSystemBus(
                QDBusMessage::createMethodCall(SERVICE, QString::fromStdString(profile),
                                               QStringLiteral("org.freedesktop.NetworkManager."
                                                              "Settings.Connection"),
                                               QStringLiteral("GetSettings")),
                DBUS_READ_TIMEOUT_MS);
            const bool dhcp = settings.Ok() && !settings.Value().empty() &&
                              NmProfileUsesDhcp4(PlainDbusValue(settings.Value().front()).toMap());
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
    const auto released = ReleasedOf(link.Index);
    return (released && released->Device == device->Path) || IsDhcpWhenDown(*device);
}

std::optional<SDhcpLease> CNetworkManager::Lease(const SDhcpLink& link) const
{
    const SNmDevice* device = DeviceOf(link);
    if (!device)
        return std::nullopt;
    if (device->Lease)
        return device->Lease;
    const auto ours = ReleasedOf(link.Index);
    if (ours || IsDhcpWhenDown(*device))
    {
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
    const auto before = ReleasedOf(link.Index);
    if (device->ActiveConnection.empty())
        return before ? NO_ERROR : ERROR_NOT_FOUND;
    // Remembered first: once the connection is down nothing on the bus names it any more.
    Remember(link.Index, SReleased{device->Path, device->Connection,
                                   static_cast<std::int64_t>(std::time(nullptr))});
    const QString path = QString::fromStdString(device->Path);
    auto reply = CallSystemBus(
        QDBusMessage::createMethodCall(SERVICE, path, DEVICE, QStringLiteral("Disconnect")),
        DBUS_ACTION_TIMEOUT_MS);
    if (!reply.Ok())
    {
        Remember(link.Index, before);
        return reply.Error();
    }
    // Disconnect returns before the address is gone.
    return WaitFor(RELEASE_WAIT,
                   [&]() -> std::optional<DWORD>
                   {
                       auto state = GetProperty(SERVICE, path, DEVICE, QStringLiteral("State"));
                       if (!state.Ok())
                           return state.Error();
                       if (state.Value().toUInt() <= NM_DEVICE_STATE_DISCONNECTED)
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
    if (connection.empty())
        if (const auto released = ReleasedOf(link.Index))
            connection = released->Connection;
    // Until it is up again the device stays DHCP's, also when activation fails.
    const auto before = ReleasedOf(link.Index);
    Remember(link.Index, SReleased{device->Path, connection});
    QDBusMessage call = QDBusMessage::createMethodCall(SERVICE, MANAGER_PATH, MANAGER,
                                                       QStringLiteral("ActivateConnection"));
    call << QVariant::fromValue(PathOrNone(connection))
         << QVariant::fromValue(PathOrNone(device->Path)) << QVariant::fromValue(PathOrNone({}));
    auto reply = CallSystemBus(call, DBUS_ACTION_TIMEOUT_MS);
    if (!reply.Ok() || reply.Value().size() != 1)
    {
        Remember(link.Index, before);
        return reply.Ok() ? ERROR_GEN_FAILURE : reply.Error();
    }
    const QVariant activePath = PlainDbusValue(reply.Value().front());
    const QString active = activePath.value<QDBusObjectPath>().path();
    const DWORD result =
        WaitFor(RENEW_WAIT,
                [&]() -> std::optional<DWORD>
                {
                    auto state = GetProperty(SERVICE, active, ACTIVE, QStringLiteral("State"));
                    if (!state.Ok())
                        return state.Error() == ERROR_NOT_FOUND ? ERROR_GEN_FAILURE : state.Error();
                    switch (state.Value().toUInt())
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
    if (result == NO_ERROR)
        Remember(link.Index, std::nullopt);
    return result;
}

std::optional<std::vector<std::string>> CNetworkManager::LeaseLinkNames() const
{
    std::vector<std::string> names;
    for (const SNmDevice& device : m_devices)
        if (device.Lease)
            names.push_back(device.Interface);
    return names;
}
