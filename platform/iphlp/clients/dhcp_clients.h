// The DHCP clients of the system as they are at one moment, asked in a fixed order.
#pragma once

#include "clients/dhcp_client.h"
#include "clients/released_links.h"
#include "system/process_table.h"
#include "system/system_access.h"

#include <memory>
#include <unordered_set>
#include <vector>

class CDhcpClients
{
public:
    // Every client of the table, reading and asking through access; released: the back
    // end's memory of released links, which must outlive this.
    CDhcpClients(const CSystemAccess& access, CReleasedLinks& released);
    // Exactly these clients, in this order of precedence (tests).
    CDhcpClients(const CSystemAccess& access, CReleasedLinks& released,
                 std::vector<std::unique_ptr<CDhcpClient>> clients);
    ~CDhcpClients();

    // The client that manages the link; nullptr when none does. A link this process
    // released stays with the client it was released through until another one claims it.
    const CDhcpClient* ManagerOf(const SDhcpLink& link) const;
    CDhcpClient* ManagerOf(const SDhcpLink& link);
    // The names of the links any client may hold a lease for; nullopt: any link may have one.
    std::optional<std::vector<std::string>> LeaseLinkNames() const;

private:
    CReleasedLinks& m_released;
    CProcessTable m_processes;
    std::vector<std::unique_ptr<CDhcpClient>> m_clients;
    std::unordered_set<int> m_releasedIndexes; // links this or a helper process released
};
