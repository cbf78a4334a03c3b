/*
 * Builds one object per known DHCP client from a fixed table, all sharing one process table that
 * is scanned for the table's process names. ManagerOf asks each client in table order and, when
 * none claims the link, falls back to the client that a remembered release names. LeaseLinkNames
 * merges the names every client reports.
 */
#include "platform/iphlp/dhcp_clients.h"
#include "platform/iphlp/dhclient.h"
#include "platform/iphlp/dhcpcd.h"
#include "platform/iphlp/released_links.h"

#include <utility>

#include <algorithm>

namespace
{

struct SClientRow
{
    std::string_view ProcessName;
    // Each row's Make builds its client from the same files and process table.
    std::unique_ptr<CDhcpClient> (*Make)(const CSystemFiles&, const CProcessTable&);
};

template <class Client>
std::unique_ptr<CDhcpClient> Make(const CSystemFiles& files, const CProcessTable& processes)
{
    return std::make_unique<Client>(files, processes);
}

// Earlier rows win when two clients claim the same link.
const SClientRow CLIENTS[] = {
    {"dhcpcd", Make<CDhcpcd>},
    {"dhclient", Make<CDhclient>},
};

std::vector<std::string_view> ProcessNames()
{
    std::vector<std::string_view> names;
    for (const SClientRow& row : CLIENTS)
        names.push_back(row.ProcessName);
    return names;
}

} // namespace

// m_processes is declared before m_clients, so it is built first and the clients can refer to it.
CDhcpClients::CDhcpClients(const CSystemFiles& files) : m_processes(files, ProcessNames())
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
        // One client that cannot list its names turns the whole answer into nullopt, meaning any
        // link.
        if (!own)
            return std::nullopt;
        names.insert(names.end(), own->begin(), own->end());
    }
    // Sorting and then unique drops a name that two clients both report.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

const CDhcpClient* CDhcpClients::ManagerOf(const SDhcpLink& link) const
{
    for (const auto& client : m_clients)
        if (client->Manages(link))
            return client.get();
    // The release is matched by index and name, and then by the client's Name() recorded in it; a
    // recorded client missing from the table gives nullptr.
    if (const auto released = FindRelease(link.Index, link.Name))
        for (const auto& client : m_clients)
            if (client->Name() == released->Client)
                return client.get();
    return nullptr;
}

CDhcpClient* CDhcpClients::ManagerOf(const SDhcpLink& link)
{
    // The non-const overload reuses the const search and casts the constness away, since the
    // object itself is not const here.
    return const_cast<CDhcpClient*>(std::as_const(*this).ManagerOf(link));
}
