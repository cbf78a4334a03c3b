// The layer against a real kernel: a thread of the test moves into a network namespace of
// its own, builds veth links, addresses and default routes with `ip`, and reads them back
// through the public calls. Needs root; skips otherwise.
#include "fixture_tree.h"
#include "recorded_system.h"
#include "api/backend.h"
#include <iphlpapi.h>
#include "api/linux_backend.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <linux/if_addr.h>
#include <linux/rtnetlink.h>
#include <net/if.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

// Handed to posix_spawn, so `ip` runs with the test's own environment.
extern char** environ;

namespace
{

// The first executable of the fixed list is used, or nullptr when there is none. Each test skips
// before calling Ip in that case.
const char* IpTool()
{
    for (const char* path : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"})
        if (::access(path, X_OK) == 0)
            return path;
    return nullptr;
}

// Runs `ip` with the arguments, never through a shell; true when it exits 0.
bool Ip(std::vector<std::string> arguments)
{
    // The argument array points into tool and into the by-value copy of the arguments, and both
    // outlive the spawn.
    std::vector<char*> argv;
    std::string tool = IpTool();
    argv.push_back(tool.data());
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid;
    // There are no file actions or attributes, and a nonzero return means the child never started.
    if (posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs work on a thread that first moves into a new network namespace. Returns false
// with the reason when the namespace cannot be made.
bool InNewNetwork(const std::function<void()>& work, std::string& why)
{
    bool made = false;
    std::thread thread(
        [&]
        {
            // unshare affects only the calling thread, so the main thread stays in the machine's
            // namespace. Everything built afterwards is visible only to work.
            if (::unshare(CLONE_NEWNET) != 0)
            {
                why = std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno);
                return;
            }
            made = true;
            work();
        });
    // made and why are captured by reference and are read only after the join.
    thread.join();
    return made;
}

// Holds owned copies of the IP_ADAPTER_INFO fields, so they stay valid after the buffer is freed.
struct SAdapterView
{
    std::string Name, Description, Address;
    DWORD Index;
    UINT Type, DhcpEnabled;
    std::vector<std::pair<std::string, std::string>> IpAddresses;
    std::vector<std::string> Gateways;
    std::int64_t Obtained, Expires;
};

// Writes the first byte as "%02X" and the rest as "-%02X". For example, 02 00 00 aa bb 01 gives
// "02-00-00-AA-BB-01". Four bytes hold "-XX" and its NUL.
std::string Hex(const IP_ADAPTER_INFO& info)
{
    std::string text;
    char pair[4];
    for (UINT i = 0; i < info.AddressLength; ++i)
    {
        std::snprintf(pair, sizeof pair, i ? "-%02X" : "%02X", info.Address[i]);
        text += pair;
    }
    return text;
}

// The first call, with no buffer, only learns the size. The second fills the buffer, and any error
// from it is returned with adapters left unchanged.
DWORD ReadAdapters(std::vector<SAdapterView>& adapters)
{
    ULONG size = 0;
    GetAdaptersInfo(nullptr, &size);
    auto buffer = std::make_unique<std::byte[]>(size);
    auto* first = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.get());
    if (const DWORD error = GetAdaptersInfo(first, &size))
        return error;
    for (const IP_ADAPTER_INFO* info = first; info; info = info->Next)
    {
        SAdapterView view{info->AdapterName,
                          info->Description,
                          Hex(*info),
                          info->Index,
                          info->Type,
                          info->DhcpEnabled,
                          {},
                          {},
                          info->LeaseObtained,
                          static_cast<std::uint32_t>(info->LeaseExpires)};
        for (const IP_ADDR_STRING* a = &info->IpAddressList; a; a = a->Next)
            view.IpAddresses.emplace_back(a->IpAddress.String, a->IpMask.String);
        for (const IP_ADDR_STRING* g = &info->GatewayList; g; g = g->Next)
            view.Gateways.emplace_back(g->IpAddress.String);
        adapters.push_back(std::move(view));
    }
    return NO_ERROR;
}

const SAdapterView* Find(const std::vector<SAdapterView>& adapters, const std::string& name)
{
    for (const SAdapterView& adapter : adapters)
        if (adapter.Name == name)
            return &adapter;
    return nullptr;
}

struct SLinkView
{
    UINT OperStatus = 0;
    BOOL AdminUp = FALSE, Carrier = FALSE;
    DWORD Mtu = 0;
    std::vector<IP_ADAPTER_LINK_ADDRESS> Addresses;

    // The first address entry whose text equals the given one, or nullptr.
    const IP_ADAPTER_LINK_ADDRESS* Find(const std::string& address) const
    {
        for (const IP_ADAPTER_LINK_ADDRESS& entry : Addresses)
            if (entry.Address == address)
                return &entry;
        return nullptr;
    }
};

// Uses the same two calls for size and then data. The address entries follow the header at the
// Address member's offset, NumAddresses of them, and are copied out before the buffer goes.
DWORD ReadLinkInfo(DWORD index, SLinkView& view)
{
    ULONG size = 0;
    GetAdapterLinkInfo(index, nullptr, &size);
    auto buffer = std::make_unique<std::byte[]>(size);
    auto* info = reinterpret_cast<IP_ADAPTER_LINK_INFO*>(buffer.get());
    if (const DWORD error = GetAdapterLinkInfo(index, info, &size))
        return error;
    view = {info->OperStatus, info->AdminUp, info->Carrier, info->Mtu, {}};
    const auto* entries = reinterpret_cast<const IP_ADAPTER_LINK_ADDRESS*>(
        buffer.get() + offsetof(IP_ADAPTER_LINK_INFO, Address));
    view.Addresses.assign(entries, entries + info->NumAddresses);
    return NO_ERROR;
}

// The kernel tells a link's operational state, and gives it its link-local address, from a
// worker of its own a moment after the link's carrier came.
bool WaitUntilUp(DWORD index)
{
    // Polls up to 50 times, 100 ms apart, so about 5 s in all. It succeeds only when the state is
    // up and a link-scope address is present, and returns false when time runs out.
    for (int i = 0; i < 50; ++i)
    {
        SLinkView view;
        if (ReadLinkInfo(index, view) == NO_ERROR && view.OperStatus == IfOperStatusUp &&
            std::any_of(view.Addresses.begin(), view.Addresses.end(),
                        [](const IP_ADAPTER_LINK_ADDRESS& a) { return a.Scope == RT_SCOPE_LINK; }))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;
using Strings = std::vector<std::string>;

TEST(IpHelperKernel, AdaptersFromAPrivateNetwork)
{
    if (!IpTool())
        GTEST_SKIP() << "the ip tool (iproute2) is not installed";
    // The results are recorded inside the thread and checked after it ends. Errors start at 1 and
    // routing at 9, so a call that never ran cannot pass; EmptyError starts at 0, so it must be
    // set.
    struct SRead
    {
        bool Built = false;
        DWORD AdaptersError = 1, InterfacesError = 1, HostError = 1, EmptyError = 0;
        DWORD Qv0LinkError = 1, BridgeLinkError = 1;
        bool Qv0Up = false;
        SLinkView Qv0Link, BridgeLink;
        std::vector<SAdapterView> Adapters;
        std::vector<std::pair<ULONG, std::u16string>> Interfaces;
        std::map<std::string, unsigned> Indexes;
        UINT EnableRouting = 9;
    } read;
    std::string why;
    const bool made = InNewNetwork(
        [&]
        {
            // Only loopback: no adapter at all.
            ULONG size = 0;
            // At this point only loopback exists, which is expected to give ERROR_NO_DATA.
            read.EmptyError = GetAdaptersInfo(nullptr, &size);

            // The && chain stops at the first failure. The default route with metric 200 is added
            // before the one with metric 100, so the expected gateway order differs from the order
            // they were added. A preferred_lft of 0 makes the second IPv6 address deprecated.
            read.Built =
                Ip({"link", "set", "lo", "up"}) &&
                Ip({"link", "add", "qv0", "address", "02:00:00:aa:bb:01", "type", "veth", "peer",
                    "name", "qv1"}) &&
                Ip({"link", "set", "qv0", "up"}) && Ip({"link", "set", "qv1", "up"}) &&
                Ip({"addr", "add", "10.77.0.2/24", "dev", "qv0"}) &&
                Ip({"addr", "add", "10.78.0.2/16", "dev", "qv0"}) &&
                Ip({"route", "add", "default", "via", "10.77.0.1", "dev", "qv0", "metric",
                    "200"}) &&
                Ip({"route", "add", "default", "via", "10.77.0.254", "dev", "qv0", "metric",
                    "100"}) &&
                Ip({"addr", "add", "10.79.0.5/24", "dev", "qv1", "valid_lft", "300",
                    "preferred_lft", "300"}) &&
                Ip({"link", "set", "qv0", "mtu", "1400"}) &&
                Ip({"-6", "addr", "add", "2001:db8:77::2/64", "dev", "qv0", "nodad"}) &&
                Ip({"-6", "addr", "add", "2001:db8:78::2/64", "dev", "qv0", "nodad", "valid_lft",
                    "600", "preferred_lft", "0"}) &&
                // A bridge, left down: a link of its own kind without address. (Loading the ifb
                // module would also make ifb0 and ifb1 in the machine's own namespace.)
                Ip({"link", "add", "qvbr", "type", "bridge"});
            if (!read.Built)
                return;
            // Indexes are read inside the namespace, because the same names would resolve
            // differently outside it.
            for (const char* name : {"qv0", "qv1", "qvbr"})
                read.Indexes[name] = if_nametoindex(name);
            // The write sets forwarding in this namespace only. EnableRouting is expected to read
            // 1 from it.
            const int forward = ::open("/proc/sys/net/ipv4/ip_forward", O_WRONLY);
            if (forward >= 0)
            {
                (void)!::write(forward, "1\n", 2);
                ::close(forward);
            }

            // The wait comes before any reading, so the link-local address and the up state are
            // already there.
            read.Qv0Up = WaitUntilUp(read.Indexes["qv0"]);
            read.AdaptersError = ReadAdapters(read.Adapters);
            // Answered from the records just read, as a tool asks of each.
            read.Qv0LinkError = ReadLinkInfo(read.Indexes["qv0"], read.Qv0Link);
            read.BridgeLinkError = ReadLinkInfo(read.Indexes["qvbr"], read.BridgeLink);

            ULONG size2 = 0;
            GetInterfaceInfo(nullptr, &size2);
            auto table = std::make_unique<std::byte[]>(size2);
            read.InterfacesError =
                GetInterfaceInfo(reinterpret_cast<IP_INTERFACE_INFO*>(table.get()), &size2);
            if (read.InterfacesError == NO_ERROR)
            {
                const auto* info = reinterpret_cast<IP_INTERFACE_INFO*>(table.get());
                // The index map entries follow the header at the Adapter member's offset.
                const auto* maps = reinterpret_cast<const IP_ADAPTER_INDEX_MAP*>(
                    table.get() + offsetof(IP_INTERFACE_INFO, Adapter));
                for (LONG i = 0; i < info->NumAdapters; ++i)
                    read.Interfaces.emplace_back(maps[i].Index, maps[i].Name);
            }

            ULONG size3 = 0;
            GetNetworkParams(nullptr, &size3);
            auto host = std::make_unique<std::byte[]>(size3);
            read.HostError = GetNetworkParams(reinterpret_cast<FIXED_INFO*>(host.get()), &size3);
            read.EnableRouting = reinterpret_cast<FIXED_INFO*>(host.get())->EnableRouting;
        },
        why);
    if (!made)
        GTEST_SKIP() << "needs root to make a network namespace (" << why << ")";
    ASSERT_TRUE(read.Built) << "ip could not build the test links";

    // This value was recorded before any link was built.
    EXPECT_EQ(read.EmptyError, ERROR_NO_DATA) << "loopback alone is no adapter";
    ASSERT_EQ(read.AdaptersError, NO_ERROR);
    // All three links except loopback appear, listed as qv1, qv0, qvbr in the order the kernel
    // gives.
    ASSERT_EQ(read.Adapters.size(), 3u) << "every link but loopback";
    EXPECT_EQ(read.Adapters[0].Name, "qv1") << "in the kernel's order";
    EXPECT_EQ(read.Adapters[1].Name, "qv0");
    EXPECT_EQ(read.Adapters[2].Name, "qvbr");

    const SAdapterView* qv0 = Find(read.Adapters, "qv0");
    ASSERT_NE(qv0, nullptr);
    EXPECT_EQ(qv0->Description, "qv0");
    EXPECT_EQ(qv0->Index, read.Indexes["qv0"]);
    EXPECT_EQ(qv0->Type, MIB_IF_TYPE_ETHERNET);
    EXPECT_EQ(qv0->Address, "02-00-00-AA-BB-01");
    EXPECT_EQ(qv0->IpAddresses,
              (Pairs{{"10.77.0.2", "255.255.255.0"}, {"10.78.0.2", "255.255.0.0"}}));
    // The metric 100 route comes before the metric 200 one, the reverse of the order they were
    // added.
    EXPECT_EQ(qv0->Gateways, (Strings{"10.77.0.254", "10.77.0.1"})) << "lowest metric first";
    EXPECT_EQ(qv0->DhcpEnabled, 0u);

    const SAdapterView* qv1 = Find(read.Adapters, "qv1");
    ASSERT_NE(qv1, nullptr);
    EXPECT_EQ(qv1->IpAddresses, (Pairs{{"10.79.0.5", "255.255.255.0"}}));
    EXPECT_EQ(qv1->Gateways, (Strings{"0.0.0.0"}));

    const SAdapterView* bridge = Find(read.Adapters, "qvbr");
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(bridge->IpAddresses, (Pairs{{"0.0.0.0", "0.0.0.0"}}));
    EXPECT_EQ(bridge->Gateways, (Strings{"0.0.0.0"}));
    EXPECT_EQ(bridge->Index, read.Indexes["qvbr"]);

    ASSERT_EQ(read.Qv0LinkError, NO_ERROR);
    EXPECT_TRUE(read.Qv0Up) << "qv0 and its peer are up";
    EXPECT_EQ(read.Qv0Link.OperStatus, IfOperStatusUp);
    EXPECT_EQ(read.Qv0Link.AdminUp, TRUE);
    EXPECT_EQ(read.Qv0Link.Carrier, TRUE);
    EXPECT_EQ(read.Qv0Link.Mtu, 1400u);
    // This holds the two IPv4 addresses and at least the two static IPv6 ones, with the kernel's
    // link-local address also expected.
    ASSERT_GE(read.Qv0Link.Addresses.size(), 4u);
    EXPECT_STREQ(read.Qv0Link.Addresses[0].Address, "10.77.0.2") << "IPv4 first";
    EXPECT_EQ(read.Qv0Link.Addresses[0].PrefixLength, 24);
    EXPECT_STREQ(read.Qv0Link.Addresses[1].Address, "10.78.0.2");
    EXPECT_EQ(read.Qv0Link.Addresses[1].PrefixLength, 16);
    for (std::size_t i = 2; i < read.Qv0Link.Addresses.size(); ++i)
        EXPECT_EQ(read.Qv0Link.Addresses[i].Family, AF_INET6) << read.Qv0Link.Addresses[i].Address;
    const IP_ADAPTER_LINK_ADDRESS* fixed = read.Qv0Link.Find("2001:db8:77::2");
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->PrefixLength, 64);
    EXPECT_EQ(fixed->Scope, RT_SCOPE_UNIVERSE);
    // The mask checks that the address is permanent with nodad and not tentative.
    EXPECT_EQ(fixed->Flags & (IFA_F_PERMANENT | IFA_F_NODAD | IFA_F_TENTATIVE),
              unsigned{IFA_F_PERMANENT | IFA_F_NODAD});
    EXPECT_EQ(fixed->ValidLifetime, ADDRESS_LIFETIME_INFINITE);
    const IP_ADAPTER_LINK_ADDRESS* running = read.Qv0Link.Find("2001:db8:78::2");
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->Flags & (IFA_F_PERMANENT | IFA_F_DEPRECATED), unsigned{IFA_F_DEPRECATED});
    // The valid lifetime counts down from 600, so up to 10 s of test time is allowed.
    EXPECT_GT(running->ValidLifetime, 590u);
    EXPECT_LE(running->ValidLifetime, 600u);
    EXPECT_EQ(running->PreferredLifetime, 0u);
    const auto linkLocal =
        std::find_if(read.Qv0Link.Addresses.begin(), read.Qv0Link.Addresses.end(),
                     [](const IP_ADAPTER_LINK_ADDRESS& a)
                     { return std::string(a.Address).starts_with("fe80::"); });
    ASSERT_NE(linkLocal, read.Qv0Link.Addresses.end()) << "the kernel's own, from the MAC";
    // The address is EUI-64 from the MAC 02:00:00:aa:bb:01. Inserting ff:fe gives
    // 02:00:00:ff:fe:aa:bb:01, and flipping bit 0x02 of the first byte turns 02 into 00, giving
    // fe80::ff:feaa:bb01.
    EXPECT_STREQ(linkLocal->Address, "fe80::ff:feaa:bb01");
    EXPECT_EQ(linkLocal->Scope, RT_SCOPE_LINK);

    ASSERT_EQ(read.BridgeLinkError, NO_ERROR);
    EXPECT_EQ(read.BridgeLink.OperStatus, IfOperStatusDown);
    EXPECT_EQ(read.BridgeLink.AdminUp, FALSE);
    EXPECT_EQ(read.BridgeLink.Carrier, FALSE);
    // The bridge was never set up, so it is down with no carrier and shows the 1500 it was created
    // with.
    EXPECT_EQ(read.BridgeLink.Mtu, 1500u);
    EXPECT_TRUE(read.BridgeLink.Addresses.empty());

    ASSERT_EQ(read.InterfacesError, NO_ERROR);
    ASSERT_EQ(read.Interfaces.size(), 3u);
    // The interface table follows the adapters' order and indexes. Its names are the adapter names
    // widened character by character.
    for (std::size_t i = 0; i < read.Interfaces.size(); ++i)
    {
        EXPECT_EQ(read.Interfaces[i].first, read.Adapters[i].Index);
        EXPECT_EQ(read.Interfaces[i].second,
                  std::u16string(read.Adapters[i].Name.begin(), read.Adapters[i].Name.end()));
    }
    ASSERT_EQ(read.HostError, NO_ERROR);
    EXPECT_EQ(read.EnableRouting, 1u) << "ip_forward of the test's own namespace";
}

TEST(IpHelperKernel, LeaseTimesFromTheKernelWhereTheClientKeepsNone)
{
    if (!IpTool())
        GTEST_SKIP() << "the ip tool (iproute2) is not installed";
    // A dhclient with no lease file manages qv1: the times come from the address lifetimes.
    CFixtureTree tree;
    std::vector<SAdapterView> adapters;
    DWORD error = 1;
    bool built = false;
    // The layer's clock, stopped months away from the machine's: the times are counted from it.
    constexpr std::int64_t NOW = 1750000000;
    DWORD clientError = 1;
    UINT client = DHCP_CLIENT_NONE;
    std::string why;
    const bool made = InNewNetwork(
        [&]
        {
            // qv1's address lives for 300 s, and qv0's never expires.
            built = Ip({"link", "add", "qv0", "type", "veth", "peer", "name", "qv1"}) &&
                    Ip({"addr", "add", "10.79.0.5/24", "dev", "qv1", "valid_lft", "300",
                        "preferred_lft", "300"}) &&
                    Ip({"addr", "add", "10.80.0.5/24", "dev", "qv0"});
            if (!built)
                return;
            // The thread's own namespace link is copied into the fixture, so the recorded process
            // is seen in this namespace. The size minus 1 keeps a NUL at the end.
            char own[64] = {};
            (void)!::readlink("/proc/thread-self/ns/net", own, sizeof own - 1);
            tree.Link("/proc/thread-self/ns/net", own);
            // The command line is 17 bytes including its NULs: "dhclient", "qv1" and "qv0", so
            // both links count as managed.
            tree.Process(100, "dhclient", 'S', std::string("dhclient\0qv1\0qv0\0", 17), own);
            CRecordedSystem system(tree.Root());
            system.Clock->Time = NOW;
            // While guard is in scope, the public calls in this lambda are expected to read
            // through backend and its stopped clock.
            CLinuxIpHelper backend{system.Access};
            CIpHelperBackendGuard guard(backend);
            error = ReadAdapters(adapters);
            if (const SAdapterView* qv1 = Find(adapters, "qv1"))
                clientError = GetAdapterDhcpClient(qv1->Index, &client);
        },
        why);
    if (!made)
        GTEST_SKIP() << "needs root to make a network namespace (" << why << ")";
    ASSERT_TRUE(built);
    ASSERT_EQ(error, NO_ERROR);
    const SAdapterView* qv1 = Find(adapters, "qv1");
    ASSERT_NE(qv1, nullptr);
    // Both bounds allow for the seconds the test took. After 1 s, 299 s of validity remain, so the
    // expected values would be Expires NOW+299 and Obtained NOW-1.
    EXPECT_EQ(qv1->DhcpEnabled, 1u);
    // Set moments ago, with 300 s to live then: no more than the seconds the test took apart.
    EXPECT_LE(qv1->Obtained, NOW);
    EXPECT_GE(qv1->Obtained, NOW - 2);
    EXPECT_LE(qv1->Expires, NOW + 300);
    EXPECT_GE(qv1->Expires, NOW + 298);
    EXPECT_EQ(clientError, NO_ERROR);
    EXPECT_EQ(client, DHCP_CLIENT_DHCLIENT);

    // A DHCP link whose address never runs out has no expiry to show.
    const SAdapterView* qv0 = Find(adapters, "qv0");
    ASSERT_NE(qv0, nullptr);
    EXPECT_EQ(qv0->DhcpEnabled, 1u);
    // The permanent address gives no expiry, which is reported as 0.
    EXPECT_EQ(qv0->Expires, 0);
}

// A dhclient lease for NAME whose renew, rebind and expire are all "never". Only the NetBIOS node
// type and scope differ between blocks.
std::string LeaseBlock(const std::string& name, int nodeType, const std::string& scope)
{
    return "lease {\n  interface \"" + name +
           "\";\n  fixed-address 10.81.0.5;\n  option subnet-mask 255.255.255.0;\n"
           "  option netbios-node-type " +
           std::to_string(nodeType) + ";\n  option netbios-scope \"" + scope +
           "\";\n  renew never;\n  rebind never;\n  expire never;\n}\n";
}

TEST(IpHelperKernel, NetbiosSettingsFromTheFirstPresentLinkWithALease)
{
    if (!IpTool())
        GTEST_SKIP() << "the ip tool (iproute2) is not installed";
    // A dhclient managing every broadcast link holds leases for a link that is gone, for the
    // later link of a pair and for the earlier one, in that order in its file.
    CFixtureTree tree;
    std::unique_ptr<std::byte[]> buffer;
    DWORD error = 1;
    bool built = false;
    unsigned first = 0, second = 0;
    std::string why;
    const bool made = InNewNetwork(
        [&]
        {
            built = Ip({"link", "add", "qv0", "type", "veth", "peer", "name", "qv1"});
            if (!built)
                return;
            // Whichever of the pair has the lower index is "first", whatever its name.
            const unsigned a = if_nametoindex("qv0"), b = if_nametoindex("qv1");
            first = std::min(a, b);
            second = std::max(a, b);
            char own[64] = {};
            (void)!::readlink("/proc/thread-self/ns/net", own, sizeof own - 1);
            tree.Link("/proc/thread-self/ns/net", own);
            // The command line names no interface.
            tree.Process(100, "dhclient", 'S', std::string("dhclient\0", 9), own);
            // The file puts the link that is gone first, then the higher-index link, then the
            // lower one. Node type 8 and scope "FIRST" are expected, from the lowest index present
            // and not from file order.
            const std::string later = second == a ? "qv0" : "qv1";
            const std::string earlier = first == a ? "qv0" : "qv1";
            tree.Write("/var/lib/dhcp/dhclient.leases", LeaseBlock("gone0", 1, "GONE") +
                                                            LeaseBlock(later, 2, "LATER") +
                                                            LeaseBlock(earlier, 8, "FIRST"));
            // The files alone are enough here, since this backend reads only the fixture tree.
            CLinuxIpHelper backend{FilesOnlyAccess(CSystemFiles(tree.Root()))};
            CIpHelperBackendGuard guard(backend);
            ULONG size = 0;
            GetNetworkParams(nullptr, &size);
            buffer = std::make_unique<std::byte[]>(size);
            error = GetNetworkParams(reinterpret_cast<FIXED_INFO*>(buffer.get()), &size);
        },
        why);
    if (!made)
        GTEST_SKIP() << "needs root to make a network namespace (" << why << ")";
    ASSERT_TRUE(built);
    ASSERT_EQ(error, NO_ERROR);
    const auto* info = reinterpret_cast<const FIXED_INFO*>(buffer.get());
    // The two indexes are printed on failure, so the order that was picked can be seen.
    EXPECT_EQ(info->NodeType, 8u) << "links " << first << " and " << second;
    EXPECT_STREQ(info->ScopeId, "FIRST");
}

} // namespace
