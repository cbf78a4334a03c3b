// The desktop daemons' answers as the layer reads them, on what the real NetworkManager 1.42
// and systemd-networkd 252 said in the test network (tests/fixtures/capture-daemons.sh):
// GetManagedObjects as busctl printed it, Describe's JSON, a lease file, and dnsmasq's lease
// line of the same exchange to check the times against.
#include "fixture_tree.h"
#include "recorded_system.h"
#include "system/text.h"
#include "clients/lease_action.h"
#include "clients/networkd/networkd.h"
#include "clients/networkmanager/networkmanager.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <chrono>

namespace
{

// busctl's JSON keeps each value's D-Bus type: {"type": "a{sv}", "data": ...}.
CBusValue BusctlValue(const std::string& type, const nlohmann::json& data)
{
    // Each busctl type letter maps to one CBusValue kind. The narrower integers are widened: "y"
    // and "q" become UInt32 and "n" becomes Int32. A fixture's byte or 16-bit property therefore
    // reads like any 32-bit one.
    if (type == "o")
        return CBusValue::ObjectPath(data.get<std::string>());
    if (type == "s")
        return CBusValue::String(data.get<std::string>());
    if (type == "b")
        return CBusValue::Bool(data.get<bool>());
    if (type == "u" || type == "y" || type == "q")
        return CBusValue::UInt32(data.get<std::uint32_t>());
    if (type == "i" || type == "n")
        return CBusValue::Int32(data.get<std::int32_t>());
    if (type == "t")
        return CBusValue::UInt64(data.get<std::uint64_t>());
    if (type == "x")
        return CBusValue::Int64(data.get<std::int64_t>());
    // An a{sv} entry is itself an object holding its own "type" and "data". Nested dictionaries
    // are rebuilt by recursion, with each value typed by its own entry rather than by the outer
    // signature.
    if (type == "a{sv}")
    {
        std::map<std::string, CBusValue> entries;
        for (const auto& [name, typed] : data.items())
            entries[name] = BusctlValue(typed.at("type").get<std::string>(), typed.at("data"));
        return BusDict(std::move(entries));
    }
    // For a plain array the element signature is the rest after the leading "a", so "ao" gives "o"
    // elements and "aay" gives "ay" elements. Each extra "a" is peeled by one more recursion. Any
    // "a{" signature other than a{sv} is excluded here and falls through to an empty value.
    if (type.starts_with("a") && !type.starts_with("a{"))
    {
        CBusValues items;
        for (const nlohmann::json& element : data)
            items.push_back(BusctlValue(type.substr(1), element));
        return CBusValue::Array(type.substr(1), std::move(items));
    }
    return {}; // structures and nested dictionaries: nothing the layer reads
}

// The fixture's "data" array holds GetManagedObjects' single return value: object path ->
// interface -> a{sv} properties. Every interface's properties are converted as a dictionary. at()
// throws on a malformed fixture, so the test fails instead of reading an empty snapshot.
CDbusObjects ObjectsFixture(std::string_view fixture)
{
    const nlohmann::json reply = nlohmann::json::parse(ReadFixture(fixture));
    CDbusObjects result;
    for (const auto& [path, interfaces] : reply.at("data").at(0).items())
        for (const auto& [interface, properties] : interfaces.items())
            result[path][interface] = BusctlValue("a{sv}", properties);
    return result;
}

// The server's side of the same exchange, kept so the client layer's reading can be compared with
// an independent record.
struct SServerLease
{
    std::int64_t Expiry = 0;
    std::uint32_t Address = 0;
};

// In the dnsmasq lease line the first word is the expiry in epoch seconds and the third is the
// leased address. value() throws when either does not parse, so a broken fixture fails the test
// rather than comparing against zero.
SServerLease ServerLease(std::string_view fixture)
{
    const std::string text = ReadFixture(fixture);
    const auto words = SplitWords(text);
    return {ParseNumber(words.at(0)).value(), ParseIPv4(words.at(2)).value()};
}

// The lease time in seconds that both recorded exchanges are expected to carry, for
// NetworkManager's vc4 and networkd's vc3 alike.
constexpr std::int64_t LEASE_TIME = 120;
constexpr std::int64_t SLACK = 2; // whole seconds, stamped by two processes

// Returns a pointer into devices, valid only while that vector lives, or nullptr when no device
// has the name. Callers ASSERT_NE before dereferencing it.
const SNmDevice* Device(const std::vector<SNmDevice>& devices, std::string_view name)
{
    for (const SNmDevice& device : devices)
        if (device.Interface == name)
            return &device;
    return nullptr;
}

TEST(NetworkManager, BoundDeviceHasTheServersLease)
{
    const auto devices = NmDevices(ObjectsFixture("networkmanager/objects-bound.json"));
    const SNmDevice* vc4 = Device(devices, "vc4");
    ASSERT_NE(vc4, nullptr);
    EXPECT_TRUE(vc4->Managed);
    EXPECT_EQ(vc4->State, NM_DEVICE_STATE_ACTIVATED);
    EXPECT_FALSE(vc4->ActiveConnection.empty());
    EXPECT_EQ(vc4->Connection, "/org/freedesktop/NetworkManager/Settings/1");
    ASSERT_TRUE(vc4->Lease);

    const SServerLease server = ServerLease("networkmanager/dnsmasq-vc4.txt");
    const SDhcpLease& lease = *vc4->Lease;
    EXPECT_EQ(lease.Address, server.Address);
    // The server identifier must come from NetworkManager's lease itself. It is compared to the
    // address the server had in the test network.
    EXPECT_EQ(lease.Server, ParseIPv4("192.168.81.2"));
    EXPECT_EQ(lease.LeaseTime, LEASE_TIME);
    ASSERT_TRUE(lease.Expires && lease.Obtained);
    // The daemon and dnsmasq each stamp the expiry to the second, so the two may differ. For
    // example, 1700000120 against 1700000121 still passes with SLACK 2.
    EXPECT_NEAR(*lease.Expires, server.Expiry, SLACK);
    // The obtained time must sit exactly one lease time before the expiry. With an expiry of
    // 1700000120 that makes it 1700000000, with no slack allowed.
    EXPECT_EQ(*lease.Expires - *lease.Obtained, LEASE_TIME);
    EXPECT_FALSE(lease.Infinite);
    EXPECT_FALSE(lease.Released);
    // The server forced the NetBIOS options on it; NetworkManager names only option 44.
    EXPECT_EQ(lease.WinsServers,
              (std::vector{*ParseIPv4("192.168.81.61"), *ParseIPv4("192.168.81.62")}));
    EXPECT_FALSE(lease.NodeType);
    EXPECT_FALSE(lease.ScopeId);
}

// For every link, Manages and whether Lease yields a value must agree. vc3 belongs to networkd in
// this snapshot, lo is excluded, and eth9 is absent from the snapshot altogether.
TEST(NetworkManager, ManagesOnlyTheDevicesItRunsDhcpOn)
{
    struct SCase
    {
        const char* Fixture;
        SDhcpLink Link;
        bool Managed;
    };
    const SCase cases[] = {
        {"networkmanager/objects-bound.json", {3, "vc4", true}, true},
        {"networkmanager/objects-bound.json", {2, "vc3", true}, false}, // networkd's
        {"networkmanager/objects-bound.json", {1, "lo", false}, false},
        {"networkmanager/objects-bound.json", {9, "eth9", true}, false}, // unknown to it
    };
    // Files are rooted at a path meant not to exist, so the verdicts here rest on the bus snapshot
    // passed to each client.
    const CSystemAccess access = FilesOnlyAccess(CSystemFiles("/nonexistent"));
    CReleasedLinks released(access.Files());
    for (const SCase& c : cases)
    {
        // The snapshot is handed to the constructor, so each case builds its client from recorded
        // objects rather than asking a bus.
        const CNetworkManager client(access, released, ObjectsFixture(c.Fixture));
        EXPECT_EQ(client.Manages(c.Link), c.Managed) << c.Fixture << " " << c.Link.Name;
        EXPECT_EQ(client.Lease(c.Link).has_value(), c.Managed) << c.Link.Name;
    }
}

// After a disconnect, NetworkManager still manages vc4 and lists its profile as available. It has
// no active connection and so no lease.
TEST(NetworkManager, DisconnectedDeviceKeepsItsProfileButNoLease)
{
    const auto devices = NmDevices(ObjectsFixture("networkmanager/objects-disconnected.json"));
    const SNmDevice* vc4 = Device(devices, "vc4");
    ASSERT_NE(vc4, nullptr);
    EXPECT_TRUE(vc4->Managed);
    EXPECT_EQ(vc4->State, NM_DEVICE_STATE_DISCONNECTED);
    EXPECT_TRUE(vc4->ActiveConnection.empty());
    EXPECT_FALSE(vc4->Lease);
    EXPECT_EQ(vc4->AvailableConnections,
              std::vector<std::string>{"/org/freedesktop/NetworkManager/Settings/1"});
}

// NmLease reads NetworkManager's DHCP4Config options, all of which arrive as strings. Every value
// must be parsed or dropped individually.
TEST(NetworkManager, LeaseOptions)
{
    struct SCase
    {
        const char* Name;
        std::map<std::string, std::string> Options;
        SDhcpLease Expect;
    };
    const auto address = [](const char* text) { return *ParseIPv4(text); };
    SDhcpLease full;
    full.Address = address("10.0.0.5");
    full.Server = address("10.0.0.1");
    full.WinsServers = {address("10.0.0.44")};
    full.NodeType = 8;
    full.ScopeId = "Sc";
    full.LeaseTime = 600;
    full.Expires = 1700000600;
    // No option names an obtained time. The expectation derives it as expiry minus lease time:
    // 1700000600 - 600 = 1700000000.
    full.Obtained = 1700000000;
    SDhcpLease infinite;
    // A dhcp_lease_time of 4294967295 is expected to read as DHCP_INFINITE_LEASE with Infinite
    // set. An expiry of that same value must then give neither Expires nor Obtained.
    infinite.LeaseTime = DHCP_INFINITE_LEASE;
    infinite.Infinite = true;
    // A default lease with every field empty or zero. Each malformed value must be left out whole:
    // "10.0.0" is not an address, "x y" gives no WINS server, "-1" gives no node type, and
    // "forever" gives no lease time.
    SDhcpLease garbage;
    const SCase cases[] = {
        {"every field",
         {{"ip_address", "10.0.0.5"},
          {"dhcp_server_identifier", "10.0.0.1"},
          {"netbios_name_servers", "10.0.0.44"},
          {"netbios_node_type", "8"},
          {"netbios_scope", "Sc"},
          {"dhcp_lease_time", "600"},
          {"expiry", "1700000600"}},
         full},
        {"infinite lease: no expiry, no obtained time",
         {{"dhcp_lease_time", "4294967295"}, {"expiry", "4294967295"}},
         infinite},
        {"unreadable values are left out",
         {{"ip_address", "10.0.0"},
          {"netbios_name_servers", "x y"},
          {"netbios_node_type", "-1"},
          {"dhcp_lease_time", "forever"}},
         garbage},
    };
    for (const SCase& c : cases)
    {
        // BusTexts wraps each string as a bus string value in a dictionary, the shape
        // NetworkManager's Options property has.
        const SDhcpLease lease = NmLease(BusTexts(c.Options));
        EXPECT_EQ(lease.Address, c.Expect.Address) << c.Name;
        EXPECT_EQ(lease.Server, c.Expect.Server) << c.Name;
        EXPECT_EQ(lease.WinsServers, c.Expect.WinsServers) << c.Name;
        EXPECT_EQ(lease.NodeType, c.Expect.NodeType) << c.Name;
        EXPECT_EQ(lease.ScopeId, c.Expect.ScopeId) << c.Name;
        EXPECT_EQ(lease.LeaseTime, c.Expect.LeaseTime) << c.Name;
        EXPECT_EQ(lease.Expires, c.Expect.Expires) << c.Name;
        EXPECT_EQ(lease.Obtained, c.Expect.Obtained) << c.Name;
        EXPECT_EQ(lease.Infinite, c.Expect.Infinite) << c.Name;
    }
}

// Only ipv4.method "auto" counts as DHCP. Every other method gives false, as does a profile
// without an ipv4 section or an empty value, rather than failing.
TEST(NetworkManager, ProfileUsesDhcp4OnlyWithMethodAuto)
{
    const auto settings = [](const char* method)
    { return BusDict({{"ipv4", BusTexts({{"method", method}})}}); };
    EXPECT_TRUE(NmProfileUsesDhcp4(settings("auto")));
    for (const char* method : {"manual", "link-local", "shared", "disabled"})
        EXPECT_FALSE(NmProfileUsesDhcp4(settings(method))) << method;
    EXPECT_FALSE(NmProfileUsesDhcp4(BusDict({})));
    // An empty CBusValue, such as BusctlValue returns for types the layer does not read, must not
    // be taken for a DHCP profile.
    EXPECT_FALSE(NmProfileUsesDhcp4({}));
}

// The Describe fixture lists the links in index order. Only vc3 is networkd's and holds a DHCPv4
// address; vc4 is NetworkManager's.
TEST(Networkd, DescribeNamesTheLinksItConfigures)
{
    const auto links = NetworkdLinks(ReadFixture("networkd/describe.json"));
    ASSERT_EQ(links.size(), 3u);
    struct SExpect
    {
        const char* Name;
        bool Configures;
        bool HasDhcp4Address;
    };
    const SExpect expect[] = {{"lo", false, false}, {"vc3", true, true}, {"vc4", false, false}};
    for (std::size_t i = 0; i < links.size(); ++i)
    {
        EXPECT_EQ(links[i].Name, expect[i].Name);
        // Indexes 1, 2 and 3 match the SDhcpLink indexes the other tests use for lo, vc3 and vc4.
        EXPECT_EQ(links[i].Index, static_cast<int>(i + 1));
        EXPECT_EQ(NetworkdConfigures(links[i]), expect[i].Configures) << expect[i].Name;
        EXPECT_EQ(links[i].HasDhcp4Address, expect[i].HasDhcp4Address) << expect[i].Name;
    }
    EXPECT_EQ(links[1].NetworkFile, "/run/systemd/network/50-vc3.network");
    EXPECT_TRUE(NetworkdLinks("").empty());
    // Empty input, or "Interfaces" of the wrong JSON type, must give no links rather than
    // throwing.
    EXPECT_TRUE(NetworkdLinks("{\"Interfaces\": 5}").empty());
}

TEST(Networkd, LeaseFileHasTheServersLease)
{
    // The .mtime fixture holds the lease file's recorded modification time in seconds. Trim drops
    // the trailing newline before parsing.
    const std::int64_t written = *ParseNumber(Trim(ReadFixture("networkd/lease.vc3.mtime")));
    const SDhcpLease lease = NetworkdLease(ReadFixture("networkd/lease.vc3"), written);
    const SServerLease server = ServerLease("networkd/dnsmasq-vc3.txt");
    EXPECT_EQ(lease.Address, server.Address);
    EXPECT_EQ(lease.Server, ParseIPv4("192.168.80.2"));
    EXPECT_EQ(lease.LeaseTime, LEASE_TIME);
    // The lease file is expected to carry no obtained time of its own, so Obtained must equal the
    // mtime passed in.
    EXPECT_EQ(lease.Obtained, written);
    ASSERT_TRUE(lease.Expires);
    EXPECT_NEAR(*lease.Expires, server.Expiry, SLACK);
    EXPECT_TRUE(lease.WinsServers.empty()); // networkd keeps no NetBIOS options

    // LIFETIME=infinity must mark the lease infinite and leave Expires unset.
    const SDhcpLease endless = NetworkdLease("ADDRESS=10.1.1.1\nLIFETIME=infinity\n", written);
    EXPECT_TRUE(endless.Infinite);
    EXPECT_FALSE(endless.Expires);
}

// "ipv4", "yes" and "true" (even with spaces around "=") turn DHCPv4 on, while "ipv6" and "no" do
// not. Only the [Network] section's key counts, commented lines are skipped, and the last
// assignment wins.
TEST(Networkd, NetworkFileTurnsOnDhcp4)
{
    const std::pair<const char*, bool> cases[] = {
        {"[Match]\nName=vc3\n[Network]\nDHCP=ipv4\n", true},
        {"[Network]\nDHCP=yes\n", true},
        {"[Network]\nDHCP = true\n", true},
        {"[Network]\nDHCP=ipv6\n", false},
        {"[Network]\nDHCP=no\n", false},
        {"[Network]\nAddress=10.0.0.2/24\n", false},
        {"[Network]\nDHCP=yes\nDHCP=no\n", false}, // the last assignment counts
        {"[DHCPv4]\nDHCP=yes\n", false},
        {"[Network]\n# DHCP=yes\n", false},
    };
    for (const auto& [text, wants] : cases)
        EXPECT_EQ(NetworkFileWantsDhcp4(text), wants) << text;
}

TEST(Networkd, ClientReadsLeaseFilesOfTheLinksItConfigures)
{
    CFixtureTree tree;
    // Lease files are named by link index, so vc3's lease goes under index 2.
    tree.CopyFixture("networkd/lease.vc3", NetworkdLeaseFile(2));
    const std::int64_t written = *ParseNumber(Trim(ReadFixture("networkd/lease.vc3.mtime")));
    // The fixture's mtime is restored because the client takes Obtained from the file's
    // modification time, not from the moment of the copy.
    tree.SetModified(NetworkdLeaseFile(2), written);
    const CSystemAccess access = FilesOnlyAccess(CSystemFiles(tree.Root()));
    CNetworkd client(access, ReadFixture("networkd/describe.json"));

    const SDhcpLink vc3{2, "vc3", true};
    EXPECT_TRUE(client.Manages(vc3));
    const auto lease = client.Lease(vc3);
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease->Obtained, written);
    // networkd offers no release, so Release must answer ERROR_NOT_SUPPORTED even for a link it
    // manages.
    EXPECT_EQ(client.Release(vc3), ERROR_NOT_SUPPORTED);

    EXPECT_FALSE(client.Manages({3, "vc4", true}));
    EXPECT_FALSE(client.Manages({1, "lo", false}));
    // Same index, other name: a link that came after the one networkd described.
    EXPECT_FALSE(client.Manages({2, "vc9", true}));
}

// A link networkd configures but holds no lease for (still asking, or the server is gone):
// its .network file says whether it is DHCP's.
TEST(Networkd, LinkWithoutLeaseIsDhcpsWhenItsNetworkFileSaysSo)
{
    // en5 is still configuring and no lease file exists for index 5, so only its .network file can
    // decide.
    const char* describe = R"({"Interfaces":[{"Index":5,"Name":"en5",
        "AdministrativeState":"configuring","NetworkFile":"/etc/systemd/network/en5.network"}]})";
    const std::pair<const char*, bool> cases[] = {
        {"[Network]\nDHCP=yes\n", true},
        {"[Network]\nAddress=10.0.0.5/24\n", false},
    };
    // A fresh tree per case keeps one case's .network file from being read by the next.
    for (const auto& [network, managed] : cases)
    {
        CFixtureTree tree;
        tree.Write("/etc/systemd/network/en5.network", network);
        const CSystemAccess access = FilesOnlyAccess(CSystemFiles(tree.Root()));
        const CNetworkd client(access, describe);
        EXPECT_EQ(client.Manages({5, "en5", true}), managed) << network;
        EXPECT_FALSE(client.Lease({5, "en5", true}));
    }
}

// Drop-ins of the link's .network file in networkd's order: by file name across its folders,
// /etc's file over /run's over /usr/lib's for one name, the last DHCP= counting.
TEST(Networkd, DropInsDecideInNetworkdsOrder)
{
    const char* describe = R"({"Interfaces":[{"Index":5,"Name":"en5",
        "AdministrativeState":"configuring","NetworkFile":"/usr/lib/systemd/network/en5.network"}]})";
    const std::string main = "/usr/lib/systemd/network/en5.network";
    const std::string etc = "/etc/systemd/network/en5.network.d/";
    const std::string run = "/run/systemd/network/en5.network.d/";
    const std::string lib = "/usr/lib/systemd/network/en5.network.d/";
    const char* on = "[Network]\nDHCP=ipv4\n";
    const char* off = "[Network]\nDHCP=no\n";
    // "silent" has a [Network] section without DHCP=, to show that a drop-in lacking the key
    // changes nothing.
    const char* silent = "[Network]\nDNS=10.0.0.1\n";
    const struct
    {
        const char* Name;
        const char* Main;
        std::vector<std::pair<std::string, const char*>> DropIns;
        bool Managed;
    } cases[] = {
        {"main file alone", on, {}, true},
        {"drop-in turns it on", off, {{lib + "10-dhcp.conf", on}}, true},
        {"drop-in turns it off", on, {{run + "10-static.conf", off}}, false},
        {"drop-in without DHCP= keeps the main file's", on, {{etc + "10-dns.conf", silent}}, true},
        {"later file name wins across folders",
         off,
         {{etc + "10-off.conf", off}, {lib + "20-on.conf", on}},
         true},
        {"later file name wins, /usr/lib's last",
         on,
         {{lib + "10-on.conf", on}, {etc + "20-off.conf", off}},
         false},
        {"/etc's file hides /run's of the same name",
         off,
         {{etc + "50-x.conf", off}, {run + "50-x.conf", on}},
         false},
        {"/run's file hides /usr/lib's of the same name",
         off,
         {{run + "50-x.conf", on}, {lib + "50-x.conf", off}},
         true},
        {"only .conf files count",
         off,
         {{etc + "10-on.conf.bak", on}, {etc + ".20.conf", on}},
         false},
        {"empty DHCP= resets", on, {{run + "10-reset.conf", "[Network]\nDHCP=\n"}}, false},
        {"DHCP= outside [Network] is not the switch",
         off,
         {{etc + "10-other.conf", "[DHCPv4]\nDHCP=yes\n"}},
         false},
    };
    // Each case gets its own tree, so drop-ins from earlier cases cannot change the order or
    // verdict of later ones.
    for (const auto& c : cases)
    {
        CFixtureTree tree;
        tree.Write(main, c.Main);
        for (const auto& [path, text] : c.DropIns)
            tree.Write(path, text);
        const CSystemAccess access = FilesOnlyAccess(CSystemFiles(tree.Root()));
        const CNetworkd client(access, describe);
        EXPECT_EQ(client.Manages({5, "en5", true}), c.Managed) << c.Name;
    }

    // A drop-in masked by a link to /dev/null in /etc hides the same name below.
    CFixtureTree tree;
    tree.Write(main, off);
    tree.Write(lib + "50-on.conf", on);
    // The /dev/null link in /etc masks /usr/lib's 50-on.conf, so the main file's DHCP=no stands
    // and the link is not managed.
    tree.Link(etc + "50-on.conf", "/dev/null");
    const CSystemAccess access = FilesOnlyAccess(CSystemFiles(tree.Root()));
    EXPECT_FALSE(CNetworkd(access, describe).Manages({5, "en5", true}));
}

// Release and renewal through NetworkManager over recorded bus answers: the calls made,
// their bounds, what the answer makes of the result and of the memory of released links.
TEST(NetworkManager, ReleaseAndRenewOverRecordedAnswers)
{
    // The object path the recorded answer gives for ActivateConnection.
    const std::string activePath = "/org/freedesktop/NetworkManager/ActiveConnection/9";
    const struct
    {
        const char* Name;
        ELeaseAction Action;
        DWORD ActionAnswer; // of Disconnect or ActivateConnection
        unsigned State;     // then polled: Device.State or Connection.Active.State
        DWORD Result;
        bool Remembered;
    } cases[] = {
        {"released", ELeaseAction::Release, NO_ERROR, NM_DEVICE_STATE_DISCONNECTED, NO_ERROR, true},
        {"release refused", ELeaseAction::Release, ERROR_ACCESS_DENIED, 0, ERROR_ACCESS_DENIED,
         false},
        {"renewed", ELeaseAction::Renew, NO_ERROR, NM_ACTIVE_CONNECTION_STATE_ACTIVATED, NO_ERROR,
         false},
        {"renewal failed", ELeaseAction::Renew, NO_ERROR, NM_ACTIVE_CONNECTION_STATE_DEACTIVATED,
         ERROR_GEN_FAILURE, true},
        {"renewal refused", ELeaseAction::Renew, ERROR_ACCESS_DENIED, 0, ERROR_ACCESS_DENIED,
         false},
        // The server never answers: bounded well within 20 s, not by NetworkManager's 45 s.
        {"renewal never done", ELeaseAction::Renew, NO_ERROR, NM_ACTIVE_CONNECTION_STATE_ACTIVATING,
         ERROR_TIMEOUT, true},
    };
    // Index 3 matches Devices/3 in the bound snapshot.
    const SDhcpLink vc4{3, "vc4", true};
    constexpr std::int64_t RELEASED_AT = 1750000000;
    for (const auto& c : cases)
    {
        CFixtureTree tree;
        CRecordedSystem system(tree.Root());
        // A fixed clock lets ReleasedAt be compared exactly with RELEASED_AT.
        system.Clock->Time = RELEASED_AT;
        system.Bus->Objects = ObjectsFixture("networkmanager/objects-bound.json");
        // "Get" always answers with the case's State, standing in for every poll. Any other call
        // fails with ActionAnswer when that is set. In the refused cases the action fails before
        // any poll, which is why their State is 0.
        system.Bus->Answer = [&](const SBusCall& call) -> CResult<CBusValues>
        {
            if (call.Member == "Get")
                return CBusValues{CBusValue::UInt32(c.State)};
            if (c.ActionAnswer != NO_ERROR)
                return SFailure{c.ActionAnswer};
            if (call.Member == "ActivateConnection")
                return CBusValues{CBusValue::ObjectPath(activePath)};
            return CBusValues{};
        };
        CReleasedLinks released(system.Access.Files());
        CNetworkManager client(system.Access, released);
        // Manages is checked first so that a failed action cannot be mistaken for a link the
        // client never owned.
        ASSERT_TRUE(client.Manages(vc4)) << c.Name;

        // The steady clock measures the real time spent. The "never done" case must end in
        // ERROR_TIMEOUT well within 20 s.
        const auto start = std::chrono::steady_clock::now();
        const DWORD result =
            c.Action == ELeaseAction::Release ? client.Release(vc4) : client.Renew(vc4);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.Name;
        EXPECT_EQ(result, c.Result) << c.Name;

        const std::string device = "/org/freedesktop/NetworkManager/Devices/3";
        // This is checked before Calls[1] is indexed. The action must be the second recorded call.
        ASSERT_GE(system.Bus->Calls.size(), 2u) << c.Name;
        EXPECT_EQ(system.Bus->Calls[1],
                  c.Action == ELeaseAction::Release
                      ? "org.freedesktop.NetworkManager.Device.Disconnect " + device
                      : std::string("org.freedesktop.NetworkManager.ActivateConnection "
                                    "/org/freedesktop/NetworkManager"))
            << c.Name;
        // The action may wait on polkit; the polls after it are reads.
        EXPECT_EQ(system.Bus->Limits[0], AUTHORISATION_LIMIT) << c.Name;
        // Every bus limit after the first must be the shorter read limit, because the polls need
        // no authorisation.
        for (std::size_t i = 1; i < system.Bus->Limits.size(); ++i)
            EXPECT_EQ(system.Bus->Limits[i], DBUS_READ_LIMIT) << c.Name;

        // The link is remembered after a release and after a renewal that failed or never
        // finished. It is not remembered when refused or renewed.
        const auto entry = released.Find(3, "vc4");
        EXPECT_EQ(entry.has_value(), c.Remembered) << c.Name;
        if (entry)
        {
            EXPECT_EQ(entry->Client, "NetworkManager");
            // Resume keeps the device path and the profile path, in that order, to bring the link
            // back later.
            ASSERT_EQ(entry->Resume.size(), 2u);
            EXPECT_EQ(entry->Resume[0], device);
            EXPECT_EQ(entry->Resume[1], "/org/freedesktop/NetworkManager/Settings/1");
            // A renewal keeps the link DHCP's without releasing it: no moment of a release.
            EXPECT_EQ(entry->ReleasedAt, c.Action == ELeaseAction::Release ? RELEASED_AT : 0)
                << c.Name;
            // A snapshot after our release still counts the device as DHCP's.
            CNetworkManager later(system.Access, released);
            EXPECT_TRUE(later.Manages(vc4)) << c.Name;
        }
    }
}

// Renewal through networkd: RenewLink, then the lease file networkd writes once the server
// answered. networkd cannot release.
TEST(Networkd, RenewOverRecordedAnswers)
{
    // In "renewed", RenewLink's answer rewrites the lease file. "refused" and "no daemon" fail
    // with the answer's own code.
    const struct
    {
        const char* Name;
        DWORD Answer;
        bool Writes;
        DWORD Result;
    } cases[] = {
        {"renewed", NO_ERROR, true, NO_ERROR},
        {"refused", ERROR_ACCESS_DENIED, false, ERROR_ACCESS_DENIED},
        {"no daemon", ERROR_NOT_SUPPORTED, false, ERROR_NOT_SUPPORTED},
    };
    const SDhcpLink vc3{2, "vc3", true};
    for (const auto& c : cases)
    {
        CFixtureTree tree;
        tree.CopyFixture("networkd/lease.vc3", NetworkdLeaseFile(2));
        // The lease file exists beforehand with an old mtime. In the renewed case the answer
        // rewrites it while RenewLink is being handled.
        tree.SetModified(NetworkdLeaseFile(2), 1700000000);
        CRecordedSystem system(tree.Root());
        system.Bus->Answer = [&](const SBusCall& call) -> CResult<CBusValues>
        {
            // Describe is answered in every case, so Manages succeeds and only RenewLink carries
            // the case's failure.
            if (call.Member == "Describe")
                return CBusValues{CBusValue::String(ReadFixture("networkd/describe.json"))};
            if (c.Answer != NO_ERROR)
                return SFailure{c.Answer};
            if (c.Writes)
                tree.CopyFixture("networkd/lease.vc3", NetworkdLeaseFile(2));
            return CBusValues{};
        };
        // No Describe text is given, so the client asks the bus. Calls[0] is therefore Describe
        // and Calls[1] RenewLink, and Release adds no call.
        CNetworkd client(system.Access);
        ASSERT_TRUE(client.Manages(vc3)) << c.Name;
        EXPECT_EQ(client.Release(vc3), ERROR_NOT_SUPPORTED) << c.Name;
        EXPECT_EQ(client.Renew(vc3), c.Result) << c.Name;
        ASSERT_EQ(system.Bus->Calls.size(), 2u) << c.Name;
        EXPECT_EQ(system.Bus->Calls[1],
                  "org.freedesktop.network1.Manager.RenewLink /org/freedesktop/network1")
            << c.Name;
        // RenewLink may wait on polkit, so it gets the authorisation limit rather than the read
        // limit.
        EXPECT_EQ(system.Bus->Limits[1], AUTHORISATION_LIMIT) << c.Name;
    }
}

} // namespace
