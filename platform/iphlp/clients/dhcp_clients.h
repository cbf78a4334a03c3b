// The DHCP clients of the system as they are at one moment, asked in a fixed order.
#pragma once

#include "clients/dhcp_client.h"
#include "system/process_table.h"
#include "system/system_files.h"

#include <memory>
#include <unordered_set>
#include <vector>

class CDhcpClients
{
public:
    // The daemons on the system bus are asked only for the real system, not a fixture tree.
    explicit CDhcpClients(const CSystemFiles& files);
    // Exactly these clients, in this order of precedence (tests).
    explicit CDhcpClients(const CSystemFiles& files,
                          std::vector<std::unique_ptr<CDhcpClient>> clients);
    ~CDhcpClients();

    // The client that manages the link; nullptr when none does. A link this process
    // released stays with the client it was released through until another one claims it.
    const CDhcpClient* ManagerOf(const SDhcpLink& link) const;
    CDhcpClient* ManagerOf(const SDhcpLink& link);
    // The names of the links any client may hold a lease for; nullopt: any link may have one.
    std::optional<std::vector<std::string>> LeaseLinkNames() const;

    // Whether changing the client's leases needs root, which a desktop user gets through the
    // privileged helper (the daemons on the bus ask polkit themselves).
    static bool NeedsRoot(const CDhcpClient& client);

private:
    CProcessTable m_processes;
    std::vector<std::unique_ptr<CDhcpClient>> m_clients;
    std::unordered_set<int> m_released; // links this or a helper process released
};
