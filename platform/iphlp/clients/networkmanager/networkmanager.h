// NetworkManager: the devices it runs a DHCPv4 client on and their leases, all read with one
// GetManagedObjects call per snapshot. It has no release and no renew of its own: release
// takes the device's connection down (Device.Disconnect), renew activates the connection
// again (Manager.ActivateConnection); NetworkManager asks polkit, so a desktop user may.
#pragma once

#include "clients/dhcp_client.h"
#include "clients/networkmanager/networkmanager_objects.h"
#include "clients/released_links.h"
#include "system/system_access.h"

#include <map>
#include <vector>

class CNetworkManager : public CDhcpClient
{
public:
    // Asks the bus; a NetworkManager that is not there manages nothing. A device whose
    // connection our release took down is remembered in released.
    CNetworkManager(const CSystemAccess& access, CReleasedLinks& released);
    // From an answer read elsewhere; asks the bus for nothing more.
    CNetworkManager(const CSystemAccess& access, CReleasedLinks& released,
                    const CDbusObjects& objects);

    std::string_view Name() const override { return "NetworkManager"; }
    bool Manages(const SDhcpLink& link) const override;
    std::optional<SDhcpLease> Lease(const SDhcpLink& link) const override;
    std::optional<std::vector<std::string>> LeaseLinkNames() const override;
    DWORD Release(const SDhcpLink& link) override;
    DWORD Renew(const SDhcpLink& link) override;

private:
    const SNmDevice* DeviceOf(const SDhcpLink& link) const;
    bool IsDhcpWhenDown(const SNmDevice& device) const;
    // What our release took down on the link: its device and connection paths, and when.
    struct SReleased
    {
        std::string Device;
        std::string Connection;
        std::int64_t At = 0; // seconds since 1970; 0 unknown
    };
    std::optional<SReleased> ReleasedOf(const SDhcpLink& link) const;
    void Remember(const SDhcpLink& link, const SReleased& released);
    void Restore(const SDhcpLink& link, const std::optional<SReleasedLink>& before);
    // Polls until check() has a result (NO_ERROR or its error) or limit has passed.
    template <class Check> DWORD WaitFor(Milliseconds limit, Check check);

    CSystemBus& m_bus;
    CWallClock& m_clock;
    CReleasedLinks& m_released;
    bool m_bOnBus = false;
    std::vector<SNmDevice> m_devices;
    mutable std::map<std::string, bool> m_dhcpProfiles; // profile path -> runs DHCPv4
};
