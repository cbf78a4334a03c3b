#include "clients/networkmanager/networkmanager_objects.h"
#include "system/text.h"
#include "system/system_files.h"

#include <QtDBus/QDBusObjectPath>

namespace
{

const QString DEVICE = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString ACTIVE = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString DHCP4 = QStringLiteral("org.freedesktop.NetworkManager.DHCP4Config");

// "/" stands for no object.
std::string ObjectPath(const QVariant& value)
{
    const QString path = value.userType() == qMetaTypeId<QDBusObjectPath>()
                             ? value.value<QDBusObjectPath>().path()
                             : value.toString();
    return path == QLatin1String("/") ? std::string() : path.toStdString();
}

std::string Text(const QVariantMap& options, const char* name)
{
    return options.value(QLatin1String(name)).toString().toStdString();
}

std::optional<std::int64_t> Number(const QVariantMap& options, const char* name)
{
    return ParseNumber(Trim(Text(options, name)));
}

} // namespace

bool NmProfileUsesDhcp4(const QVariantMap& settings)
{
    return settings.value(QStringLiteral("ipv4"))
               .toMap()
               .value(QStringLiteral("method"))
               .toString() == QLatin1String("auto");
}

QStringList NmInterfaces()
{
    return {DEVICE, ACTIVE, DHCP4};
}

SDhcpLease NmLease(const QVariantMap& options)
{
    SDhcpLease lease;
    for (auto option = options.begin(); option != options.end(); ++option)
        SetLeaseOption(lease, option.key().toStdString(), option.value().toString().toStdString());
    // NetworkManager keeps when the lease runs out, not when it came; for an infinite lease
    // it writes 2^32-1, which is no time at all.
    const bool infinite = lease.LeaseTime == DHCP_INFINITE_LEASE;
    CompleteLease(lease, std::nullopt, infinite ? std::nullopt : Number(options, "expiry"));
    return lease;
}

std::vector<SNmDevice> NmDevices(const CDbusObjects& objects)
{
    std::vector<SNmDevice> devices;
    for (auto object = objects.begin(); object != objects.end(); ++object)
    {
        const auto found = object.value().find(DEVICE);
        if (found == object.value().end())
            continue;
        const QVariantMap& properties = found.value();
        SNmDevice device;
        device.Path = object.key().toStdString();
        QString name = properties.value(QStringLiteral("IpInterface")).toString();
        if (name.isEmpty())
            name = properties.value(QStringLiteral("Interface")).toString();
        device.Interface = name.toStdString();
        device.Managed = properties.value(QStringLiteral("Managed")).toBool();
        device.State = properties.value(QStringLiteral("State")).toUInt();
        device.ActiveConnection = ObjectPath(properties.value(QStringLiteral("ActiveConnection")));
        for (const QVariant& path :
             properties.value(QStringLiteral("AvailableConnections")).toList())
            if (std::string connection = ObjectPath(path); !connection.empty())
                device.AvailableConnections.push_back(std::move(connection));
        if (!device.ActiveConnection.empty())
        {
            const QVariantMap active =
                objects.value(QString::fromStdString(device.ActiveConnection)).value(ACTIVE);
            device.Connection = ObjectPath(active.value(QStringLiteral("Connection")));
        }
        if (const std::string config = ObjectPath(properties.value(QStringLiteral("Dhcp4Config")));
            !config.empty())
        {
            const QVariantMap dhcp = objects.value(QString::fromStdString(config)).value(DHCP4);
            if (dhcp.contains(QStringLiteral("Options")))
                device.Lease = NmLease(dhcp.value(QStringLiteral("Options")).toMap());
        }
        devices.push_back(std::move(device));
    }
    return devices;
}
