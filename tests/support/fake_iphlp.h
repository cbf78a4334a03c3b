// An IP Helper back end a test fills with records. It can make any call fail (every time
// or only its nth time) and keeps every release and renew call in order.
//
//   CFakeIpHelper fake;
//   fake.Adapters = {CFakeIpHelper::Adapter(7, "eth0")};
//   fake.Adapters[0].LinkInfo.Addresses.push_back(CFakeIpHelper::LinkAddress6("fe80::7", 64));
//   fake.FailCall(EIpHelperCall::GetAdaptersInfo, 2, 1234);
//   CIpHelperBackendGuard guard(fake);
#pragma once

#include <iphlp_testing.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class CFakeIpHelper : public CIpHelperBackend
{
public:
    SHostRecord Host;
    std::vector<SAdapterRecord> Adapters;
    std::vector<SInterfaceEntry> Interfaces;

    struct SChange
    {
        ULONG Index;
        EIpHelperCall Call; // IpReleaseAddress or IpRenewAddress
        std::u16string Name;
        DWORD Answer;
    };
    // Runs after a release or renew was recorded, e.g. to change the records it affects.
    std::function<void(const SChange&)> OnChange;

    // The nth call of `call` (counting from 1) answers error; nth 0: every call.
    void FailCall(EIpHelperCall call, int nth, DWORD error);
    int CallCount(EIpHelperCall call) const;
    // How often the adapters were read, by any call.
    int AdapterReads() const { return m_nAdapterReads; }
    const std::vector<SChange>& Changes() const { return m_changes; }

    // An Ethernet adapter with one address and one gateway, DHCP off; its link up with
    // carrier, MTU 1500, and that address (/24, permanent) as its only one.
    static SAdapterRecord Adapter(DWORD index, std::string description);
    // An address as the kernel reports a static one (global, permanent, never running out);
    // the link-local scope for an IPv6 one in fe80::/10.
    static SLinkAddressRecord LinkAddress4(std::string address, BYTE prefixLength);
    static SLinkAddressRecord LinkAddress6(std::string address, BYTE prefixLength);
    // The interface table entries of the adapters, one per adapter.
    static std::vector<SInterfaceEntry> InterfacesOf(const std::vector<SAdapterRecord>& adapters);

    DWORD OnCall(EIpHelperCall call) override;
    CResult<SHostRecord> ReadHost() override { return Host; }
    CResult<std::vector<SAdapterRecord>> ReadAdapters() override
    {
        ++m_nAdapterReads;
        return Adapters;
    }
    CResult<std::vector<SInterfaceEntry>> ReadInterfaces() override { return Interfaces; }
    DWORD Release(const IP_ADAPTER_INDEX_MAP& entry) override;
    DWORD Renew(const IP_ADAPTER_INDEX_MAP& entry) override;

private:
    DWORD Change(EIpHelperCall call, const IP_ADAPTER_INDEX_MAP& entry);

    std::map<std::pair<EIpHelperCall, int>, DWORD> m_failures;
    std::map<EIpHelperCall, int> m_counts;
    DWORD m_nPendingAnswer = NO_ERROR;
    int m_nAdapterReads = 0;
    std::vector<SChange> m_changes;
};
