// The DHCP clients of the system as they are at one moment, asked in a fixed order.
#pragma once

#include "platform/iphlp/dhcp_client.h"
#include "platform/iphlp/process_table.h"
#include "platform/iphlp/system_files.h"

#include <memory>
#include <vector>

class CDhcpClients
{
public:
    explicit CDhcpClients(const CSystemFiles& files);

    // The client that manages the link; nullptr when none does. A link this process
    // released stays with the client it was released through until another one claims it.
    const CDhcpClient* ManagerOf(const SDhcpLink& link) const;
    CDhcpClient* ManagerOf(const SDhcpLink& link);
    // The names of the links any client may hold a lease for; nullopt: any link may have one.
    std::optional<std::vector<std::string>> LeaseLinkNames() const;

private:
    CProcessTable m_processes;
    std::vector<std::unique_ptr<CDhcpClient>> m_clients;
};
