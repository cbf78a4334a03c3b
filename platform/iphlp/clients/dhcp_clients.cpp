#include "clients/dhcp_clients.h"
#include "clients/dhclient/dhclient.h"
#include "clients/dhcpcd/dhcpcd.h"
#include "clients/networkd/networkd.h"
#include "clients/networkmanager/networkmanager.h"
#include "clients/released_links.h"

#include <algorithm>
#include <new>
#include <span>
#include <utility>

namespace
{

struct SClientRow
{
    std::string_view Name;        // as CDhcpClient::Name() says it
    std::string_view ProcessName; // found through /proc; empty for the daemons on the bus
    std::span<const std::string_view> Programs; // where its package installs it
    std::string_view SystemUser;                // the user it may drop root for
    bool NeedsRoot;
    std::unique_ptr<CDhcpClient> (*Make)(const CSystemFiles&, const CProcessTable&);
};

template <class Client>
std::unique_ptr<CDhcpClient> MakeLocal(const CSystemFiles& files, const CProcessTable& processes)
{
    return std::make_unique<Client>(files, processes);
}

// A fixture tree stands for another machine, whose daemons are not on this bus.
std::unique_ptr<CDhcpClient> MakeNetworkManager(const CSystemFiles& files, const CProcessTable&)
{
    return files.IsRealRoot() ? std::make_unique<CNetworkManager>()
                              : std::make_unique<CNetworkManager>(CDbusObjects());
}

std::unique_ptr<CDhcpClient> MakeNetworkd(const CSystemFiles& files, const CProcessTable&)
{
    return files.IsRealRoot() ? std::make_unique<CNetworkd>(files)
                              : std::make_unique<CNetworkd>(files, std::string_view());
}

constexpr std::string_view DHCPCD_PROGRAMS[] = {"/usr/sbin/dhcpcd", "/sbin/dhcpcd"};
constexpr std::string_view DHCLIENT_PROGRAMS[] = {"/usr/sbin/dhclient", "/sbin/dhclient"};

// The one place that decides which client answers for an interface. Several clients may run
// on one machine, each claiming only the interfaces it manages; when more than one claims an
// interface the earlier row wins: NetworkManager, systemd-networkd, dhcpcd, dhclient. The
// daemons come first because they say exactly which links they run a DHCP client on, where
// dhcpcd's manager mode and a bare dhclient claim every link they could serve. A link no
// client claims is not DHCP-enabled.
const SClientRow CLIENTS[] = {
    {"NetworkManager", "", {}, "", false, MakeNetworkManager},
    {"systemd-networkd", "", {}, "", false, MakeNetworkd},
    {"dhcpcd", "dhcpcd", DHCPCD_PROGRAMS, "dhcpcd", true, MakeLocal<CDhcpcd>},
    {"dhclient", "dhclient", DHCLIENT_PROGRAMS, "", true, MakeLocal<CDhclient>},
};

std::vector<SProcessKind> ProcessKinds()
{
    std::vector<SProcessKind> kinds;
    for (const SClientRow& row : CLIENTS)
        if (!row.ProcessName.empty())
            kinds.push_back({row.ProcessName, row.Programs, row.SystemUser});
    return kinds;
}

} // namespace

CDhcpClients::CDhcpClients(const CSystemFiles& files)
    : m_processes(files, ProcessKinds()), m_released(ReleasedIndexes())
{
    for (const SClientRow& row : CLIENTS)
        m_clients.push_back(row.Make(files, m_processes));
}

std::optional<std::vector<std::string>> CDhcpClients::LeaseLinkNames() const
{
    std::vector<std::string> names;
    for (const auto& client : m_clients)
    {
        std::optional<std::vector<std::string>> own = client->LeaseLinkNames();
        if (!own)
            return std::nullopt;
        names.insert(names.end(), own->begin(), own->end());
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

CDhcpClients::CDhcpClients(const CSystemFiles& files,
                           std::vector<std::unique_ptr<CDhcpClient>> clients)
    : m_processes(files, {}), m_clients(std::move(clients)), m_released(ReleasedIndexes())
{
}

CDhcpClients::~CDhcpClients() = default;

const CDhcpClient* CDhcpClients::ManagerOf(const SDhcpLink& link) const
{
    for (const auto& client : m_clients)
        if (client->Manages(link))
            return client.get();
    if (!m_released.count(link.Index))
        return nullptr;
    if (const auto released = FindRelease(link.Index, link.Name))
        for (const auto& client : m_clients)
            if (client->Name() == released->Client)
                return client.get();
    return nullptr;
}

CDhcpClient* CDhcpClients::ManagerOf(const SDhcpLink& link)
{
    return const_cast<CDhcpClient*>(std::as_const(*this).ManagerOf(link));
}

bool CDhcpClients::NeedsRoot(const CDhcpClient& client)
{
    const auto row = std::find_if(std::begin(CLIENTS), std::end(CLIENTS),
                                  [&](const SClientRow& r) { return r.Name == client.Name(); });
    return row != std::end(CLIENTS) && row->NeedsRoot;
}

std::optional<SDhcpLease> LeaseOf(const CDhcpClient& client, const SDhcpLink& link)
{
    try
    {
        return client.Lease(link);
    }
    catch (const std::bad_alloc&)
    {
        return std::nullopt;
    }
}
