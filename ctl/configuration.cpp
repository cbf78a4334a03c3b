#include "configuration.h"

#include <algorithm>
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
    buffer = std::make_unique<std::byte[]>(std::max<ULONG>(size, 1));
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

std::string PhysicalAddressText(const IP_ADAPTER_INFO& info)
{
    // A length beyond the field would read past it; show no more than the field holds.
    const UINT length = std::min<UINT>(info.AddressLength, sizeof(info.Address));
    std::string text;
    for (UINT i = 0; i < length; ++i)
    {
        char pair[4];
        std::snprintf(pair, sizeof pair, i ? "-%02X" : "%02X", info.Address[i]);
        text += pair;
    }
    return text;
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

struct SClientRow
{
    UINT Client;
    const char* Key;
    const char* Title;
};

const SClientRow CLIENTS[] = {
    {DHCP_CLIENT_DHCLIENT, "dhclient", "dhclient"},
    {DHCP_CLIENT_DHCPCD, "dhcpcd", "dhcpcd"},
    {DHCP_CLIENT_NETWORKMANAGER, "networkmanager", "NetworkManager"},
    {DHCP_CLIENT_NETWORKD, "networkd", "systemd-networkd"},
};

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
        adapter.IpAddress = Field(info->IpAddressList.IpAddress.String);
        adapter.SubnetMask = Field(info->IpAddressList.IpMask.String);
        adapter.DefaultGateway = Field(info->GatewayList.IpAddress.String);
        if (adapter.DhcpEnabled)
        {
            adapter.DhcpServer = Field(info->DhcpServer.IpAddress.String);
            adapter.PrimaryWinsServer = Field(info->PrimaryWinsServer.IpAddress.String);
            adapter.SecondaryWinsServer = Field(info->SecondaryWinsServer.IpAddress.String);
            // Read as the dialog reads them: the time it was obtained signed, the expiry
            // unsigned (an infinite lease is the field's last second).
            const auto obtained = static_cast<std::int64_t>(info->LeaseObtained);
            if (obtained >= 0)
                adapter.LeaseObtained = obtained;
            adapter.LeaseExpires =
                static_cast<std::int64_t>(static_cast<DWORD>(info->LeaseExpires));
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
    }
    std::stable_sort(adapters.begin(), adapters.end(), SortsBefore);
    return NO_ERROR;
}

std::string DhcpClientKey(UINT client)
{
    for (const SClientRow& row : CLIENTS)
        if (row.Client == client)
            return row.Key;
    return {};
}

std::string DhcpClientTitle(UINT client)
{
    for (const SClientRow& row : CLIENTS)
        if (row.Client == client)
            return row.Title;
    return {};
}
