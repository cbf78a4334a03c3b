// The host's and the adapters' IP configuration as the dialog reads it, through the same
// calls, made plain for printing; and what the kernel says of each link beyond the dialog's
// fields (its state, MTU and every address), through the layer as well.
#pragma once

#include <iphlpapi.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SHostFacts
{
    std::string HostName;
    std::string Domain;
    std::vector<std::string> DnsServers;
    UINT NodeType = 0;
    std::string ScopeId;
    bool IpRouting = false;
    bool WinsProxy = false;
    bool DnsResolution = false;
};

struct SAddressFacts
{
    bool Ipv6 = false;
    std::string Address;
    unsigned PrefixLength = 0;
    unsigned Scope = 0;                                            // RT_SCOPE_*
    unsigned Flags = 0;                                            // IFA_F_*
    std::optional<std::uint32_t> ValidLifetime, PreferredLifetime; // seconds; none: forever
};

struct SAdapterFacts
{
    std::string Name;
    DWORD Index = 0;
    std::string Description;
    UINT Type = MIB_IF_TYPE_OTHER;
    std::string PhysicalAddress; // "52-54-00-12-34-56", as the dialog writes it
    bool DhcpEnabled = false;
    // Empty where the link has none: the record's "0.0.0.0" is no address.
    std::string IpAddress, SubnetMask, DefaultGateway;
    // Below: what the dialog shows only where DHCP is enabled.
    std::string DhcpServer, PrimaryWinsServer, SecondaryWinsServer;
    // Seconds since 1970; none where there is no lease (a released adapter's 0).
    std::optional<std::int64_t> LeaseObtained, LeaseExpires;
    bool LeaseInfinite = false; // LeaseExpires is then none
    UINT DhcpClient = DHCP_CLIENT_NONE;
    // The kernel's view of the link, beyond the dialog's fields; none for a link gone since
    // the list was read.
    bool LinkRead = false;
    UINT OperStatus = IfOperStatusUnknown;
    bool AdminUp = false, Carrier = false;
    DWORD Mtu = 0;
    std::vector<SAddressFacts> Addresses;
};

// Reads the host record; NO_ERROR or the call's error.
DWORD ReadHostFacts(SHostFacts& host);

// Reads the adapters in the dialog's order, each with its DHCP client and link facts; no
// adapter at all is no error. NO_ERROR or the first call's error.
DWORD ReadAdapterFacts(std::vector<SAdapterFacts>& adapters);

// "dhcpcd", ..., or empty for DHCP_CLIENT_NONE: the names the JSON document uses.
std::string DhcpClientKey(UINT client);
// The client as its own documentation names it, for the text view.
std::string DhcpClientTitle(UINT client);
// The polkit action a release or renewal through that client is authorised by.
std::string DhcpClientAction(UINT client);
