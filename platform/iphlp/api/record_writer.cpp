/*
 * Sizes and fills the caller's single buffer for each of the four reports. Each *Size function
 * counts the fixed structures plus the overflow entries. Its matching Write function needs a
 * buffer at least that large, because it placement-constructs the structures there and hands out
 * overflow IP_ADDR_STRING entries from a pool that starts right after them. The first item of a
 * list sits in the record's own head entry, so only count − 1 entries spill into the pool. The
 * interface table and link info extend their declared one-element array as far as the size allows.
 */
#include "api/record_writer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{

template <std::size_t N> void CopyText(char (&field)[N], const std::string& text)
{
    // One byte is kept for the terminator, so longer text is cut. For example, "abcdef" into
    // char[4] copies "abc", and the memset below zeroes the last byte and any unused tail.
    const std::size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, N - n);
}

std::size_t ExtraEntries(std::size_t count)
{
    // The head entry already holds the first item. Three items need 2 pool entries; one item or
    // none need 0.
    return count > 1 ? count - 1 : 0;
}

// Hands out the IP_ADDR_STRING entries that follow the records.
class CEntryPool
{
public:
    explicit CEntryPool(void* start) : m_pNext(static_cast<IP_ADDR_STRING*>(start)) {}
    // Each call constructs a zeroed entry in the next slot and advances. The Size functions
    // counted how many slots the Write functions will take.
    IP_ADDR_STRING* Take() { return new (m_pNext++) IP_ADDR_STRING{}; }

private:
    IP_ADDR_STRING* m_pNext;
};

void FillEntry(IP_ADDR_STRING& entry, const std::string& address, const std::string& mask)
{
    CopyText(entry.IpAddress.String, address);
    CopyText(entry.IpMask.String, mask);
}

// The head entry lives in the record; the rest are taken from the pool and chained.
template <class Item, class Fill>
void WriteChain(IP_ADDR_STRING& head, const std::vector<Item>& items, CEntryPool& pool, Fill fill)
{
    // The chain starts at the head, so the second item is linked from the head and each later one
    // from the item before it.
    IP_ADDR_STRING* last = &head;
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        // With no items nothing is written, and the head keeps the zeroed state the record's
        // construction gave it.
        IP_ADDR_STRING* entry = i == 0 ? &head : pool.Take();
        fill(*entry, items[i]);
        if (entry != &head)
        {
            last->Next = entry;
            last = entry;
        }
    }
}

void FillAddress(IP_ADDR_STRING& entry, const std::string& address)
{
    FillEntry(entry, address, {});
}

} // namespace

ULONG HostRecordSize(const SHostRecord& host)
{
    // For example, three DNS servers give one FIXED_INFO plus two IP_ADDR_STRING entries.
    return sizeof(FIXED_INFO) + ExtraEntries(host.DnsServers.size()) * sizeof(IP_ADDR_STRING);
}

void WriteHostRecord(const SHostRecord& host, void* buffer)
{
    auto* info = new (buffer) FIXED_INFO{};
    // The pool begins right after the single FIXED_INFO, where HostRecordSize counted the extra
    // DNS entries.
    CEntryPool pool(info + 1);
    CopyText(info->HostName, host.HostName);
    CopyText(info->DomainName, host.DomainName);
    WriteChain(info->DnsServerList, host.DnsServers, pool, FillAddress);
    info->NodeType = host.NodeType;
    CopyText(info->ScopeId, host.ScopeId);
    info->EnableRouting = host.EnableRouting;
    info->EnableProxy = host.EnableProxy;
    info->EnableDns = host.EnableDns;
}

ULONG AdapterRecordsSize(const std::vector<SAdapterRecord>& adapters)
{
    std::size_t entries = 0;
    for (const SAdapterRecord& adapter : adapters)
        entries += ExtraEntries(adapter.IpAddresses.size()) + ExtraEntries(adapter.Gateways.size());
    // For example, two adapters, one with 3 addresses and 2 gateways and the other with one of
    // each, need 2 IP_ADAPTER_INFO plus 2 + 1 = 3 entries.
    return adapters.size() * sizeof(IP_ADAPTER_INFO) + entries * sizeof(IP_ADDR_STRING);
}

void WriteAdapterRecords(const std::vector<SAdapterRecord>& adapters, void* buffer)
{
    auto* records = static_cast<IP_ADAPTER_INFO*>(buffer);
    // The records form a contiguous array and the pool starts after the last one, so every Next
    // pointer and chain link points inside the buffer.
    CEntryPool pool(records + adapters.size());
    for (std::size_t i = 0; i < adapters.size(); ++i)
    {
        const SAdapterRecord& adapter = adapters[i];
        auto* info = new (records + i) IP_ADAPTER_INFO{};
        // The last record's Next is null, which ends the caller's walk of the list.
        info->Next = i + 1 < adapters.size() ? records + i + 1 : nullptr;
        info->ComboIndex = adapter.ComboIndex;
        CopyText(info->AdapterName, adapter.AdapterName);
        CopyText(info->Description, adapter.Description);
        info->AddressLength = adapter.AddressLength;
        std::copy(adapter.Address.begin(), adapter.Address.end(), info->Address);
        info->Index = adapter.Index;
        info->Type = adapter.Type;
        info->DhcpEnabled = adapter.DhcpEnabled;
        WriteChain(info->IpAddressList, adapter.IpAddresses, pool,
                   [](IP_ADDR_STRING& entry, const SIpAddressEntry& address)
                   { FillEntry(entry, address.IpAddress, address.IpMask); });
        WriteChain(info->GatewayList, adapter.Gateways, pool, FillAddress);
        // The DHCP and WINS servers are single entries with no chain, so they never take from the
        // pool.
        FillAddress(info->DhcpServer, adapter.DhcpServer);
        info->HaveWins = adapter.HaveWins;
        FillAddress(info->PrimaryWinsServer, adapter.PrimaryWinsServer);
        FillAddress(info->SecondaryWinsServer, adapter.SecondaryWinsServer);
        info->LeaseObtained = adapter.LeaseObtained;
        info->LeaseExpires = adapter.LeaseExpires;
    }
}

ULONG InterfaceTableSize(const std::vector<SInterfaceEntry>& entries)
{
    const std::size_t size =
        offsetof(IP_INTERFACE_INFO, Adapter) + entries.size() * sizeof(IP_ADAPTER_INDEX_MAP);
    // An empty list still gets the whole declared structure, because the placement new below
    // constructs all of it. For example, 0 entries give sizeof(IP_INTERFACE_INFO).
    return std::max(size, sizeof(IP_INTERFACE_INFO));
}

void WriteInterfaceTable(const std::vector<SInterfaceEntry>& entries, void* buffer)
{
    auto* table = new (buffer) IP_INTERFACE_INFO{};
    table->NumAdapters = static_cast<LONG>(entries.size());
    // The table runs past its declared one entry, as far as the size told the caller.
    auto* maps = reinterpret_cast<IP_ADAPTER_INDEX_MAP*>(static_cast<char*>(buffer) +
                                                         offsetof(IP_INTERFACE_INFO, Adapter));
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        IP_ADAPTER_INDEX_MAP& map = *new (maps + i) IP_ADAPTER_INDEX_MAP{};
        map.Index = entries[i].Index;
        // Names are cut to MAX_ADAPTER_NAME − 1 characters. The value-initialized map keeps a zero
        // after them, which is the terminator EntryName in the back end searches for.
        const std::size_t n = std::min<std::size_t>(entries[i].Name.size(), MAX_ADAPTER_NAME - 1);
        std::copy_n(entries[i].Name.begin(), n, map.Name);
    }
}

ULONG LinkInfoSize(const SAdapterRecord& adapter)
{
    const std::size_t size = offsetof(IP_ADAPTER_LINK_INFO, Address) +
                             adapter.LinkInfo.Addresses.size() * sizeof(IP_ADAPTER_LINK_ADDRESS);
    // As with the interface table, zero addresses still leave room for the whole structure that
    // WriteLinkInfo constructs.
    return std::max(size, sizeof(IP_ADAPTER_LINK_INFO));
}

void WriteLinkInfo(const SAdapterRecord& adapter, void* buffer)
{
    const SLinkInfoRecord& link = adapter.LinkInfo;
    auto* info = new (buffer) IP_ADAPTER_LINK_INFO{};
    info->Index = adapter.Index;
    info->OperStatus = link.OperStatus;
    info->AdminUp = link.AdminUp;
    info->Carrier = link.Carrier;
    info->Mtu = link.Mtu;
    // This count tells the caller how many entries past the declared one are valid; it matches the
    // count LinkInfoSize made room for.
    info->NumAddresses = static_cast<ULONG>(link.Addresses.size());
    // The entries run past the declared one, as far as the size told the caller.
    auto* entries = reinterpret_cast<IP_ADAPTER_LINK_ADDRESS*>(
        static_cast<char*>(buffer) + offsetof(IP_ADAPTER_LINK_INFO, Address));
    for (std::size_t i = 0; i < link.Addresses.size(); ++i)
    {
        const SLinkAddressRecord& address = link.Addresses[i];
        IP_ADAPTER_LINK_ADDRESS& entry = *new (entries + i) IP_ADAPTER_LINK_ADDRESS{};
        entry.Family = address.Family;
        entry.PrefixLength = address.PrefixLength;
        entry.Scope = address.Scope;
        entry.Flags = address.Flags;
        entry.ValidLifetime = address.ValidLifetime;
        entry.PreferredLifetime = address.PreferredLifetime;
        CopyText(entry.Address, address.Address);
    }
}
