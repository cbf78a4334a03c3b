#include "configuration.h"

#include "res/values/physical_address.h"

#include <sys/socket.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <memory>

namespace
{

// The program's way: ask for the size with no buffer, then fill a buffer of that size.
template <class Record>
DWORD ReadSized(DWORD (*call)(Record*, PULONG), std::unique_ptr<std::byte[]>& buffer)
{
    ULONG size = 0;
    const DWORD query = call(nullptr, &size);
    if (query != ERROR_BUFFER_OVERFLOW)
        return query == NO_ERROR ? ERROR_GEN_FAILURE : query;
    buffer = std::make_unique_for_overwrite<std::byte[]>(std::max<ULONG>(size, 1));
    return call(reinterpret_cast<Record*>(buffer.get()), &size);
}

std::string Field(const char* text, std::size_t size)
{
    return std::string(text, std::find(text, text + size, '\0'));
}

template <std::size_t N> std::string Field(const char (&text)[N])
{
    return Field(text, N);
}

// The dialog's list box sorts its entries without regard to case; equal ones keep the order
// they came in.
bool SortsBefore(const SAdapterFacts& a, const SAdapterFacts& b)
{
    return std::lexicographical_compare(
        a.Description.begin(), a.Description.end(), b.Description.begin(), b.Description.end(),
        [](unsigned char x, unsigned char y)
        {
            const auto lower = [](unsigned char c)
            { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; };
            return lower(x) < lower(y);
        });
}

#ifndef QUORVELCTL_HELPER_ACTION
#error "QUORVELCTL_HELPER_ACTION: the helper's polkit action, set by the build from its policy"
#endif

struct SClientRow
{
    UINT Client;
    const char* Key;
    const char* Title;
    const char* Action; // what polkit is asked when a user who is not root changes a lease
};

const SClientRow CLIENTS[] = {
    {DHCP_CLIENT_DHCLIENT, "dhclient", "dhclient", QUORVELCTL_HELPER_ACTION},
    {DHCP_CLIENT_DHCPCD, "dhcpcd", "dhcpcd", QUORVELCTL_HELPER_ACTION},
    {DHCP_CLIENT_NETWORKMANAGER, "networkmanager", "NetworkManager",
     "org.freedesktop.NetworkManager.network-control"},
    {DHCP_CLIENT_NETWORKD, "networkd", "systemd-networkd", "org.freedesktop.network1.renew"},
};

const SClientRow* ClientRow(UINT client)
{
    for (const SClientRow& row : CLIENTS)
        if (row.Client == client)
            return &row;
    return nullptr;
}

// The record writes "0.0.0.0" where a link has no address, gateway or server.
std::string Address(const IP_ADDR_STRING& entry, bool mask = false)
{
    std::string text = Field(mask ? entry.IpMask.String : entry.IpAddress.String);
    return text == "0.0.0.0" ? std::string() : text;
}

// The link's state, its MTU and every address; a link gone since the list was read keeps
// none of them.
DWORD ReadLinkFacts(SAdapterFacts& adapter)
{
    ULONG size = 0;
    DWORD error = GetAdapterLinkInfo(adapter.Index, nullptr, &size);
    if (error == ERROR_NOT_FOUND)
        return NO_ERROR;
    if (error != ERROR_INSUFFICIENT_BUFFER)
        return error == NO_ERROR ? ERROR_GEN_FAILURE : error;
    auto buffer = std::make_unique_for_overwrite<std::byte[]>(size);
    auto* info = reinterpret_cast<PIP_ADAPTER_LINK_INFO>(buffer.get());
    error = GetAdapterLinkInfo(adapter.Index, info, &size);
    if (error == ERROR_NOT_FOUND)
        return NO_ERROR;
    if (error != NO_ERROR)
        return error;
    adapter.LinkRead = true;
    adapter.OperStatus = info->OperStatus;
    adapter.AdminUp = info->AdminUp != FALSE;
    adapter.Carrier = info->Carrier != FALSE;
    adapter.Mtu = info->Mtu;
    const auto* entries = reinterpret_cast<const IP_ADAPTER_LINK_ADDRESS*>(
        buffer.get() + offsetof(IP_ADAPTER_LINK_INFO, Address));
    for (ULONG i = 0; i < info->NumAddresses; ++i)
    {
        const IP_ADAPTER_LINK_ADDRESS& entry = entries[i];
        SAddressFacts address;
        address.Ipv6 = entry.Family == AF_INET6;
        address.Address = Field(entry.Address);
        address.PrefixLength = entry.PrefixLength;
        address.Scope = entry.Scope;
        address.Flags = entry.Flags;
        if (entry.ValidLifetime != ADDRESS_LIFETIME_INFINITE)
            address.ValidLifetime = entry.ValidLifetime;
        if (entry.PreferredLifetime != ADDRESS_LIFETIME_INFINITE)
            address.PreferredLifetime = entry.PreferredLifetime;
        adapter.Addresses.push_back(std::move(address));
    }
    return NO_ERROR;
}

} // namespace

DWORD ReadHostFacts(SHostFacts& host)
{
    std::unique_ptr<std::byte[]> buffer;
    if (const DWORD error = ReadSized(GetNetworkParams, buffer))
        return error;
    const auto& info = *reinterpret_cast<const FIXED_INFO*>(buffer.get());
    host.HostName = Field(info.HostName);
    host.Domain = Field(info.DomainName);
    host.DnsServers.clear();
    // No server is one empty entry.
    for (const IP_ADDR_STRING* entry = &info.DnsServerList; entry; entry = entry->Next)
        if (std::string server = Field(entry->IpAddress.String); !server.empty())
            host.DnsServers.push_back(std::move(server));
    host.NodeType = info.NodeType;
    host.ScopeId = Field(info.ScopeId);
    // The dialog ticks a box for 1 alone.
    host.IpRouting = info.EnableRouting == 1;
    host.WinsProxy = info.EnableProxy == 1;
    host.DnsResolution = info.EnableDns == 1;
    return NO_ERROR;
}

DWORD ReadAdapterFacts(std::vector<SAdapterFacts>& adapters)
{
    adapters.clear();
    std::unique_ptr<std::byte[]> buffer;
    if (const DWORD error = ReadSized(GetAdaptersInfo, buffer))
        return error == ERROR_NO_DATA ? NO_ERROR : error;
    std::size_t count = 0;
    for (auto* info = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer.get()); info;
         info = info->Next)
        ++count;
    adapters.reserve(count);
    for (auto* info = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer.get()); info;
         info = info->Next)
    {
        SAdapterFacts adapter;
        adapter.Name = Field(info->AdapterName);
        adapter.Index = info->Index;
        adapter.Description = Field(info->Description);
        adapter.Type = info->Type;
        adapter.PhysicalAddress = PhysicalAddressText(*info);
        adapter.DhcpEnabled = info->DhcpEnabled != 0;
        adapter.IpAddress = Address(info->IpAddressList);
        if (!adapter.IpAddress.empty())
            adapter.SubnetMask = Address(info->IpAddressList, true);
        adapter.DefaultGateway = Address(info->GatewayList);
        if (adapter.DhcpEnabled)
        {
            adapter.DhcpServer = Address(info->DhcpServer);
            adapter.PrimaryWinsServer = Address(info->PrimaryWinsServer);
            adapter.SecondaryWinsServer = Address(info->SecondaryWinsServer);
            // The layer writes 0 for both where the client holds no lease (a released
            // adapter it still manages); the expiry is unsigned, an infinite lease its
            // last second.
            const auto obtained = static_cast<std::int64_t>(info->LeaseObtained);
            const auto expires = static_cast<DWORD>(info->LeaseExpires);
            // A link without an address holds no lease, whatever its client still keeps of
            // the last one (a released link's lease ended at the release).
            const bool held = !adapter.IpAddress.empty();
            if (held && obtained > 0)
                adapter.LeaseObtained = obtained;
            if (held && expires == LEASE_TIME_INFINITE)
                adapter.LeaseInfinite = true;
            else if (held && expires != 0)
                adapter.LeaseExpires = expires;
        }
        adapters.push_back(std::move(adapter));
    }
    for (SAdapterFacts& adapter : adapters)
    {
        UINT client = DHCP_CLIENT_NONE;
        // An adapter gone since the list was read has no client any more.
        const DWORD error = GetAdapterDhcpClient(adapter.Index, &client);
        if (error != NO_ERROR && error != ERROR_NOT_FOUND)
            return error;
        adapter.DhcpClient = client;
        if (const DWORD linkError = ReadLinkFacts(adapter))
            return linkError;
    }
    std::stable_sort(adapters.begin(), adapters.end(), SortsBefore);
    return NO_ERROR;
}

std::string DhcpClientKey(UINT client)
{
    const SClientRow* row = ClientRow(client);
    return row ? row->Key : "";
}

std::string DhcpClientTitle(UINT client)
{
    const SClientRow* row = ClientRow(client);
    return row ? row->Title : "";
}

std::string DhcpClientAction(UINT client)
{
    const SClientRow* row = ClientRow(client);
    return row ? row->Action : QUORVELCTL_HELPER_ACTION;
}
