// The records a back end supplies, as plain values; strings are what the fixed-size record
// fields will hold. The host readers fill SHostRecord without knowing the back-end seam.
#pragma once

#include <iphlpapi.h>

#include <array>
#include <string>
#include <vector>

struct SIpAddressEntry
{
    std::string IpAddress;
    std::string IpMask;
};

struct SHostRecord
{
    std::string HostName;
    std::string DomainName;
    std::vector<std::string> DnsServers; // none: the record's first entry is empty
    UINT NodeType = BROADCAST_NODETYPE;
    std::string ScopeId;
    UINT EnableRouting = 0;
    UINT EnableProxy = 0;
    UINT EnableDns = 0;
};

// One address as IP_ADAPTER_LINK_ADDRESS lays it out.
struct SLinkAddressRecord
{
    USHORT Family = 0; // AF_INET or AF_INET6
    BYTE PrefixLength = 0;
    BYTE Scope = 0;  // RT_SCOPE_*
    DWORD Flags = 0; // IFA_F_*
    DWORD ValidLifetime = ADDRESS_LIFETIME_INFINITE;
    DWORD PreferredLifetime = ADDRESS_LIFETIME_INFINITE;
    std::string Address;
};

// What IP_ADAPTER_LINK_INFO holds but the index, which is the adapter's.
struct SLinkInfoRecord
{
    UINT OperStatus = IfOperStatusUnknown;
    BOOL AdminUp = FALSE;
    BOOL Carrier = FALSE;
    DWORD Mtu = 0;
    std::vector<SLinkAddressRecord> Addresses; // IPv4 first, then IPv6
};

struct SAdapterRecord
{
    std::string AdapterName;
    std::string Description;
    DWORD ComboIndex = 0;
    UINT AddressLength = 0;
    std::array<BYTE, MAX_ADAPTER_ADDRESS_LENGTH> Address{};
    DWORD Index = 0;
    UINT Type = MIB_IF_TYPE_OTHER;
    UINT DhcpEnabled = 0;
    std::vector<SIpAddressEntry> IpAddresses; // none: the record's first entry is empty
    std::vector<std::string> Gateways;
    std::string DhcpServer;
    BOOL HaveWins = FALSE;
    std::string PrimaryWinsServer;
    std::string SecondaryWinsServer;
    TIME32 LeaseObtained = 0;
    TIME32 LeaseExpires = 0;
    UINT DhcpClient = DHCP_CLIENT_NONE; // not laid out: GetAdapterDhcpClient answers it
    SLinkInfoRecord LinkInfo;           // not laid out: GetAdapterLinkInfo answers it
};

struct SInterfaceEntry
{
    ULONG Index = 0;
    std::u16string Name;
};
