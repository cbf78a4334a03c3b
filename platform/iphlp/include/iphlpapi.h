// The IP Helper calls and records the program reads, over Linux.
// Field names and sizes follow what the program expects of the records.
#pragma once

#include <wintypes.h>

using USHORT = std::uint16_t; // only this layer's records have one

constexpr int MAX_HOSTNAME_LEN = 128;
constexpr int MAX_DOMAIN_NAME_LEN = 128;
constexpr int MAX_SCOPE_ID_LEN = 256;
constexpr int MAX_ADAPTER_NAME_LENGTH = 256;
constexpr int MAX_ADAPTER_DESCRIPTION_LENGTH = 128;
constexpr int MAX_ADAPTER_ADDRESS_LENGTH = 8;
constexpr int MAX_ADAPTER_NAME = 128;

constexpr UINT BROADCAST_NODETYPE = 1;
constexpr UINT PEER_TO_PEER_NODETYPE = 2;
constexpr UINT MIXED_NODETYPE = 4;
constexpr UINT HYBRID_NODETYPE = 8;

constexpr UINT MIB_IF_TYPE_OTHER = 1;
constexpr UINT MIB_IF_TYPE_ETHERNET = 6;
constexpr UINT MIB_IF_TYPE_TOKENRING = 9;
constexpr UINT MIB_IF_TYPE_FDDI = 15;
constexpr UINT MIB_IF_TYPE_PPP = 23;
constexpr UINT MIB_IF_TYPE_LOOPBACK = 24;
constexpr UINT MIB_IF_TYPE_SLIP = 28;

struct IP_ADDRESS_STRING
{
    char String[4 * 4];
};
using IP_MASK_STRING = IP_ADDRESS_STRING;

struct IP_ADDR_STRING
{
    IP_ADDR_STRING* Next;
    IP_ADDRESS_STRING IpAddress;
    IP_MASK_STRING IpMask;
    DWORD Context;
};
using PIP_ADDR_STRING = IP_ADDR_STRING*;

struct FIXED_INFO
{
    char HostName[MAX_HOSTNAME_LEN + 4];
    char DomainName[MAX_DOMAIN_NAME_LEN + 4];
    PIP_ADDR_STRING CurrentDnsServer;
    IP_ADDR_STRING DnsServerList;
    UINT NodeType;
    char ScopeId[MAX_SCOPE_ID_LEN + 4];
    UINT EnableRouting;
    UINT EnableProxy;
    UINT EnableDns;
};
using PFIXED_INFO = FIXED_INFO*;

// An infinite lease holds LeaseExpires = LEASE_TIME_INFINITE (the last second the
// 32-bit field can hold), never 0.
constexpr DWORD LEASE_TIME_INFINITE = 0xFFFFFFFFu;

struct IP_ADAPTER_INFO
{
    IP_ADAPTER_INFO* Next;
    DWORD ComboIndex;
    char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];
    char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4];
    UINT AddressLength;
    BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH];
    DWORD Index;
    UINT Type;
    UINT DhcpEnabled;
    PIP_ADDR_STRING CurrentIpAddress;
    IP_ADDR_STRING IpAddressList;
    IP_ADDR_STRING GatewayList;
    IP_ADDR_STRING DhcpServer;
    BOOL HaveWins;
    IP_ADDR_STRING PrimaryWinsServer;
    IP_ADDR_STRING SecondaryWinsServer;
    TIME32 LeaseObtained; // seconds since 1970, 32 bits as the record holds them
    TIME32 LeaseExpires;
};
using PIP_ADAPTER_INFO = IP_ADAPTER_INFO*;

struct IP_ADAPTER_INDEX_MAP
{
    ULONG Index;
    WCHAR Name[MAX_ADAPTER_NAME];
};
using PIP_ADAPTER_INDEX_MAP = IP_ADAPTER_INDEX_MAP*;

struct IP_INTERFACE_INFO
{
    LONG NumAdapters;
    IP_ADAPTER_INDEX_MAP Adapter[1];
};
using PIP_INTERFACE_INFO = IP_INTERFACE_INFO*;

static_assert(sizeof(IP_INTERFACE_INFO) == 264, "header and one entry");

DWORD GetNetworkParams(PFIXED_INFO pFixedInfo, PULONG pOutBufLen);
DWORD GetAdaptersInfo(PIP_ADAPTER_INFO pAdapterInfo, PULONG pOutBufLen);
DWORD GetInterfaceInfo(PIP_INTERFACE_INFO pIfTable, PULONG dwOutBufLen);
DWORD IpReleaseAddress(PIP_ADAPTER_INDEX_MAP AdapterInfo);
DWORD IpRenewAddress(PIP_ADAPTER_INDEX_MAP AdapterInfo);

// Which DHCP client manages an adapter: the records have no field for it, and a tool that
// names the client a release or renewal goes to needs it.
constexpr UINT DHCP_CLIENT_NONE = 0;
constexpr UINT DHCP_CLIENT_DHCLIENT = 1;
constexpr UINT DHCP_CLIENT_DHCPCD = 2;
constexpr UINT DHCP_CLIENT_NETWORKMANAGER = 3;
constexpr UINT DHCP_CLIENT_NETWORKD = 4;

// *pClient for the adapter with that index: as the last GetAdaptersInfo of this thread gave
// it, when that was within a moment (the records a caller has just read), or read afresh;
// ERROR_NOT_FOUND when no adapter has the index.
DWORD GetAdapterDhcpClient(DWORD Index, UINT* pClient);

// A link's state, MTU and every address, IPv6 ones included: the records have no fields for
// them, and a tool shows them beside the records.

// A link's operational state (RFC 2863), as the kernel reports it.
constexpr UINT IfOperStatusUp = 1;
constexpr UINT IfOperStatusDown = 2;
constexpr UINT IfOperStatusTesting = 3;
constexpr UINT IfOperStatusUnknown = 4;
constexpr UINT IfOperStatusDormant = 5;
constexpr UINT IfOperStatusNotPresent = 6;
constexpr UINT IfOperStatusLowerLayerDown = 7;

constexpr DWORD ADDRESS_LIFETIME_INFINITE = 0xFFFFFFFFu;

struct IP_ADAPTER_LINK_ADDRESS
{
    USHORT Family; // AF_INET or AF_INET6
    BYTE PrefixLength;
    BYTE Scope;              // the kernel's RT_SCOPE_*: 0 global, 200 site, 253 link, 254 host
    DWORD Flags;             // the kernel's IFA_F_* (from IFA_FLAGS when present, else ifa_flags)
    DWORD ValidLifetime;     // seconds left; ADDRESS_LIFETIME_INFINITE for none
    DWORD PreferredLifetime; // the same
    char Address[46];        // as inet_ntop writes it, NUL-terminated
};

struct IP_ADAPTER_LINK_INFO
{
    DWORD Index;
    // IfOperStatus*, mapped from IFLA_OPERSTATE (IF_OPER_UNKNOWN -> IfOperStatusUnknown, ...)
    UINT OperStatus;
    BOOL AdminUp; // IFF_UP
    BOOL Carrier; // IFF_LOWER_UP
    DWORD Mtu;    // IFLA_MTU
    ULONG NumAddresses;
    // NumAddresses entries: IPv4 first, then IPv6, each in the kernel's order.
    IP_ADAPTER_LINK_ADDRESS Address[1];
};
using PIP_ADAPTER_LINK_INFO = IP_ADAPTER_LINK_INFO*;

// The state, MTU and every IPv4 and IPv6 address of the adapter with that index, as the last
// GetAdaptersInfo of this thread gave it when that was within a moment, or read afresh.
// Size query as GetInterfaceInfo: with a null buffer or one too small, ERROR_INSUFFICIENT_BUFFER
// and *pOutBufLen the size needed (never less than sizeof(IP_ADAPTER_LINK_INFO)); ERROR_NOT_FOUND
// when no adapter has the index; ERROR_INVALID_PARAMETER for a null pOutBufLen.
DWORD GetAdapterLinkInfo(DWORD Index, PIP_ADAPTER_LINK_INFO pLinkInfo, PULONG pOutBufLen);

// System message texts.
constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
constexpr DWORD LANG_USER_DEFAULT = 0x0400;
using HLOCAL = void*;

// With FORMAT_MESSAGE_ALLOCATE_BUFFER, lpBuffer is really a char** that receives a buffer
// the caller frees with LocalFree. Returns the text's length, 0 when there is no text.
DWORD FormatMessageA(DWORD dwFlags, const void* lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                     LPSTR lpBuffer, DWORD nSize, void* Arguments);
HLOCAL LocalFree(HLOCAL hMem);

// Whether IpReleaseAddress and IpRenewAddress may ask the user to authenticate where the
// change needs it (TRUE unless turned off). With FALSE nothing ever prompts, the desktop's
// agent included, and such a change fails with ERROR_ACCESS_DENIED.
void SetLeaseChangeInteractive(BOOL bInteractive);
