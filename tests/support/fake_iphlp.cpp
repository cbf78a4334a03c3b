/*
 * Implements the fake IP Helper back end. OnCall counts each call per kind and picks its answer
 * from the failure table, where an entry for that exact nth call wins over one for every call (nth
 * 0). For release and renew, OnCall parks the answer in m_nPendingAnswer and lets the call go on;
 * Change then records the change with that answer and resets it, so a failure set for them only
 * shows if OnCall runs before the matching Release or Renew. The static builders make the records
 * a test fills in.
 */
#include "tests/support/fake_iphlp.h"

#include <arpa/inet.h>
#include <linux/if_addr.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>

void CFakeIpHelper::FailCall(EIpHelperCall call, int nth, DWORD error)
{
    // Setting the same call and nth again replaces the earlier error.
    m_failures[{call, nth}] = error;
}

int CFakeIpHelper::CallCount(EIpHelperCall call) const
{
    const auto found = m_counts.find(call);
    return found == m_counts.end() ? 0 : found->second;
}

DWORD CFakeIpHelper::OnCall(EIpHelperCall call)
{
    // Incrementing first makes the first call number 1, matching FailCall's counting.
    const int nth = ++m_counts[call];
    DWORD answer = NO_ERROR;
    // With FailCall(X, 2, a) and FailCall(X, 0, b), call 2 answers a and every other call b.
    if (const auto found = m_failures.find({call, nth}); found != m_failures.end())
        answer = found->second;
    else if (const auto always = m_failures.find({call, 0}); always != m_failures.end())
        answer = always->second;
    // Release and renew are recorded even when they fail, so they answer themselves.
    if (call == EIpHelperCall::IpReleaseAddress || call == EIpHelperCall::IpRenewAddress)
    {
        // Answering NO_ERROR here lets the caller reach Release or Renew, which returns the parked
        // answer after recording the change.
        m_nPendingAnswer = answer;
        return NO_ERROR;
    }
    return answer;
}

DWORD CFakeIpHelper::Change(EIpHelperCall call, const IP_ADAPTER_INDEX_MAP& entry)
{
    std::u16string name;
    // Copies up to the first NUL or MAX_ADAPTER_NAME units.
    for (int i = 0; i < MAX_ADAPTER_NAME && entry.Name[i]; ++i)
        name += entry.Name[i];
    const SChange change{entry.Index, call, std::move(name), m_nPendingAnswer};
    // Reset so the next release or renew does not inherit this answer.
    m_nPendingAnswer = NO_ERROR;
    m_changes.push_back(change);
    // Runs after the change is in Changes(), so the handler already sees it there.
    if (OnChange)
        OnChange(change);
    return change.Answer;
}

DWORD CFakeIpHelper::Release(const IP_ADAPTER_INDEX_MAP& entry)
{
    return Change(EIpHelperCall::IpReleaseAddress, entry);
}

DWORD CFakeIpHelper::Renew(const IP_ADAPTER_INDEX_MAP& entry)
{
    return Change(EIpHelperCall::IpRenewAddress, entry);
}

SAdapterRecord CFakeIpHelper::Adapter(DWORD index, std::string description)
{
    SAdapterRecord adapter;
    adapter.AdapterName = "eth" + std::to_string(index);
    adapter.Description = std::move(description);
    adapter.Index = index;
    adapter.ComboIndex = index;
    adapter.Type = MIB_IF_TYPE_ETHERNET;
    adapter.AddressLength = 6;
    // The last address byte is the index cut to one byte.
    adapter.Address = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, static_cast<BYTE>(index)};
    // index % 250 + 2 keeps the last octet between 2 and 251, clear of the .1 gateway; index 7
    // gives 192.168.1.9.
    adapter.IpAddresses = {{"192.168.1." + std::to_string(index % 250 + 2), "255.255.255.0"}};
    adapter.Gateways = {"192.168.1.1"};
    adapter.LinkInfo.OperStatus = IfOperStatusUp;
    adapter.LinkInfo.AdminUp = TRUE;
    adapter.LinkInfo.Carrier = TRUE;
    adapter.LinkInfo.Mtu = 1500;
    adapter.LinkInfo.Addresses = {LinkAddress4(adapter.IpAddresses[0].IpAddress, 24)};
    return adapter;
}

SLinkAddressRecord CFakeIpHelper::LinkAddress4(std::string address, BYTE prefixLength)
{
    return {AF_INET,
            prefixLength,
            RT_SCOPE_UNIVERSE,
            IFA_F_PERMANENT,
            ADDRESS_LIFETIME_INFINITE,
            ADDRESS_LIFETIME_INFINITE,
            std::move(address)};
}

SLinkAddressRecord CFakeIpHelper::LinkAddress6(std::string address, BYTE prefixLength)
{
    in6_addr bytes{};
    // An address inet_pton cannot parse is given universe scope rather than failing.
    const bool linkLocal =
        inet_pton(AF_INET6, address.c_str(), &bytes) == 1 && IN6_IS_ADDR_LINKLOCAL(&bytes);
    return {AF_INET6,
            prefixLength,
            static_cast<BYTE>(linkLocal ? RT_SCOPE_LINK : RT_SCOPE_UNIVERSE),
            IFA_F_PERMANENT,
            ADDRESS_LIFETIME_INFINITE,
            ADDRESS_LIFETIME_INFINITE,
            std::move(address)};
}

std::vector<SInterfaceEntry>
CFakeIpHelper::InterfacesOf(const std::vector<SAdapterRecord>& adapters)
{
    std::vector<SInterfaceEntry> entries;
    for (const SAdapterRecord& adapter : adapters)
        entries.push_back({adapter.Index,
                           std::u16string(adapter.AdapterName.begin(), adapter.AdapterName.end())});
    return entries;
}
