// systemd-networkd: the links it configures with DHCPv4, from one Manager.Describe call per
// snapshot, and their leases from its lease files. Renew is Link.Renew (networkd asks polkit,
// so a desktop user may). networkd has no release: neither its bus interface nor networkctl
// gives a lease back (Reconfigure asks anew without a RELEASE, `networkctl down` drops the
// address without one), so release is not supported on its links.
#pragma once

#include "clients/dhcp_client.h"
#include "clients/networkd/networkd_files.h"
#include "system/system_access.h"

#include <vector>

class CNetworkd : public CDhcpClient
{
public:
    // Asks the bus; a networkd that is not there manages nothing. networkd keeps its leases
    // across a release it cannot do, so it needs no memory of released links.
    explicit CNetworkd(const CSystemAccess& access);
    // From a Describe answer read elsewhere.
    CNetworkd(const CSystemAccess& access, std::string_view describe);

    std::string_view Name() const override { return "systemd-networkd"; }
    bool Manages(const SDhcpLink& link) const override;
    std::optional<SDhcpLease> Lease(const SDhcpLink& link) const override;
    std::optional<std::vector<std::string>> LeaseLinkNames() const override;
    DWORD Release(const SDhcpLink& link) override { return ERROR_NOT_SUPPORTED; }
    DWORD Renew(const SDhcpLink& link) override;

private:
    const SNetworkdLink* LinkOf(const SDhcpLink& link) const;

    const CSystemFiles& m_files;
    CSystemBus& m_bus;
    std::vector<SNetworkdLink> m_links;
};

// Where networkd keeps the lease of a link.
std::string NetworkdLeaseFile(int index);
