#include "clients/dhcp_clients.h"
#include "clients/dhclient/dhclient.h"
#include "clients/dhcpcd/dhcpcd.h"
#include "clients/networkd/networkd.h"
#include "clients/networkmanager/networkmanager.h"

#include <algorithm>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

namespace
{

struct SClientRow
{
    std::string_view Name;        // as CDhcpClient::Name() says it
    std::string_view ProcessName; // found through /proc; empty for the daemons on the bus
    std::span<const std::string_view> Programs; // where its package installs it
    std::string_view SystemUser;                // the user it may drop root for
    std::unique_ptr<CDhcpClient> (*Make)(const CSystemAccess&, const CProcessTable&,
                                         CReleasedLinks&);
};

template <class Client>
std::unique_ptr<CDhcpClient> MakeLocal(const CSystemAccess& access, const CProcessTable& processes,
                                       CReleasedLinks& released)
{
    return std::make_unique<Client>(access, processes, released);
}

template <class Client>
std::unique_ptr<CDhcpClient> MakeOnBus(const CSystemAccess& access, const CProcessTable&,
                                       CReleasedLinks& released)
{
    if constexpr (std::is_constructible_v<Client, const CSystemAccess&, CReleasedLinks&>)
        return std::make_unique<Client>(access, released);
    else
        return std::make_unique<Client>(access);
}

// The one place that decides which client answers for an interface. Several clients may run
// on one machine, each claiming only the interfaces it manages; when more than one claims an
// interface the earlier row wins: NetworkManager, systemd-networkd, dhcpcd, dhclient. The
// daemons come first because they say exactly which links they run a DHCP client on, where
// dhcpcd's manager mode and a bare dhclient claim every link they could serve. A link no
// client claims is not DHCP-enabled.
const SClientRow CLIENTS[] = {
    {"NetworkManager", "", {}, "", MakeOnBus<CNetworkManager>},
    {"systemd-networkd", "", {}, "", MakeOnBus<CNetworkd>},
    {"dhcpcd", "dhcpcd", DHCPCD_PROGRAMS, "dhcpcd", MakeLocal<CDhcpcd>},
    {"dhclient", "dhclient", DHCLIENT_PROGRAMS, "", MakeLocal<CDhclient>},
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

CDhcpClients::CDhcpClients(const CSystemAccess& access, CReleasedLinks& released)
    : m_released(released), m_processes(access, ProcessKinds()),
      m_releasedIndexes(released.Indexes())
{
    for (const SClientRow& row : CLIENTS)
        m_clients.push_back(row.Make(access, m_processes, released));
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

CDhcpClients::CDhcpClients(const CSystemAccess& access, CReleasedLinks& released,
                           std::vector<std::unique_ptr<CDhcpClient>> clients)
    : m_released(released), m_processes(access, {}), m_clients(std::move(clients)),
      m_releasedIndexes(released.Indexes())
{
}

CDhcpClients::~CDhcpClients() = default;

const CDhcpClient* CDhcpClients::ManagerOf(const SDhcpLink& link) const
{
    for (const auto& client : m_clients)
        if (client->Manages(link))
            return client.get();
    if (!m_releasedIndexes.count(link.Index))
        return nullptr;
    if (const auto released = m_released.Find(link.Index, link.Name))
        for (const auto& client : m_clients)
            if (client->Name() == released->Client)
                return client.get();
    return nullptr;
}

CDhcpClient* CDhcpClients::ManagerOf(const SDhcpLink& link)
{
    return const_cast<CDhcpClient*>(std::as_const(*this).ManagerOf(link));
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
