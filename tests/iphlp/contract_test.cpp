// The calls' contract as the program relies on it, run against the fake back end: size
// query, one buffer, chaining, error numbers, and the snapshot kept between query and fill.
#include <iphlpapi.h>
#include "system/client_limits.h"
#include "tests/support/fake_iphlp.h"

#include <linux/if_addr.h>
#include <toolkit_start.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>

namespace
{

// Owns the bytes a fill writes into and remembers their length, so a test can check that every
// pointer a call stores inside its records points back into this one allocation.
struct SBuffer
{
    std::unique_ptr<std::byte[]> Bytes;
    ULONG Size = 0;

    // The call writes its first record at offset 0, so the start of the bytes is read as the
    // record type.
    template <class T> T* As() const { return reinterpret_cast<T*>(Bytes.get()); }
    bool Holds(const void* pointer) const
    {
        const auto* p = static_cast<const std::byte*>(pointer);
        // Half-open range: with Size 100, offsets 0 through 99 count as inside, and a pointer
        // exactly at the end does not.
        return p >= Bytes.get() && p < Bytes.get() + Size;
    }
};

// The program's way: a size query with no buffer, then a buffer of exactly that size.
template <class Record>
DWORD QueryAndFill(DWORD (*call)(Record*, PULONG), DWORD overflow, SBuffer& buffer)
{
    // Starting from 0 with no buffer means the first call can only measure and report the size it
    // needs.
    ULONG size = 0;
    const DWORD query = call(nullptr, &size);
    // Any other answer, such as NO_ERROR, ERROR_NO_DATA or a scheduled failure, is passed up at
    // once and nothing is allocated.
    if (query != overflow)
        return query;
    // Exactly the measured size with no slack, so a fill that wrote more than its query measured
    // would run past the allocation.
    buffer.Bytes = std::make_unique<std::byte[]>(size);
    buffer.Size = size;
    // size still holds the measured value; the tests below expect this fill to answer from what
    // the query measured, not from a new read.
    return call(buffer.As<Record>(), &size);
}

// The head is the record embedded in the structure itself, so it is always included; a list with
// no addresses still yields one entry, whose text is empty.
std::vector<const IP_ADDR_STRING*> Chain(const IP_ADDR_STRING& head)
{
    std::vector<const IP_ADDR_STRING*> entries;
    for (const IP_ADDR_STRING* entry = &head; entry; entry = entry->Next)
        entries.push_back(entry);
    return entries;
}

std::vector<std::string> Addresses(const IP_ADDR_STRING& head)
{
    // Turns a chain into its address texts so a whole list can be compared against a vector of
    // strings in one check.
    std::vector<std::string> texts;
    for (const IP_ADDR_STRING* entry : Chain(head))
        texts.emplace_back(entry->IpAddress.String);
    return texts;
}

// GetAdapterLinkInfo the program's way: a size query with no buffer, then a buffer of that size.
DWORD QueryAndFillLinkInfo(DWORD index, SBuffer& buffer)
{
    // Not done through QueryAndFill because this call takes an adapter index first and reports a
    // short buffer with ERROR_INSUFFICIENT_BUFFER.
    ULONG size = 0;
    const DWORD query = GetAdapterLinkInfo(index, nullptr, &size);
    if (query != ERROR_INSUFFICIENT_BUFFER)
        return query;
    buffer.Bytes = std::make_unique<std::byte[]>(size);
    buffer.Size = size;
    return GetAdapterLinkInfo(index, buffer.As<IP_ADAPTER_LINK_INFO>(), &size);
}

// The entries past the declared one, as a caller reads them.
const IP_ADAPTER_LINK_ADDRESS* LinkAddresses(const SBuffer& buffer)
{
    // Built from the buffer's bytes plus the field's offset, so entries 1 to N-1 are indexed as
    // one array; they lie past the declared array but inside the buffer the size query measured.
    return reinterpret_cast<const IP_ADAPTER_LINK_ADDRESS*>(
        buffer.Bytes.get() + offsetof(IP_ADAPTER_LINK_INFO, Address));
}

// Members are built in declaration order, so m_fake exists before m_guard takes it, and the guard
// is destroyed first; in every test of this fixture the calls answer from m_fake.
class IpHelperCalls : public ::testing::Test
{
protected:
    CFakeIpHelper m_fake;
    CIpHelperBackendGuard m_guard{m_fake};

    // Adapter 2 without DHCP, then adapter 4 whose lease dhcpcd manages.
    static std::vector<SAdapterRecord> DhcpcdOn4BesideAStatic2()
    {
        // Adapter 4 ends up second in the returned vector, which is why tests reach it as
        // Adapters[1].
        SAdapterRecord managed = CFakeIpHelper::Adapter(4, "a");
        managed.DhcpEnabled = 1;
        managed.DhcpClient = DHCP_CLIENT_DHCPCD;
        return {CFakeIpHelper::Adapter(2, "b"), managed};
    }
};

TEST_F(IpHelperCalls, AdapterRecordsAndAllTheirChainsLieInTheOneBuffer)
{
    // One record with several addresses, two gateways, DHCP and both WINS servers, so every chain
    // with more than one entry is exercised.
    SAdapterRecord multi = CFakeIpHelper::Adapter(12, "Multi");
    multi.IpAddresses = {
        {"10.0.0.5", "255.0.0.0"}, {"10.1.0.5", "255.255.0.0"}, {"10.2.0.5", "255.255.255.0"}};
    multi.Gateways = {"10.0.0.1", "10.0.0.2"};
    multi.DhcpEnabled = 1;
    multi.DhcpServer = "10.0.0.9";
    multi.HaveWins = TRUE;
    multi.PrimaryWinsServer = "10.0.0.44";
    multi.SecondaryWinsServer = "10.0.0.45";
    // -1 and LEASE_TIME_INFINITE are edge values for the lease times; the checks below expect both
    // back unchanged.
    multi.LeaseObtained = -1;
    multi.LeaseExpires = static_cast<TIME32>(LEASE_TIME_INFINITE);
    // A 200-character description is longer than the record's field can hold.
    SAdapterRecord bare = CFakeIpHelper::Adapter(3, std::string(200, 'd'));
    bare.Type = 71;
    // No hardware address, no addresses and no gateways: empty lists and a zero length must come
    // through as such.
    bare.AddressLength = 0;
    bare.IpAddresses.clear();
    bare.Gateways.clear();
    m_fake.Adapters = {CFakeIpHelper::Adapter(2, "First"), multi, bare};

    SBuffer buffer;
    // One size query and one fill, as the program does it.
    ASSERT_EQ(QueryAndFill(GetAdaptersInfo, ERROR_BUFFER_OVERFLOW, buffer), NO_ERROR);

    std::vector<const IP_ADAPTER_INFO*> records;
    // Every record, and every entry of its address and gateway chains, must lie inside the one
    // buffer; a pointer to memory the call kept elsewhere fails here.
    for (auto* record = buffer.As<IP_ADAPTER_INFO>(); record; record = record->Next)
    {
        ASSERT_TRUE(buffer.Holds(record));
        records.push_back(record);
        for (const IP_ADDR_STRING* head : {&record->IpAddressList, &record->GatewayList})
            for (const IP_ADDR_STRING* entry : Chain(*head))
                ASSERT_TRUE(buffer.Holds(entry));
    }
    ASSERT_EQ(records.size(), 3u);

    EXPECT_STREQ(records[0]->Description, "First");
    EXPECT_EQ(records[0]->Index, 2u);
    EXPECT_EQ(records[0]->AddressLength, 6u);
    EXPECT_EQ(0, std::memcmp(records[0]->Address, "\x00\x1A\x2B\x3C\x4D\x02", 6));

    // The middle record is the multi-address adapter, since records come back in the order they
    // were set on the fake.
    const IP_ADAPTER_INFO& m = *records[1];
    EXPECT_EQ(Addresses(m.IpAddressList),
              (std::vector<std::string>{"10.0.0.5", "10.1.0.5", "10.2.0.5"}));
    // The second entry of the chain carries its own mask, so masks are kept with their addresses.
    EXPECT_STREQ(m.IpAddressList.Next->IpMask.String, "255.255.0.0");
    EXPECT_EQ(Addresses(m.GatewayList), (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
    EXPECT_EQ(m.DhcpEnabled, 1u);
    EXPECT_STREQ(m.DhcpServer.IpAddress.String, "10.0.0.9");
    EXPECT_EQ(m.HaveWins, TRUE);
    EXPECT_STREQ(m.PrimaryWinsServer.IpAddress.String, "10.0.0.44");
    EXPECT_STREQ(m.SecondaryWinsServer.IpAddress.String, "10.0.0.45");
    EXPECT_EQ(m.LeaseObtained, -1);
    EXPECT_EQ(static_cast<DWORD>(m.LeaseExpires), LEASE_TIME_INFINITE);

    const IP_ADAPTER_INFO& b = *records[2];
    EXPECT_EQ(b.Type, 71u);
    EXPECT_EQ(b.AddressLength, 0u);
    EXPECT_EQ(std::strlen(b.Description), 131u) << "a long description is cut, not overrun";
    // With no address the head entry still exists, with empty text and no Next.
    EXPECT_STREQ(b.IpAddressList.IpAddress.String, "");
    EXPECT_EQ(b.IpAddressList.Next, nullptr);
    EXPECT_EQ(b.GatewayList.Next, nullptr);
}

TEST_F(IpHelperCalls, HostRecordChainsEveryDnsServer)
{
    struct SCase
    {
        std::vector<std::string> Servers;
    };
    std::vector<std::string> many;
    // Forty servers give a long chain whose entries must all still fit in the buffer the query
    // measured.
    for (int i = 1; i <= 40; ++i)
        many.push_back("10.0.0." + std::to_string(i));
    // Three cases, with no server, one server and forty; each pass sets the host anew and makes
    // its own query and fill.
    for (const SCase& c : {SCase{{}}, SCase{{"192.0.2.53"}}, SCase{many}})
    {
        m_fake.Host.HostName = "alpha";
        m_fake.Host.DomainName = "example.test";
        m_fake.Host.DnsServers = c.Servers;
        m_fake.Host.NodeType = HYBRID_NODETYPE;
        m_fake.Host.ScopeId = "SCOPE";
        m_fake.Host.EnableRouting = 1;
        m_fake.Host.EnableDns = 2;

        SBuffer buffer;
        ASSERT_EQ(QueryAndFill(GetNetworkParams, ERROR_BUFFER_OVERFLOW, buffer), NO_ERROR);
        const FIXED_INFO& info = *buffer.As<FIXED_INFO>();
        for (const IP_ADDR_STRING* entry : Chain(info.DnsServerList))
            ASSERT_TRUE(buffer.Holds(entry));
        // With no server the head entry still exists with empty text, so the expected list is one
        // empty string.
        const std::vector<std::string> expected =
            c.Servers.empty() ? std::vector<std::string>{""} : c.Servers;
        EXPECT_EQ(Addresses(info.DnsServerList), expected);
        EXPECT_STREQ(info.HostName, "alpha");
        EXPECT_STREQ(info.DomainName, "example.test");
        EXPECT_EQ(info.NodeType, HYBRID_NODETYPE);
        EXPECT_STREQ(info.ScopeId, "SCOPE");
        EXPECT_EQ(info.EnableRouting, 1u);
        // EnableProxy is never set on the fake and is expected to read as 0.
        EXPECT_EQ(info.EnableProxy, 0u);
        EXPECT_EQ(info.EnableDns, 2u);
    }
}

TEST_F(IpHelperCalls, InterfaceTableReportsItsSizeThenFills)
{
    // The program offers room for the header and one entry, with the size set to 0.
    for (std::size_t count : {1u, 5u})
    {
        m_fake.Interfaces.clear();
        for (std::size_t i = 0; i < count; ++i)
            m_fake.Interfaces.push_back(
                {static_cast<ULONG>(10 + i), u"if" + std::u16string(1, char16_t(u'0' + i))});
        // Room for the header and one entry, but a size of 0 says there is none; the call must go
        // by the size, refuse with ERROR_INSUFFICIENT_BUFFER and report what it needs.
        auto first = std::make_unique<std::byte[]>(sizeof(IP_INTERFACE_INFO));
        ULONG size = 0;
        ASSERT_EQ(GetInterfaceInfo(reinterpret_cast<IP_INTERFACE_INFO*>(first.get()), &size),
                  ERROR_INSUFFICIENT_BUFFER);
        // Needed is the header up to Adapter plus one map per interface, but never less than the
        // structure itself, which already declares one map; with one interface the structure's own
        // size can be the larger.
        EXPECT_EQ(size,
                  std::max(sizeof(IP_INTERFACE_INFO), offsetof(IP_INTERFACE_INFO, Adapter) +
                                                          count * sizeof(IP_ADAPTER_INDEX_MAP)));
        SBuffer buffer{std::make_unique<std::byte[]>(size), size};
        ASSERT_EQ(GetInterfaceInfo(buffer.As<IP_INTERFACE_INFO>(), &size), NO_ERROR);
        const auto* table = buffer.As<IP_INTERFACE_INFO>();
        ASSERT_EQ(table->NumAdapters, static_cast<LONG>(count));
        // Maps past the declared one are reached from the offset of Adapter, as link addresses are
        // by LinkAddresses.
        const auto* maps = reinterpret_cast<const IP_ADAPTER_INDEX_MAP*>(
            reinterpret_cast<const std::byte*>(table) + offsetof(IP_INTERFACE_INFO, Adapter));
        for (std::size_t i = 0; i < count; ++i)
        {
            EXPECT_EQ(maps[i].Index, 10 + i);
            EXPECT_EQ(std::u16string(maps[i].Name), m_fake.Interfaces[i].Name);
        }
    }
}

TEST_F(IpHelperCalls, TooSmallBufferIsLeftAloneAndTheSizeReported)
{
    m_fake.Adapters = {CFakeIpHelper::Adapter(2, "a"), CFakeIpHelper::Adapter(3, "b")};
    ULONG needed = 0;
    ASSERT_EQ(GetAdaptersInfo(nullptr, &needed), ERROR_BUFFER_OVERFLOW);
    // One byte short of what the query reported.
    ULONG size = needed - 1;
    // The vector holds the full needed length even though size claims one byte less, so a write to
    // any byte, even the last one, would show.
    std::vector<std::byte> bytes(needed, std::byte{0xAB});
    EXPECT_EQ(GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(bytes.data()), &size),
              ERROR_BUFFER_OVERFLOW);
    // The answer writes the needed size back into size.
    EXPECT_EQ(size, needed);
    // Every byte still holds its fill pattern: a refused call writes nothing at all.
    EXPECT_EQ(bytes, std::vector<std::byte>(needed, std::byte{0xAB}));
}

TEST_F(IpHelperCalls, FillAfterAQueryAnswersFromTheMeasuredSnapshot)
{
    m_fake.Adapters = {CFakeIpHelper::Adapter(2, "before")};
    ULONG size = 0;
    // The query measures, and keeps, the single adapter set at this point.
    ASSERT_EQ(GetAdaptersInfo(nullptr, &size), ERROR_BUFFER_OVERFLOW);
    auto bytes = std::make_unique<std::byte[]>(size);

    // Interfaces come and go between the query and the fill.
    m_fake.Adapters = {CFakeIpHelper::Adapter(5, "x"), CFakeIpHelper::Adapter(6, "y"),
                       CFakeIpHelper::Adapter(7, "z")};
    auto* info = reinterpret_cast<IP_ADAPTER_INFO*>(bytes.get());
    // The buffer has room for one record, yet the fake now holds three; the fill answers the one
    // adapter the query measured, with no Next.
    ASSERT_EQ(GetAdaptersInfo(info, &size), NO_ERROR);
    EXPECT_STREQ(info->Description, "before");
    EXPECT_EQ(info->Next, nullptr);

    // A fill that follows no query reads afresh.
    ULONG big = 64 * 1024;
    // A fill with no query before it reads the fake afresh and gets the current first adapter; the
    // earlier fill has already used up the kept snapshot.
    auto large = std::make_unique<std::byte[]>(big);
    info = reinterpret_cast<IP_ADAPTER_INFO*>(large.get());
    ASSERT_EQ(GetAdaptersInfo(info, &big), NO_ERROR);
    EXPECT_STREQ(info->Description, "x");

    // All adapters gone in between: the fill still answers the measured one.
    ASSERT_EQ(GetAdaptersInfo(nullptr, &size), ERROR_BUFFER_OVERFLOW);
    m_fake.Adapters.clear();
    bytes = std::make_unique<std::byte[]>(size);
    // The fill still succeeds from the snapshot although the fake has no adapter left.
    EXPECT_EQ(GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(bytes.get()), &size), NO_ERROR);
    // The next query reads afresh and finds nothing, so the snapshot served only the one fill.
    EXPECT_EQ(GetAdaptersInfo(nullptr, &size), ERROR_NO_DATA);
}

TEST_F(IpHelperCalls, HostAndInterfaceFillsAnswerFromTheirQueryToo)
{
    m_fake.Host.HostName = "before";
    ULONG hostSize = 0;
    ASSERT_EQ(GetNetworkParams(nullptr, &hostSize), ERROR_BUFFER_OVERFLOW);
    m_fake.Host.HostName = "after";
    m_fake.Host.DnsServers = {"192.0.2.1", "192.0.2.2"};
    auto host = std::make_unique<std::byte[]>(hostSize);
    ASSERT_EQ(GetNetworkParams(reinterpret_cast<FIXED_INFO*>(host.get()), &hostSize), NO_ERROR);
    // The name at the time of the query, not the one set after it.
    EXPECT_STREQ(reinterpret_cast<FIXED_INFO*>(host.get())->HostName, "before");

    m_fake.Interfaces = {{4, u"a"}, {5, u"b"}};
    ULONG tableSize = 0;
    ASSERT_EQ(GetInterfaceInfo(nullptr, &tableSize), ERROR_INSUFFICIENT_BUFFER);
    m_fake.Interfaces.push_back({6, u"c"});
    auto table = std::make_unique<std::byte[]>(tableSize);
    ASSERT_EQ(GetInterfaceInfo(reinterpret_cast<IP_INTERFACE_INFO*>(table.get()), &tableSize),
              NO_ERROR);
    // Two, as measured, even though a third interface was added before the fill.
    EXPECT_EQ(reinterpret_cast<IP_INTERFACE_INFO*>(table.get())->NumAdapters, 2);
}

TEST_F(IpHelperCalls, SnapshotOfAReplacedBackEndIsNotUsed)
{
    m_fake.Adapters = {CFakeIpHelper::Adapter(2, "old")};
    ULONG size = 0;
    ASSERT_EQ(GetAdaptersInfo(nullptr, &size), ERROR_BUFFER_OVERFLOW);
    CFakeIpHelper other;
    other.Adapters = {CFakeIpHelper::Adapter(9, "new")};
    // Installed after the query; the snapshot was taken under m_fake and must not answer for a
    // different back end.
    CIpHelperBackendGuard guard(other);
    auto bytes = std::make_unique<std::byte[]>(size);
    auto* info = reinterpret_cast<IP_ADAPTER_INFO*>(bytes.get());
    ASSERT_EQ(GetAdaptersInfo(info, &size), NO_ERROR);
    // The fill reads the new back end instead of using the old snapshot.
    EXPECT_STREQ(info->Description, "new");
}

// What a window program's start does around its toolkit's: the layer reads the host and the
// adapters meanwhile, on a thread of its own.
namespace
{
// Brackets the toolkit's start as a window program would; the layer's early read of host and
// adapters happens meanwhile on its own thread.
void StartToolkit()
{
    BeginToolkitStartWork();
    EndToolkitStartWork();
}
} // namespace

TEST_F(IpHelperCalls, FirstQueriesAnswerFromTheReadMadeWhileTheToolkitStarted)
{
    m_fake.Host.HostName = "early";
    m_fake.Adapters = {CFakeIpHelper::Adapter(2, "early")};
    StartToolkit();
    // The test expects the early read to be finished, and to count as one adapter read, by the
    // time StartToolkit returns.
    EXPECT_EQ(m_fake.AdapterReads(), 1);

    // The network changes before the program asks: its first query and fill of each answer what
    // was read while the toolkit started, and read nothing themselves.
    m_fake.Host.HostName = "later";
    m_fake.Adapters = {CFakeIpHelper::Adapter(5, "later"), CFakeIpHelper::Adapter(6, "too")};
    SBuffer host, adapters;
    ASSERT_EQ(QueryAndFill(GetNetworkParams, ERROR_BUFFER_OVERFLOW, host), NO_ERROR);
    EXPECT_STREQ(host.As<FIXED_INFO>()->HostName, "early");
    ASSERT_EQ(QueryAndFill(GetAdaptersInfo, ERROR_BUFFER_OVERFLOW, adapters), NO_ERROR);
    EXPECT_STREQ(adapters.As<IP_ADAPTER_INFO>()->Description, "early");
    EXPECT_EQ(adapters.As<IP_ADAPTER_INFO>()->Next, nullptr);
    // Still one: both the query and the fill of each call were answered from the early read.
    EXPECT_EQ(m_fake.AdapterReads(), 1);

    // Once: the next of each reads afresh.
    ASSERT_EQ(QueryAndFill(GetNetworkParams, ERROR_BUFFER_OVERFLOW, host), NO_ERROR);
    EXPECT_STREQ(host.As<FIXED_INFO>()->HostName, "later");
    ASSERT_EQ(QueryAndFill(GetAdaptersInfo, ERROR_BUFFER_OVERFLOW, adapters), NO_ERROR);
    EXPECT_STREQ(adapters.As<IP_ADAPTER_INFO>()->Description, "later");
    // One more read: the second query and fill shared a single new read.
    EXPECT_EQ(m_fake.AdapterReads(), 2);
}

TEST_F(IpHelperCalls, ReadMadeWhileTheToolkitStartedIsNotUsedForAnotherBackEnd)
{
    m_fake.Adapters = {CFakeIpHelper::Adapter(2, "old")};
    StartToolkit();
    CFakeIpHelper other;
    other.Adapters = {CFakeIpHelper::Adapter(9, "new")};
    // The early read was taken under m_fake; once another back end is installed, the query reads
    // that one instead.
    CIpHelperBackendGuard guard(other);
    SBuffer adapters;
    ASSERT_EQ(QueryAndFill(GetAdaptersInfo, ERROR_BUFFER_OVERFLOW, adapters), NO_ERROR);
    EXPECT_STREQ(adapters.As<IP_ADAPTER_INFO>()->Description, "new");
}

// A daemon slow to answer makes the read beside the toolkit's start longer than a kept
// snapshot may be old: its records still answer, or the dialog would wait as long again.
TEST(IpHelperEarlyRead, RecordsOfASlowReadAreAsOldAsItsEnd)
{
    struct CSlowAdapters : CFakeIpHelper
    {
        // Delays each adapter read by SNAPSHOT_KEPT plus 200 ms before reading, so the early read
        // ends later than a kept snapshot may be old.
        CResult<std::vector<SAdapterRecord>> ReadAdapters() override
        {
            std::this_thread::sleep_for(SNAPSHOT_KEPT + std::chrono::milliseconds(200));
            return CFakeIpHelper::ReadAdapters();
        }
    } slow;
    slow.Adapters = {CFakeIpHelper::Adapter(3, "slow")};
    // Installed before the toolkit starts, so the early read goes to the slow back end.
    CIpHelperBackendGuard guard(slow);
    StartToolkit();
    SBuffer adapters;
    ASSERT_EQ(QueryAndFill(GetAdaptersInfo, ERROR_BUFFER_OVERFLOW, adapters), NO_ERROR);
    EXPECT_STREQ(adapters.As<IP_ADAPTER_INFO>()->Description, "slow");
    // One read only: the early read is still used, because its records count as old from the
    // moment the read ended, not from when it began.
    EXPECT_EQ(slow.AdapterReads(), 1);
}

TEST_F(IpHelperCalls, NoAdapterIsNoData)
{
    ULONG size = 0;
    // With no adapter on the fake, both the adapter records and the interface table answer
    // ERROR_NO_DATA to a size query.
    EXPECT_EQ(GetAdaptersInfo(nullptr, &size), ERROR_NO_DATA);
    EXPECT_EQ(GetInterfaceInfo(nullptr, &size), ERROR_NO_DATA);
    IP_ADAPTER_INFO one{};
    // The buffer really has room for one record, so this answer is about missing data and not
    // about size.
    size = sizeof one;
    EXPECT_EQ(GetAdaptersInfo(&one, &size), ERROR_NO_DATA);
}

TEST_F(IpHelperCalls, MissingArgumentsAreInvalidParameters)
{
    FIXED_INFO host{};
    IP_ADAPTER_INFO adapter{};
    IP_INTERFACE_INFO table{};
    // Each call with a null size pointer, or a null index map for release and renew, answers
    // ERROR_INVALID_PARAMETER.
    EXPECT_EQ(GetNetworkParams(&host, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetAdaptersInfo(&adapter, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetInterfaceInfo(&table, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetAdapterLinkInfo(2, nullptr, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(IpReleaseAddress(nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(IpRenewAddress(nullptr), ERROR_INVALID_PARAMETER);
    // Calls refused for missing arguments leave no entry in the fake's list of changes.
    EXPECT_TRUE(m_fake.Changes().empty());
}

TEST_F(IpHelperCalls, ScheduledFailureAnswersTheNthCallOnly)
{
    m_fake.Adapters = {CFakeIpHelper::Adapter(2, "a")};
    // Calls are numbered from 1, so 2 here fails only the fill of the first query and fill pair; 0
    // fails every call of that kind, as the GetNetworkParams checks show.
    m_fake.FailCall(EIpHelperCall::GetAdaptersInfo, 2, 1234);
    m_fake.FailCall(EIpHelperCall::GetNetworkParams, 0, ERROR_ACCESS_DENIED);
    SBuffer buffer;
    // Trace: call 1, the query, answers overflow; call 2, the fill, answers 1234, and QueryAndFill
    // passes that up.
    EXPECT_EQ(QueryAndFill(GetAdaptersInfo, ERROR_BUFFER_OVERFLOW, buffer), 1234u);
    // Calls 3 and 4 are not scheduled to fail and succeed.
    EXPECT_EQ(QueryAndFill(GetAdaptersInfo, ERROR_BUFFER_OVERFLOW, buffer), NO_ERROR);
    // The failing call is counted as well: two pairs make four calls.
    EXPECT_EQ(m_fake.CallCount(EIpHelperCall::GetAdaptersInfo), 4);
    ULONG size = 0;
    EXPECT_EQ(GetNetworkParams(nullptr, &size), ERROR_ACCESS_DENIED);
    // Failure number 0 answers every call, not just the first.
    EXPECT_EQ(GetNetworkParams(nullptr, &size), ERROR_ACCESS_DENIED);
}

TEST_F(IpHelperCalls, ReleaseAndRenewCallsAreKeptInOrderWithTheirAnswers)
{
    // The second renew fails: b's renew is the first and a's is the second.
    m_fake.FailCall(EIpHelperCall::IpRenewAddress, 2, ERROR_TIMEOUT);
    std::vector<ULONG> changed;
    // OnChange is called once for each release or renew, in the order the calls are made.
    m_fake.OnChange = [&](const CFakeIpHelper::SChange& change)
    { changed.push_back(change.Index); };
    IP_ADAPTER_INDEX_MAP a{7, u"eth7"}, b{9, u"eth9"};
    EXPECT_EQ(IpReleaseAddress(&a), NO_ERROR);
    EXPECT_EQ(IpRenewAddress(&b), NO_ERROR);
    EXPECT_EQ(IpRenewAddress(&a), ERROR_TIMEOUT);
    const auto& changes = m_fake.Changes();
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].Index, 7u);
    EXPECT_EQ(changes[0].Call, EIpHelperCall::IpReleaseAddress);
    EXPECT_EQ(changes[0].Name, u"eth7");
    EXPECT_EQ(changes[1].Index, 9u);
    EXPECT_EQ(changes[1].Call, EIpHelperCall::IpRenewAddress);
    EXPECT_EQ(changes[2].Index, 7u);
    EXPECT_EQ(changes[2].Answer, ERROR_TIMEOUT);
    // The failing renew is still recorded, with its answer, and still reported to OnChange.
    EXPECT_EQ(changed, (std::vector<ULONG>{7, 9, 7}));
}

TEST_F(IpHelperCalls, DhcpClientOfAnAdapterIsReadAfreshByItsIndex)
{
    m_fake.Adapters = DhcpcdOn4BesideAStatic2();
    // 99 is no client value, so it shows whether the call wrote the result.
    UINT client = 99;
    EXPECT_EQ(GetAdapterDhcpClient(4, &client), NO_ERROR);
    EXPECT_EQ(client, DHCP_CLIENT_DHCPCD);
    EXPECT_EQ(GetAdapterDhcpClient(2, &client), NO_ERROR);
    EXPECT_EQ(client, DHCP_CLIENT_NONE);

    // Not from a snapshot a size query kept: the client may have changed since.
    ULONG size = 0;
    // A size query keeps a snapshot, but a lookup by index does not use it.
    EXPECT_EQ(GetAdaptersInfo(nullptr, &size), ERROR_BUFFER_OVERFLOW);
    // Adapters[1] is adapter 4; its new client must show up in the next lookup.
    m_fake.Adapters[1].DhcpClient = DHCP_CLIENT_NETWORKD;
    EXPECT_EQ(GetAdapterDhcpClient(4, &client), NO_ERROR);
    EXPECT_EQ(client, DHCP_CLIENT_NETWORKD);

    client = 99;
    // An index no adapter has answers ERROR_NOT_FOUND and leaves client as it was.
    EXPECT_EQ(GetAdapterDhcpClient(3, &client), ERROR_NOT_FOUND);
    EXPECT_EQ(client, 99u);
    EXPECT_EQ(GetAdapterDhcpClient(4, nullptr), ERROR_INVALID_PARAMETER);
    m_fake.FailCall(EIpHelperCall::GetAdapterDhcpClient, 0, ERROR_ACCESS_DENIED);
    EXPECT_EQ(GetAdapterDhcpClient(4, &client), ERROR_ACCESS_DENIED);
    // Only the one size query counts as GetAdaptersInfo; lookups by index do not go through it.
    EXPECT_EQ(m_fake.CallCount(EIpHelperCall::GetAdaptersInfo), 1);
}

TEST_F(IpHelperCalls, LinkInfoReportsItsSizeThenFillsEveryAddress)
{
    SLinkAddressRecord temporary = CFakeIpHelper::LinkAddress6("2001:db8::8a1:2b3c", 64);
    // A temporary, deprecated address with a lifetime, whose flags and lifetimes must pass through
    // as they are.
    temporary.Flags = IFA_F_TEMPORARY | IFA_F_DEPRECATED;
    temporary.ValidLifetime = 3600;
    temporary.PreferredLifetime = 0;
    // The longest text inet_ntop writes: 45 characters and the end.
    const std::string longest = "ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255";
    // Three cases of link addresses: none, one, and five of both families, the last with the
    // longest text.
    struct
    {
        const char* What;
        std::vector<SLinkAddressRecord> Addresses;
    } const cases[] = {
        {"no address", {}},
        {"one address", {CFakeIpHelper::LinkAddress4("10.0.0.5", 8)}},
        {"both families",
         {CFakeIpHelper::LinkAddress4("10.0.0.5", 8), CFakeIpHelper::LinkAddress4("10.1.0.5", 16),
          temporary, CFakeIpHelper::LinkAddress6("fe80::21a:2bff:fe3c:4d07", 64),
          CFakeIpHelper::LinkAddress6(longest, 96)}},
    };
    for (const auto& c : cases)
    {
        SAdapterRecord adapter = CFakeIpHelper::Adapter(7, "a");
        // The fields go in order: operational status, admin up, carrier, MTU, then the addresses,
        // matching the checks below.
        adapter.LinkInfo = {IfOperStatusDormant, TRUE, FALSE, 1280, c.Addresses};
        // Adapter 7 is placed second, so the call must find it by index and not by position.
        m_fake.Adapters = {CFakeIpHelper::Adapter(2, "b"), adapter};

        ULONG needed = 0;
        ASSERT_EQ(GetAdapterLinkInfo(7, nullptr, &needed), ERROR_INSUFFICIENT_BUFFER) << c.What;
        // With no address the structure's own size is needed, since it declares one entry; with
        // five it is the offset of Address plus five entries.
        EXPECT_EQ(needed, std::max(sizeof(IP_ADAPTER_LINK_INFO),
                                   offsetof(IP_ADAPTER_LINK_INFO, Address) +
                                       c.Addresses.size() * sizeof(IP_ADAPTER_LINK_ADDRESS)))
            << c.What;
        // One byte short, with the buffer prefilled so any write would show, as for
        // GetAdaptersInfo.
        ULONG size = needed - 1;
        std::vector<std::byte> small(needed, std::byte{0xAB});
        EXPECT_EQ(
            GetAdapterLinkInfo(7, reinterpret_cast<PIP_ADAPTER_LINK_INFO>(small.data()), &size),
            ERROR_INSUFFICIENT_BUFFER)
            << c.What;
        EXPECT_EQ(size, needed) << c.What;
        EXPECT_EQ(small, std::vector<std::byte>(needed, std::byte{0xAB})) << c.What;

        SBuffer buffer;
        ASSERT_EQ(QueryAndFillLinkInfo(7, buffer), NO_ERROR) << c.What;
        const IP_ADAPTER_LINK_INFO& info = *buffer.As<IP_ADAPTER_LINK_INFO>();
        EXPECT_EQ(info.Index, 7u) << c.What;
        EXPECT_EQ(info.OperStatus, IfOperStatusDormant) << c.What;
        EXPECT_EQ(info.AdminUp, TRUE) << c.What;
        EXPECT_EQ(info.Carrier, FALSE) << c.What;
        EXPECT_EQ(info.Mtu, 1280u) << c.What;
        // Equal to the count even when it is 0; the loop below then checks nothing more.
        ASSERT_EQ(info.NumAddresses, c.Addresses.size()) << c.What;
        const IP_ADAPTER_LINK_ADDRESS* entries = LinkAddresses(buffer);
        for (std::size_t i = 0; i < c.Addresses.size(); ++i)
        {
            const IP_ADAPTER_LINK_ADDRESS& entry = entries[i];
            const SLinkAddressRecord& address = c.Addresses[i];
            EXPECT_STREQ(entry.Address, address.Address.c_str()) << c.What;
            EXPECT_EQ(entry.Family, address.Family) << entry.Address;
            EXPECT_EQ(entry.PrefixLength, address.PrefixLength) << entry.Address;
            EXPECT_EQ(entry.Scope, address.Scope) << entry.Address;
            EXPECT_EQ(entry.Flags, address.Flags) << entry.Address;
            EXPECT_EQ(entry.ValidLifetime, address.ValidLifetime) << entry.Address;
            EXPECT_EQ(entry.PreferredLifetime, address.PreferredLifetime) << entry.Address;
        }
    }
}

// A tool that asks of one adapter without reading the records first: its size query and its
// fill take one read between them, and the fill answers what the query measured.
TEST_F(IpHelperCalls, LinkInfoOfAnAdapterIsReadAfreshByItsIndex)
{
    m_fake.Adapters = DhcpcdOn4BesideAStatic2();
    ULONG size = 0;
    // The query reads the adapters once and keeps what it measured for the fill.
    ASSERT_EQ(GetAdapterLinkInfo(4, nullptr, &size), ERROR_INSUFFICIENT_BUFFER);
    // Adapters[1] is adapter 4: a second address and a new MTU after the query.
    m_fake.Adapters[1].LinkInfo.Addresses.push_back(CFakeIpHelper::LinkAddress6("fe80::4", 64));
    m_fake.Adapters[1].LinkInfo.Mtu = 9000;
    std::vector<std::byte> bytes(size);
    auto* info = reinterpret_cast<PIP_ADAPTER_LINK_INFO>(bytes.data());
    ASSERT_EQ(GetAdapterLinkInfo(4, info, &size), NO_ERROR);
    // The MTU and address count the record had when the query ran, not the ones set since.
    EXPECT_EQ(info->Mtu, 1500u);
    EXPECT_EQ(info->NumAddresses, 1u);
    // The query and the fill shared the one read.
    EXPECT_EQ(m_fake.AdapterReads(), 1);

    // The next query reads again, and finds what changed.
    SBuffer buffer;
    ASSERT_EQ(QueryAndFillLinkInfo(4, buffer), NO_ERROR);
    EXPECT_EQ(buffer.As<IP_ADAPTER_LINK_INFO>()->Mtu, 9000u);
    EXPECT_EQ(buffer.As<IP_ADAPTER_LINK_INFO>()->NumAddresses, 2u);
    // A new pair makes one new read and sees both changes.
    EXPECT_EQ(m_fake.AdapterReads(), 2);

    // Not from a snapshot GetAdaptersInfo's size query kept.
    ASSERT_EQ(GetAdaptersInfo(nullptr, &size), ERROR_BUFFER_OVERFLOW);
    m_fake.Adapters[1].LinkInfo.OperStatus = IfOperStatusDown;
    ASSERT_EQ(QueryAndFillLinkInfo(4, buffer), NO_ERROR);
    EXPECT_EQ(buffer.As<IP_ADAPTER_LINK_INFO>()->OperStatus, IfOperStatusDown);

    // 123 shows whether the call wrote the size: an unknown index leaves it alone, and so does a
    // scheduled failure.
    size = 123;
    EXPECT_EQ(GetAdapterLinkInfo(3, nullptr, &size), ERROR_NOT_FOUND);
    EXPECT_EQ(size, 123u);
    m_fake.FailCall(EIpHelperCall::GetAdapterLinkInfo, 0, ERROR_ACCESS_DENIED);
    EXPECT_EQ(GetAdapterLinkInfo(4, nullptr, &size), ERROR_ACCESS_DENIED);
    EXPECT_EQ(size, 123u);
}

// A caller that asks of each adapter it has just read gets the facts of those records, without
// a read of every adapter for each: a read of N links stays one read.
TEST_F(IpHelperCalls, FactsOfAnAdapterJustFilledAreTheFillsOwn)
{
    m_fake.Adapters = DhcpcdOn4BesideAStatic2();
    ULONG size = 0;
    ASSERT_EQ(GetAdaptersInfo(nullptr, &size), ERROR_BUFFER_OVERFLOW);
    std::vector<std::byte> buffer(size);
    // A full query and fill; records filled this way answer later lookups by index.
    ASSERT_EQ(GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data()), &size), NO_ERROR);

    // Changed since the fill: the caller's records still say dhcpcd and no IPv6 address, and
    // so do the calls.
    m_fake.Adapters[1].DhcpClient = DHCP_CLIENT_NETWORKD;
    m_fake.Adapters[1].LinkInfo.Addresses.push_back(CFakeIpHelper::LinkAddress6("fe80::4", 64));
    UINT client = 99;
    EXPECT_EQ(GetAdapterDhcpClient(4, &client), NO_ERROR);
    // Still dhcpcd: the lookup answers from the fill's records, unlike the lookup after a bare
    // size query, which read afresh.
    EXPECT_EQ(client, DHCP_CLIENT_DHCPCD);
    SBuffer link;
    for (const DWORD index : {2u, 4u})
    {
        // Each link query and fill answers from the fill's records, so each adapter shows the one
        // address it had then.
        ASSERT_EQ(QueryAndFillLinkInfo(index, link), NO_ERROR) << index;
        EXPECT_EQ(link.As<IP_ADAPTER_LINK_INFO>()->Index, index);
        EXPECT_EQ(link.As<IP_ADAPTER_LINK_INFO>()->NumAddresses, 1u) << index;
    }
    // The only read is the one made for the records' query and fill; one DHCP lookup and two link
    // query and fill pairs added none.
    EXPECT_EQ(m_fake.AdapterReads(), 1);

    // An adapter that came after the fill is read afresh.
    m_fake.Adapters.push_back(CFakeIpHelper::Adapter(6, "c"));
    m_fake.Adapters.back().DhcpClient = DHCP_CLIENT_NETWORKMANAGER;
    m_fake.Adapters.back().LinkInfo.OperStatus = IfOperStatusNotPresent;
    EXPECT_EQ(GetAdapterDhcpClient(6, &client), NO_ERROR);
    EXPECT_EQ(client, DHCP_CLIENT_NETWORKMANAGER);
    ASSERT_EQ(QueryAndFillLinkInfo(6, link), NO_ERROR);
    EXPECT_EQ(link.As<IP_ADAPTER_LINK_INFO>()->OperStatus, IfOperStatusNotPresent);
}

// Only indexes no adapter has: the machine's own links are never released by a test.
TEST(IpHelperSystem, ReleaseAndRenewOfAnIndexWithoutAdapterFindNothing)
{
    // No guard is installed here, unlike in the fixture's tests; both indexes must answer
    // ERROR_NOT_FOUND to release and to renew.
    for (ULONG index : {1u, 0x7FFFFFF0u}) // loopback is no adapter
    {
        // The index decides the answer; the name is only carried in the map.
        IP_ADAPTER_INDEX_MAP entry{index, u"lo"};
        EXPECT_EQ(IpReleaseAddress(&entry), ERROR_NOT_FOUND) << index;
        EXPECT_EQ(IpRenewAddress(&entry), ERROR_NOT_FOUND) << index;
    }
}

} // namespace
