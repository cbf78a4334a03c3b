#include "clients/networkd/networkd_files.h"
#include "system/text.h"
#include "system/system_files.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <algorithm>
#include <cctype>

namespace
{

constexpr int AF_INET_FAMILY = 2;

// States of a link networkd has taken on: it matched a .network file and is not gone.
const std::string_view CONFIGURING_STATES[] = {"configuring", "configured", "failed"};

// systemd's boolean words, and the DHCP= values that include IPv4.
const std::string_view DHCP4_VALUES[] = {"yes", "true", "on", "1", "ipv4", "both", "v4"};

bool IsDhcp4Value(std::string_view value)
{
    std::string lower(value);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(std::begin(DHCP4_VALUES), std::end(DHCP4_VALUES), lower) !=
           std::end(DHCP4_VALUES);
}

} // namespace

std::vector<SNetworkdLink> NetworkdLinks(std::string_view describe)
{
    std::vector<SNetworkdLink> links;
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray(describe.data(), static_cast<qsizetype>(describe.size())));
    for (const QJsonValue entry : document.object().value(QStringLiteral("Interfaces")).toArray())
    {
        const QJsonObject object = entry.toObject();
        SNetworkdLink link;
        link.Index = object.value(QStringLiteral("Index")).toInt();
        link.Name = object.value(QStringLiteral("Name")).toString().toStdString();
        link.AdministrativeState =
            object.value(QStringLiteral("AdministrativeState")).toString().toStdString();
        link.NetworkFile = object.value(QStringLiteral("NetworkFile")).toString().toStdString();
        for (const QJsonValue address : object.value(QStringLiteral("Addresses")).toArray())
        {
            const QJsonObject a = address.toObject();
            if (a.value(QStringLiteral("Family")).toInt() == AF_INET_FAMILY &&
                a.value(QStringLiteral("ConfigSource")).toString() == QLatin1String("DHCPv4"))
                link.HasDhcp4Address = true;
        }
        if (link.Index > 0)
            links.push_back(std::move(link));
    }
    return links;
}

bool NetworkdConfigures(const SNetworkdLink& link)
{
    return !link.NetworkFile.empty() &&
           std::find(std::begin(CONFIGURING_STATES), std::end(CONFIGURING_STATES),
                     link.AdministrativeState) != std::end(CONFIGURING_STATES);
}

SDhcpLease NetworkdLease(std::string_view text, std::optional<std::int64_t> written)
{
    SDhcpLease lease;
    for (const std::string_view line : SplitLines(text))
    {
        const std::size_t equals = line.find('=');
        if (line.starts_with('#') || equals == std::string_view::npos)
            continue;
        const std::string_view key = Trim(line.substr(0, equals));
        const std::string_view value = Trim(line.substr(equals + 1));
        if (key == "ADDRESS")
            lease.Address = ParseIPv4(value);
        else if (key == "SERVER_ADDRESS")
            lease.Server = ParseIPv4(value);
        else if (key == "LIFETIME")
        {
            if (value == "infinity")
                lease.LeaseTime = DHCP_INFINITE_LEASE;
            else if (const auto seconds = ParseNumber(value);
                     seconds && *seconds >= 0 && *seconds <= DHCP_INFINITE_LEASE)
                lease.LeaseTime = static_cast<std::uint32_t>(*seconds);
        }
    }
    if (written)
        CompleteLease(lease, written, std::nullopt);
    else
        lease.Infinite = lease.LeaseTime == DHCP_INFINITE_LEASE;
    return lease;
}

bool NetworkFileWantsDhcp4(std::string_view text)
{
    bool inNetwork = false, wants = false;
    for (std::string_view line : SplitLines(text))
    {
        line = Trim(line);
        if (line.empty() || line.starts_with('#') || line.starts_with(';'))
            continue;
        if (line.starts_with('['))
        {
            inNetwork = line == "[Network]";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (inNetwork && equals != std::string_view::npos && Trim(line.substr(0, equals)) == "DHCP")
            wants = IsDhcp4Value(Trim(line.substr(equals + 1))); // the last one counts
    }
    return wants;
}
