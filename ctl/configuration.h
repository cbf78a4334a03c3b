// The host's and the adapters' IP configuration as the dialog reads it, through the same
// calls, made plain for printing.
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

struct SAdapterFacts
{
    std::string Name;
    DWORD Index = 0;
    std::string Description;
    UINT Type = MIB_IF_TYPE_OTHER;
    std::string PhysicalAddress; // "52-54-00-12-34-56", as the dialog writes it
    bool DhcpEnabled = false;
    std::string IpAddress, SubnetMask, DefaultGateway;
    // Below: what the dialog shows only where DHCP is enabled.
    std::string DhcpServer, PrimaryWinsServer, SecondaryWinsServer;
    std::optional<std::int64_t> LeaseObtained, LeaseExpires; // seconds since 1970
    UINT DhcpClient = DHCP_CLIENT_NONE;
};

// Reads the host record; NO_ERROR or the call's error.
DWORD ReadHostFacts(SHostFacts& host);

// Reads the adapters in the dialog's order, each with its DHCP client; no adapter at all is
// no error. NO_ERROR or the first call's error.
DWORD ReadAdapterFacts(std::vector<SAdapterFacts>& adapters);

// "dhcpcd", ..., or empty for DHCP_CLIENT_NONE: the names the JSON document uses.
std::string DhcpClientKey(UINT client);
// The client as its own documentation names it, for the text view.
std::string DhcpClientTitle(UINT client);
