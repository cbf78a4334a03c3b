// What quorvelctl shows: the dialog's labels and value texts, aligned, and the same facts as
// one JSON document with fixed names and types.
#include "ctl_support.h"
#include "outside_text.h"
#include "times.h"

#include <gtest/gtest.h>
#include <linux/if_addr.h>
#include <linux/rtnetlink.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{

// Fixture shared by the text and JSON tests: a fake host with a name, a domain, two DNS servers
// and the hybrid node type, plus a fixed clock and a fixed zone, so every rendered time and every
// remaining lease can be compared as exact text. No adapter is installed until a test calls
// SetAdapters, so a test that never calls it sees an empty adapter list.
class CtlOutput : public ::testing::Test
{
protected:
    CtlOutput()
    {
        m_fake.Host.HostName = "desk";
        m_fake.Host.DomainName = "example.org";
        m_fake.Host.DnsServers = {"10.0.0.53", "10.0.1.53"};
        // HYBRID_NODETYPE is what the host block renders as "Hybrid". Tests that need a node type
        // with no name set 3 instead.
        m_fake.Host.NodeType = HYBRID_NODETYPE;
        // EnableDns 1 shows as "NetBIOS Resolution Uses DNS  yes" in the text and as
        // "dns_resolution": true in the JSON.
        m_fake.Host.EnableDns = 1;
        // With Now at 1797300000, a lease obtained at 1797287400 is 12600 s (3 h 30 min) old. One
        // expiring at 1797373800 has 73800 s left, which the text renders as "in 20 h 30 min".
        m_io.Now = [] { return std::int64_t{1797300000}; }; // 2026-12-15 02:00 UTC
    }

    // Replaces the adapter list and rebuilds the interface list from it, so the two views the fake
    // serves describe the same links. Assigning m_fake.Adapters directly would leave Interfaces
    // from the previous call.
    void SetAdapters(std::vector<SAdapterRecord> adapters)
    {
        m_fake.Adapters = std::move(adapters);
        m_fake.Interfaces = CFakeIpHelper::InterfacesOf(m_fake.Adapters);
    }

    CFakeIpHelper m_fake;
    // The guard is built from m_fake, so it must stay declared after it. Members are constructed
    // in declaration order and destroyed in reverse, so the fake outlives the guard.
    CIpHelperBackendGuard m_guard{m_fake};
    // A POSIX TZ string: CET one hour east of UTC, CEST in summer, switching on the last Sunday of
    // March and at 03:00 on the last Sunday of October. The lease times used here fall in CET,
    // hence the "CET" suffix and the +01:00 offset.
    CTimeZone m_zone{"CET-1CEST,M3.5.0,M10.5.0/3"};
    // Streams passed to RunWith by most tests, carrying the fixed clock. Tests that build a fresh
    // SCtlStreams, as the colour test does, do not get that clock.
    SCtlStreams m_io;
};

// The lines of the block whose title starts with `title`.
std::vector<std::string> Block(const std::string& text, const std::string& title)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    bool inside = false;
    for (std::string line; std::getline(in, line);)
    {
        // A blank line ends a block. A line starting with title opens one and is itself left out,
        // and any other line is kept only while inside. The match is a prefix test (rfind at
        // position 0), so callers pass the full title; a missing title yields an empty vector.
        if (line.empty())
            inside = false;
        else if (line.rfind(title, 0) == 0)
            inside = true;
        else if (inside)
            lines.push_back(line);
    }
    return lines;
}

using CJson = nlohmann::ordered_json;

// Parses into the ordered variant, which keeps keys in the order the writer produced them. Keys
// and every key-order check depend on that; the plain nlohmann::json type would sort them.
CJson Document(const std::string& text)
{
    // Strict: a byte that is not UTF-8 or a raw control would throw here.
    return CJson::parse(text);
}

// With no arguments the tool prints the host block, then the adapters. Values start at column 31:
// two spaces of indent, the widest label "NetBIOS Resolution Uses DNS" (27 characters), and two
// spaces. A second DNS server goes on its own line indented to that column. A row with no value,
// like the empty scope id, is the label alone with no padding. Host name and domain are joined
// with a dot.
TEST_F(CtlOutput, HostBlockHasTheDialogsLabelsAndValues)
{
    SetAdapters({StaticAdapter(2, "eth0")});
    const SCtlRun run = RunWith({}, m_io);
    ASSERT_EQ(run.Status, CTL_SUCCESS) << run.Err;
    EXPECT_EQ(Block(run.Out, "Host Information"),
              (std::vector<std::string>{"  Host Name                    desk.example.org",
                                        "  DNS Servers                  10.0.0.53",
                                        "                               10.0.1.53",
                                        "  Node Type                    Hybrid",
                                        "  NetBIOS Scope Id", "  IP Routing Enabled           no",
                                        "  WINS Proxy Enabled           no",
                                        "  NetBIOS Resolution Uses DNS  yes"}));
    // A successful run writes nothing to the error stream.
    EXPECT_EQ(run.Err, "");
}

// One case of the adapter-block table. Case names it in the failure trace, Title is the block's
// header line exactly, and Lines are the rows expected first in the block, before any kernel rows.
struct SShape
{
    const char* Case;
    SAdapterRecord Adapter;
    const char* Title;
    std::vector<std::string> Lines;
};

TEST_F(CtlOutput, AdapterBlocksForEveryShape)
{
    SAdapterRecord noAddress = StaticAdapter(5, "ppp0");
    noAddress.Type = MIB_IF_TYPE_PPP;
    // AddressLength 0 turns Physical Address into an empty row. With the IPv4 addresses and
    // gateways cleared, the IP, mask and gateway rows are labels alone too.
    noAddress.AddressLength = 0;
    noAddress.IpAddresses.clear();
    noAddress.Gateways.clear();
    // What the layer gives for an adapter its client still manages after a release.
    SAdapterRecord released = DhcpAdapter(6, "wlan0", DHCP_CLIENT_NETWORKMANAGER);
    // All-zero address, mask and gateway are what a released adapter reports. The text must show
    // empty rows for them, not the zeros, while DHCP Client still names NetworkManager.
    released.IpAddresses = {{"0.0.0.0", "0.0.0.0"}};
    released.Gateways = {"0.0.0.0"};
    released.DhcpServer.clear();
    released.PrimaryWinsServer.clear();
    released.SecondaryWinsServer.clear();
    released.LeaseObtained = 0;
    released.LeaseExpires = 0;
    // A client that keeps the lease it released, which ended then.
    SAdapterRecord keeps = released;
    // A copy of released, so its physical address stays the one built for index 6 (…-4D-06)
    // although its index is 10. Its lease ended at 1797290000, 10000 s before the fixture's Now,
    // and the expected rows still show both lease labels empty even though both times are nonzero.
    keeps.Index = 10;
    keeps.AdapterName = keeps.Description = "wlan1";
    keeps.LeaseObtained = 1797287400;
    keeps.LeaseExpires = 1797290000;
    SAdapterRecord infinite = DhcpAdapter(9, "eth3", DHCP_CLIENT_DHCLIENT);
    // The infinite-lease sentinel as the expiry: the text shows "never (an infinite lease)"
    // instead of a time and a countdown.
    infinite.LeaseExpires = static_cast<TIME32>(LEASE_TIME_INFINITE);
    SAdapterRecord described = DhcpAdapter(7, "enp3s0", DHCP_CLIENT_NETWORKD);
    // The description differs from the name, so the title becomes "7: enp3s0 (Intel I219)". The
    // unnamed type 71 renders as "Other".
    described.Description = "Intel I219";
    described.Type = 71; // no name in the dialog's table
    // ESC, CSI and OSC as a VTE terminal reads them, and a byte that is not UTF-8.
    SAdapterRecord hostile = StaticAdapter(8, "ev\x1b[2Jil\xc2\x9b"
                                              "2J\xc2\x9d"
                                              "0;x\x07\xff");

    // Each entry runs on its own as the only adapter, so titles or rows of one case cannot leak
    // into another. The DHCP cases' lease was obtained at 1797287400 (23:30:00 CET) and expires
    // 86400 s later at 1797373800, 73800 s after Now, hence "(in 20 h 30 min)". The last title
    // shows the terminal form of the name: controls and C1 code points as lowercase \x escapes,
    // the byte that is not UTF-8 as uppercase \xFF.
    const std::vector<SShape> shapes = {
        {"a lease from dhcpcd",
         DhcpAdapter(3, "eth1", DHCP_CLIENT_DHCPCD),
         "3: eth1",
         {"  Physical Address             00-1A-2B-3C-4D-03",
          "  IP Address                   192.168.1.5",
          "  Subnet Mask                  255.255.255.0",
          "  Default Gateway              192.168.1.1", "  Type                         Ethernet",
          "  DHCP Client                  dhcpcd", "  DHCP Server                  192.168.1.1",
          "  Primary WINS Server          192.168.1.5",
          "  Secondary WINS Server        192.168.1.6",
          "  Lease Obtained               2026-12-14 23:30:00 CET",
          "  Lease Expires                2026-12-15 23:30:00 CET (in 20 h 30 min)"}},
        {"a static address: no DHCP rows",
         StaticAdapter(4, "eth2"),
         "4: eth2",
         {"  Physical Address             00-1A-2B-3C-4D-04",
          "  IP Address                   192.168.1.6",
          "  Subnet Mask                  255.255.255.0",
          "  Default Gateway              192.168.1.1", "  Type                         Ethernet",
          "  DHCP Client                  none"}},
        {"no link address, no IPv4 address, no gateway",
         noAddress,
         "5: ppp0",
         {"  Physical Address", "  IP Address", "  Subnet Mask", "  Default Gateway",
          "  Type                         PPP", "  DHCP Client                  none"}},
        {"released: no address, server or lease, still its client's",
         released,
         "6: wlan0",
         {"  Physical Address             00-1A-2B-3C-4D-06", "  IP Address", "  Subnet Mask",
          "  Default Gateway", "  Type                         Ethernet",
          "  DHCP Client                  NetworkManager", "  DHCP Server", "  Primary WINS Server",
          "  Secondary WINS Server", "  Lease Obtained", "  Lease Expires"}},
        {"released, its client keeping the lease that ended",
         keeps,
         "10: wlan1",
         {"  Physical Address             00-1A-2B-3C-4D-06", "  IP Address", "  Subnet Mask",
          "  Default Gateway", "  Type                         Ethernet",
          "  DHCP Client                  NetworkManager", "  DHCP Server", "  Primary WINS Server",
          "  Secondary WINS Server", "  Lease Obtained", "  Lease Expires"}},
        {"an infinite lease",
         infinite,
         "9: eth3",
         {"  Physical Address             00-1A-2B-3C-4D-09",
          "  IP Address                   192.168.1.11",
          "  Subnet Mask                  255.255.255.0",
          "  Default Gateway              192.168.1.1", "  Type                         Ethernet",
          "  DHCP Client                  dhclient", "  DHCP Server                  192.168.1.1",
          "  Primary WINS Server          192.168.1.5",
          "  Secondary WINS Server        192.168.1.6",
          "  Lease Obtained               2026-12-14 23:30:00 CET",
          "  Lease Expires                never (an infinite lease)"}},
        {"a description of its own and a type without a name",
         described,
         "7: enp3s0 (Intel I219)",
         {"  Physical Address             00-1A-2B-3C-4D-07",
          "  IP Address                   192.168.1.9",
          "  Subnet Mask                  255.255.255.0",
          "  Default Gateway              192.168.1.1", "  Type                         Other",
          "  DHCP Client                  systemd-networkd",
          "  DHCP Server                  192.168.1.1",
          "  Primary WINS Server          192.168.1.5",
          "  Secondary WINS Server        192.168.1.6",
          "  Lease Obtained               2026-12-14 23:30:00 CET",
          "  Lease Expires                2026-12-15 23:30:00 CET (in 20 h 30 min)"}},
        {"a name that would steer the terminal",
         hostile,
         "8: ev\\x1b[2Jil\\x9b2J\\x9d0;x\\x07\\xFF",
         {"  Physical Address             00-1A-2B-3C-4D-08",
          "  IP Address                   192.168.1.10",
          "  Subnet Mask                  255.255.255.0",
          "  Default Gateway              192.168.1.1", "  Type                         Ethernet",
          "  DHCP Client                  none"}},
    };
    for (const SShape& shape : shapes)
    {
        SCOPED_TRACE(shape.Case);
        SetAdapters({shape.Adapter});
        const SCtlRun run = RunWith({"show"}, m_io);
        ASSERT_EQ(run.Status, CTL_SUCCESS) << run.Err;
        // The title must stand as a whole line between two newlines, not just appear inside
        // another line. This also means a block title is never the first line of this output.
        EXPECT_NE(run.Out.find("\n" + std::string(shape.Title) + "\n"), std::string::npos)
            << run.Out;
        // The dialog's rows; the kernel's (state, addresses) follow them.
        std::vector<std::string> lines = Block(run.Out, shape.Title);
        // Block also returns the kernel rows that follow the dialog's. The test therefore requires
        // at least the expected count, then cuts the list to that count before comparing.
        ASSERT_GE(lines.size(), shape.Lines.size()) << run.Out;
        lines.resize(shape.Lines.size());
        EXPECT_EQ(lines, shape.Lines) << run.Out;
        std::istringstream text(run.Out);
        // Runs over every output line, host block included. TerminalSafe must leave each line
        // unchanged, meaning every control or invalid byte was already turned into a printable
        // escape. Each line must fit in 80 bytes and must not end in a space, which rules out
        // padding after a label with no value.
        for (std::string line; std::getline(text, line);)
        {
            EXPECT_EQ(TerminalSafe(line), line) << "a control or a stray byte reached the text";
            EXPECT_LE(line.size(), 80u) << line;
            EXPECT_TRUE(line.empty() || line.back() != ' ') << "'" << line << "'";
        }
    }
}

TEST_F(CtlOutput, AdaptersInTheDialogsOrderAndNamedLinksAlone)
{
    // The dialog's list sorts by description, without regard to case.
    SetAdapters({StaticAdapter(2, "wlan0"), StaticAdapter(3, "Eth1"), StaticAdapter(4, "eth0"),
                 StaticAdapter(5, "br0")});
    // Expected order is br0, eth0, Eth1, wlan0. "eth0" comes before "Eth1" only because case is
    // ignored; a byte-wise sort would put "Eth1" first, and index order (2 to 5) would put wlan0
    // first.
    SCtlRun run = RunWith({});
    ASSERT_EQ(run.Status, CTL_SUCCESS);
    const auto br = run.Out.find("\n5: br0\n"), eth0 = run.Out.find("\n4: eth0\n"),
               eth1 = run.Out.find("\n3: Eth1\n"), wlan = run.Out.find("\n2: wlan0\n");
    ASSERT_NE(wlan, std::string::npos);
    EXPECT_LT(br, eth0);
    EXPECT_LT(eth0, eth1);
    EXPECT_LT(eth1, wlan);

    // Named links: those alone, still in the dialog's order, no host block.
    run = RunWith({"wlan0", "br0", "wlan0"});
    ASSERT_EQ(run.Status, CTL_SUCCESS) << run.Err;
    EXPECT_EQ(run.Out.find("Host Information"), std::string::npos);
    // With link names the output opens with the first named block itself, with no host block and
    // no leading blank line. The next block follows a blank line, and unnamed links are absent.
    // Naming wlan0 twice still ends in success.
    EXPECT_EQ(run.Out.rfind("5: br0\n", 0), 0u) << run.Out;
    EXPECT_NE(run.Out.find("\n\n2: wlan0\n"), std::string::npos);
    EXPECT_EQ(run.Out.find(": eth0"), std::string::npos);
    EXPECT_EQ(run.Out.find(": Eth1"), std::string::npos);
}

// With Colour set, the host title and the adapter titles are wrapped in the bold (ESC[1m) and
// reset (ESC[0m) SGR sequences. Default streams produce no ESC byte at all, and JSON output holds
// no ESC even with Colour set.
TEST_F(CtlOutput, ColourOnlyWhenAskedFor)
{
    SetAdapters({StaticAdapter(2, "eth0")});
    SCtlStreams io;
    io.Colour = true;
    const SCtlRun coloured = RunWith({}, io);
    EXPECT_NE(coloured.Out.find("\033[1mHost Information\033[0m\n"), std::string::npos);
    EXPECT_NE(coloured.Out.find("\033[1m2: eth0\033[0m\n"), std::string::npos);
    const SCtlRun plain = RunWith({});
    EXPECT_EQ(plain.Out.find('\033'), std::string::npos);
    EXPECT_EQ(RunWith({"--json"}, io).Out.find('\033'), std::string::npos);
}

// Collects an object's keys in iteration order. For ordered_json that is the order they were
// written, so comparing with a list checks order as well as presence.
std::vector<std::string> Keys(const CJson& object)
{
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items())
        keys.push_back(key);
    return keys;
}

// Five adapters, covering a DHCP lease, a static address, a released adapter, no link address and
// an infinite lease, plus a node type without a name, all rendered as one short document.
TEST_F(CtlOutput, JsonVersionOneHasEveryFieldInItsOrderWithItsType)
{
    // As the layer gives a released adapter whose client keeps the lease that ended.
    SAdapterRecord released = DhcpAdapter(6, "wlan0", DHCP_CLIENT_DHCLIENT);
    released.IpAddresses = {{"0.0.0.0", "0.0.0.0"}};
    released.Gateways = {"0.0.0.0"};
    released.DhcpServer.clear();
    // Expiry equal to the obtained time is a lease that ended as it began. Both of its times come
    // out as null. Its WINS servers are not cleared, which is why they are missing from the null
    // checks below.
    released.LeaseExpires = released.LeaseObtained;
    SAdapterRecord noAddress = StaticAdapter(5, "ppp0");
    noAddress.AddressLength = 0;
    noAddress.Type = MIB_IF_TYPE_PPP;
    SAdapterRecord infinite = DhcpAdapter(9, "eth3", DHCP_CLIENT_NETWORKD);
    infinite.LeaseExpires = static_cast<TIME32>(LEASE_TIME_INFINITE);
    // Node type 3 yields three host fields: "unknown" as the name, 3 as the raw value and "Unknown
    // (3)" as the text.
    m_fake.Host.NodeType = 3; // no name in the dialog's table
    SetAdapters({DhcpAdapter(3, "eth1", DHCP_CLIENT_DHCPCD), StaticAdapter(4, "eth2"), released,
                 noAddress, infinite});
    const SCtlRun run = RunWith({"--json=short"}, m_io);
    ASSERT_EQ(run.Status, CTL_SUCCESS) << run.Err;
    // "--json=short" puts the whole document on one line ending in exactly one newline.
    EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 1);
    const CJson document = Document(run.Out);
    // The top level holds exactly version, host and adapters, in that order, with version as the
    // integer 1.
    EXPECT_EQ(Keys(document), (std::vector<std::string>{"version", "host", "adapters"}));
    EXPECT_EQ(document["version"], 1);

    const CJson& host = document["host"];
    EXPECT_EQ(Keys(host),
              (std::vector<std::string>{"host_name", "domain", "dns_servers", "node_type",
                                        "node_type_value", "node_type_text", "scope_id",
                                        "ip_routing", "wins_proxy", "dns_resolution"}));
    EXPECT_EQ(host["host_name"], "desk");
    EXPECT_EQ(host["domain"], "example.org");
    EXPECT_EQ(host["dns_servers"], CJson({"10.0.0.53", "10.0.1.53"}));
    EXPECT_EQ(host["node_type"], "unknown");
    EXPECT_EQ(host["node_type_value"], 3);
    EXPECT_EQ(host["node_type_text"], "Unknown (3)");
    // The fixture sets no scope, and an empty scope becomes null rather than "".
    EXPECT_TRUE(host["scope_id"].is_null());
    EXPECT_EQ(host["ip_routing"], false);
    EXPECT_EQ(host["dns_resolution"], true);

    // In the dialog's order, by description.
    const CJson& adapters = document["adapters"];
    ASSERT_EQ(adapters.size(), 5u);
    // The input order was eth1, eth2, wlan0, ppp0, eth3. Sorted by description it becomes eth1,
    // eth2, eth3, ppp0, wlan0, the same order the text uses.
    std::vector<std::string> names;
    for (const CJson& adapter : adapters)
        names.push_back(adapter["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"eth1", "eth2", "eth3", "ppp0", "wlan0"}));
    const std::vector<std::string> keys = {"name",
                                           "index",
                                           "description",
                                           "type",
                                           "type_text",
                                           "physical_address",
                                           "dhcp_enabled",
                                           "dhcp_client",
                                           "operstate",
                                           "mtu",
                                           "ip_address",
                                           "subnet_mask",
                                           "default_gateway",
                                           "dhcp_server",
                                           "primary_wins_server",
                                           "secondary_wins_server",
                                           "lease_obtained",
                                           "lease_obtained_epoch",
                                           "lease_expires",
                                           "lease_expires_epoch",
                                           "lease_infinite",
                                           "addresses"};
    // Each adapter carries the same keys in the same order, with null for a missing value rather
    // than an omitted key. No name here holds invalid bytes, so no name_bytes key joins the list.
    for (const CJson& adapter : adapters)
        EXPECT_EQ(Keys(adapter), keys);

    const CJson& dhcp = adapters[0];
    EXPECT_EQ(dhcp["index"], 3);
    EXPECT_EQ(dhcp["type"], "ethernet");
    EXPECT_EQ(dhcp["type_text"], "Ethernet");
    EXPECT_EQ(dhcp["physical_address"], "00-1A-2B-3C-4D-03");
    EXPECT_EQ(dhcp["dhcp_enabled"], true);
    EXPECT_EQ(dhcp["dhcp_client"], "dhcpcd");
    EXPECT_EQ(dhcp["ip_address"], "192.168.1.5");
    EXPECT_EQ(dhcp["subnet_mask"], "255.255.255.0");
    EXPECT_EQ(dhcp["default_gateway"], "192.168.1.1");
    EXPECT_EQ(dhcp["dhcp_server"], "192.168.1.1");
    // The ISO form carries the zone offset: 1797287400 is 22:30 UTC, shown as 23:30 at +01:00. The
    // expiry epoch, 1797373800, is exactly 86400 s later.
    EXPECT_EQ(dhcp["lease_obtained"], "2026-12-14T23:30:00+01:00");
    EXPECT_EQ(dhcp["lease_obtained_epoch"], 1797287400);
    EXPECT_EQ(dhcp["lease_expires"], "2026-12-15T23:30:00+01:00");
    EXPECT_EQ(dhcp["lease_expires_epoch"], 1797373800);
    EXPECT_EQ(dhcp["lease_infinite"], false);

    // null wherever there is no value.
    const CJson& fixed = adapters[1];
    EXPECT_EQ(fixed["dhcp_enabled"], false);
    for (const char* key :
         {"dhcp_client", "dhcp_server", "primary_wins_server", "secondary_wins_server",
          "lease_obtained", "lease_obtained_epoch", "lease_expires", "lease_expires_epoch"})
        EXPECT_TRUE(fixed[key].is_null()) << key;
    // For the infinite lease, the expiry and its epoch are null and lease_infinite is true, so the
    // sentinel never appears as a number or a time.
    const CJson& endless = adapters[2];
    EXPECT_TRUE(endless["lease_expires"].is_null());
    EXPECT_TRUE(endless["lease_expires_epoch"].is_null());
    EXPECT_EQ(endless["lease_infinite"], true);
    // AddressLength 0 gives a null physical address; the PPP type is named "ppp".
    EXPECT_EQ(adapters[3]["type"], "ppp");
    EXPECT_TRUE(adapters[3]["physical_address"].is_null());
    // The released adapter is still DHCP with its client named, but its zero address, mask and
    // gateway, and its zero-length lease, all become null.
    const CJson& wlan = adapters[4];
    EXPECT_EQ(wlan["dhcp_enabled"], true);
    EXPECT_EQ(wlan["dhcp_client"], "dhclient");
    for (const char* key :
         {"ip_address", "subnet_mask", "default_gateway", "dhcp_server", "lease_obtained",
          "lease_obtained_epoch", "lease_expires", "lease_expires_epoch"})
        EXPECT_TRUE(wlan[key].is_null()) << key;
    // No stand-in anywhere: the epoch's first day, an address of zeros.
    EXPECT_EQ(run.Out.find("1970"), std::string::npos);
    EXPECT_EQ(run.Out.find("0.0.0.0"), std::string::npos);
}

// Rows: --json alone follows the terminal, indented when OutOnTerminal is set and on one line when
// it is not. "=short" and "=pretty" override that, and -j acts as --json even with a command and a
// link name. A document counts as pretty when it has more than one newline.
TEST_F(CtlOutput, JsonIsIndentedOnATerminalAndOneLineOtherwise)
{
    SetAdapters({StaticAdapter(2, "eth0")});
    // A copy of m_io with only OutOnTerminal changed, so both cases share the fixed clock.
    SCtlStreams terminal = m_io;
    terminal.OutOnTerminal = true;
    const struct
    {
        std::vector<std::string> Arguments;
        bool Terminal;
        bool Pretty;
    } rows[] = {
        {{"--json"}, true, true},
        {{"--json"}, false, false},
        {{"--json=short"}, true, false},
        {{"--json=pretty"}, false, true},
        {{"-j", "show", "eth0"}, true, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(::testing::PrintToString(row.Arguments));
        const SCtlRun run = RunWith(row.Arguments, row.Terminal ? terminal : m_io);
        ASSERT_EQ(run.Status, CTL_SUCCESS);
        EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n') > 1, row.Pretty);
        EXPECT_EQ(Document(run.Out)["version"], 1);
    }
}

// The document is written an adapter at a time, in pieces of at most some tens of kilobytes:
// put together, the pieces must be the very bytes of the whole document written at once, for
// no adapter, one, and more than one piece holds.
TEST_F(CtlOutput, JsonWrittenInPiecesIsTheWholeDocument)
{
    // Counts 0, 1 and 3 give small documents. 400 adapters are enough that the document must span
    // more than one write.
    for (const std::size_t count : {0, 1, 3, 400})
    {
        SCOPED_TRACE(count);
        std::vector<SAdapterRecord> adapters;
        for (std::size_t i = 0; i < count; ++i)
            adapters.push_back(StaticAdapter(static_cast<DWORD>(i + 2), "eth" + std::to_string(i)));
        SetAdapters(adapters);
        // Indent -1 is nlohmann's compact dump and 2 its indented dump. The expected bytes are the
        // parsed document dumped again with that indent plus one newline, so the writer's spacing,
        // key order and escapes must match the library's byte for byte.
        for (const int indent : {-1, 2})
        {
            std::size_t writes = 0;
            std::string out;
            SCtlStreams io = m_io;
            // Appends each piece handed to the output and counts the calls. Returning true accepts
            // every piece.
            io.Out = [&](std::string_view piece)
            {
                ++writes;
                out += piece;
                return true;
            };
            // Calls RunCtl directly with these streams, so the pieces reach the lambda above
            // rather than a captured run.
            ASSERT_EQ(RunCtl({indent < 0 ? "--json=short" : "--json=pretty"}, io), CTL_SUCCESS);
            EXPECT_EQ(out, Document(out).dump(indent) + "\n");
            EXPECT_EQ(Document(out)["adapters"].size(), count);
            if (count == 400)
                EXPECT_GT(writes, 1u) << "a document of 400 adapters went out in one piece";
        }
    }
}

// Names, descriptions, the domain and the NetBIOS scope are whatever a link's maker or a
// DHCP server chose: the document stays valid UTF-8 JSON with every control escaped, and
// gives back bytes that were not UTF-8.
TEST_F(CtlOutput, JsonKeepsOutsideBytesRecoverableAndEscapesEveryControl)
{
    // The scope a rogue server sends in the network test: ESC, CSI, OSC, BEL and 0xFF.
    const std::string scope = "A\x1b[31m\xc2\x9b"
                              "2J\xc2\x9d"
                              "0;x\x07\xff"
                              "B";
    // The scope goes in raw, with controls and one 0xFF byte. The JSON must keep the text readable
    // and the bytes recoverable.
    m_fake.Host.ScopeId = scope;
    m_fake.Host.DomainName = "b\xfcro.example"; // Latin-1, not UTF-8
    SAdapterRecord hostile = StaticAdapter(2, "x");
    // A name mixing DEL, a two-byte C1 sequence and a byte that is not UTF-8. The description is
    // set to the same name, so both fields go through the same path.
    hostile.AdapterName = "ev\x7f\xc2\x85il\xfe";
    hostile.Description = hostile.AdapterName;
    SAdapterRecord letters = StaticAdapter(3, "x");
    letters.AdapterName = "wlän-büro";
    letters.Description = letters.AdapterName;
    SetAdapters({hostile, letters});

    const SCtlRun run = RunWith({"--json=pretty"}, m_io);
    ASSERT_EQ(run.Status, CTL_SUCCESS) << run.Err;
    for (const unsigned char c : run.Out)
        EXPECT_FALSE((c < 0x20 && c != '\n') || c == 0x7F) << int(c);
    EXPECT_EQ(run.Out.find("\xc2\x9b"), std::string::npos);
    EXPECT_EQ(run.Out.find("\xc2\x85"), std::string::npos);
    EXPECT_TRUE(IsValidUtf8(run.Out));
    const CJson document = Document(run.Out);

    // The parsed scope keeps every valid character, controls included. Only the 0xFF byte becomes
    // the four characters \xFF, and the original bytes come back exactly from scope_id_bytes, an
    // array of byte values.
    EXPECT_EQ(document["host"]["scope_id"], "A\x1b[31m\xc2\x9b"
                                            "2J\xc2\x9d"
                                            "0;x\x07\\xFFB");
    const auto bytes = document["host"]["scope_id_bytes"].get<std::vector<std::uint8_t>>();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), scope);
    EXPECT_EQ(document["host"]["domain"], "b\\xFCro.example");
    // host_name is valid UTF-8, so no host_name_bytes key is written. Likewise below, the valid
    // name has no name_bytes while the name holding 0xFE has one.
    EXPECT_FALSE(document["host"].contains("host_name_bytes"));

    const CJson& adapters = document["adapters"];
    ASSERT_EQ(adapters.size(), 2u);
    // "ev…" sorts before "wlän-büro", so the escaped name comes first.
    EXPECT_EQ(adapters[0]["name"], "ev\x7f\xc2\x85il\\xFE");
    const auto name = adapters[0]["name_bytes"].get<std::vector<std::uint8_t>>();
    EXPECT_EQ(std::string(name.begin(), name.end()), hostile.AdapterName);
    EXPECT_EQ(adapters[1]["name"], "wlän-büro");
    EXPECT_FALSE(adapters[1].contains("name_bytes"));
}

// Beside the dialog's fields, what an administrator looks for first: the link's state and
// every address with what the kernel says of it.
TEST_F(CtlOutput, LinkStateAndEveryAddressInTextAndJson)
{
    SAdapterRecord dual = DhcpAdapter(3, "eth1", DHCP_CLIENT_NETWORKMANAGER);
    SLinkAddressRecord second = CFakeIpHelper::LinkAddress4("192.168.1.50", 24);
    // The text for this address reads "permanent, secondary". The flags LinkAddress4 sets already
    // render as permanent, and OR-ing keeps them and adds the secondary flag.
    second.Flags |= IFA_F_SECONDARY;
    SLinkAddressRecord leased = CFakeIpHelper::LinkAddress4("192.168.1.5", 24);
    // Flags 0 drops "permanent", so lifetimes are printed. 86399 s is 23 h 59 min 59 s and shows
    // as "23 h 59 min"; 10920 s shows as "3 h 2 min". The seconds drop once hours are present, and
    // the JSON flags list is [].
    leased.Flags = 0;
    leased.ValidLifetime = 86399;
    leased.PreferredLifetime = 3600 * 3 + 120;
    SLinkAddressRecord global = CFakeIpHelper::LinkAddress6("fd00::2", 64);
    SLinkAddressRecord temporary = CFakeIpHelper::LinkAddress6("fd00::1234:5678", 64);
    // Preferred 0 shows as "0 s", and valid 7200 shows as "2 h 0 min", keeping the zero minutes.
    temporary.Flags = IFA_F_TEMPORARY | IFA_F_DEPRECATED;
    temporary.ValidLifetime = 7200;
    temporary.PreferredLifetime = 0;
    SLinkAddressRecord local = CFakeIpHelper::LinkAddress6("fe80::1a:2bff:fe3c:4d03", 64);
    // The link scope is written as "link" in the text and as "scope" in the JSON.
    local.Scope = RT_SCOPE_LINK;
    local.Flags = IFA_F_PERMANENT | IFA_F_TENTATIVE;
    dual.LinkInfo.Mtu = 9000;
    // The text lists the addresses in this order.
    dual.LinkInfo.Addresses = {leased, second, global, temporary, local};
    SAdapterRecord off = StaticAdapter(4, "eth2");
    // A link that is down with no addresses shows "down, MTU 1500" and an Addresses row holding
    // only its label.
    off.LinkInfo = {IfOperStatusDown, FALSE, FALSE, 1500, {}};
    SAdapterRecord unplugged = StaticAdapter(5, "eth3");
    // Lower layer down without carrier reads "no carrier" in the text and "no_carrier" in the
    // JSON.
    unplugged.LinkInfo.OperStatus = IfOperStatusLowerLayerDown;
    unplugged.LinkInfo.Carrier = FALSE;
    SAdapterRecord asleep = StaticAdapter(6, "wlan0");
    asleep.LinkInfo.OperStatus = IfOperStatusDormant;
    SetAdapters({dual, off, unplugged, asleep});

    const SCtlRun text = RunWith({}, m_io);
    ASSERT_EQ(text.Status, CTL_SUCCESS) << text.Err;
    const std::vector<std::string> eth1 = Block(text.Out, "3: eth1");
    // Link State and Addresses are the last six rows of eth1's block, after the dialog's rows.
    ASSERT_GE(eth1.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(eth1.end() - 6, eth1.end()),
              (std::vector<std::string>{
                  "  Link State                   up, MTU 9000",
                  "  Addresses                    192.168.1.5/24 global, valid 23 h 59 min, "
                  "preferred 3 h 2 min",
                  "                               192.168.1.50/24 global, permanent, secondary",
                  "                               fd00::2/64 global, permanent",
                  "                               fd00::1234:5678/64 global, temporary, "
                  "deprecated, valid 2 h 0 min, preferred 0 s",
                  "                               fe80::1a:2bff:fe3c:4d03/64 link, permanent, "
                  "tentative"}))
        << text.Out;
    EXPECT_EQ(Block(text.Out, "4: eth2"),
              (std::vector<std::string>{
                  "  Physical Address             00-1A-2B-3C-4D-04",
                  "  IP Address                   192.168.1.6",
                  "  Subnet Mask                  255.255.255.0",
                  "  Default Gateway              192.168.1.1",
                  "  Type                         Ethernet", "  DHCP Client                  none",
                  "  Link State                   down, MTU 1500", "  Addresses"}));
    EXPECT_NE(text.Out.find("  Link State                   no carrier, MTU 1500\n"),
              std::string::npos);
    EXPECT_NE(text.Out.find("  Link State                   dormant, MTU 1500\n"),
              std::string::npos);

    // In JSON, operstate is a string and mtu an integer. Each address is an object with its
    // family, an integer prefix, its flags as an array of names and its lifetimes in seconds. The
    // permanent fd00::2 has a null valid_lifetime, and a link without addresses gets [] rather
    // than null.
    const CJson document = Document(RunWith({"--json"}, m_io).Out);
    const CJson& adapters = document["adapters"];
    EXPECT_EQ(adapters[0]["operstate"], "up");
    EXPECT_EQ(adapters[0]["mtu"], 9000);
    EXPECT_EQ(adapters[0]["addresses"][0],
              CJson::parse(R"({"family":"ipv4","address":"192.168.1.5","prefix":24,
                              "scope":"global","flags":[],"valid_lifetime":86399,
                              "preferred_lifetime":10920})"));
    EXPECT_EQ(adapters[0]["addresses"][3],
              CJson::parse(R"({"family":"ipv6","address":"fd00::1234:5678","prefix":64,
                              "scope":"global","flags":["temporary","deprecated"],
                              "valid_lifetime":7200,"preferred_lifetime":0})"));
    EXPECT_EQ(adapters[0]["addresses"][4]["flags"], CJson({"permanent", "tentative"}));
    EXPECT_TRUE(adapters[0]["addresses"][2]["valid_lifetime"].is_null());
    EXPECT_EQ(adapters[1]["operstate"], "down");
    EXPECT_EQ(adapters[1]["addresses"], CJson::array());
    EXPECT_EQ(adapters[2]["operstate"], "no_carrier");
    EXPECT_EQ(adapters[3]["operstate"], "dormant");
}

// Every shape's document, show's and a change's with its results, is what the schema that
// scripts are given describes, read by a validator that is not ours.
TEST_F(CtlOutput, DocumentsOfEveryShapeMatchTheSchema)
{
    SAdapterRecord released = DhcpAdapter(6, "wlan0", DHCP_CLIENT_NETWORKMANAGER);
    released.IpAddresses = {{"0.0.0.0", "0.0.0.0"}};
    released.Gateways = {"0.0.0.0"};
    released.LeaseObtained = 0;
    released.LeaseExpires = 0;
    SAdapterRecord infinite = DhcpAdapter(9, "eth3", DHCP_CLIENT_DHCLIENT);
    infinite.LeaseExpires = static_cast<TIME32>(LEASE_TIME_INFINITE);
    SAdapterRecord hostile = StaticAdapter(8, "x");
    hostile.AdapterName = "ev\x1b\xc2\x9b\xff";
    hostile.Description = hostile.AdapterName;
    hostile.AddressLength = 0;
    // A scope with a control and a byte that is not UTF-8, so the schema must also admit
    // scope_id_bytes.
    m_fake.Host.ScopeId = "A\x1b\xc2\x9d\xff";
    m_fake.Host.NodeType = 3;
    SetAdapters({DhcpAdapter(3, "eth1", DHCP_CLIENT_DHCPCD), StaticAdapter(4, "eth2"), released,
                 infinite, hostile});
    // Makes IpRenewAddress fail with ERROR_ACCESS_DENIED as FailCall's arguments select, so the
    // renew --all document carries a failure among its results.
    m_fake.FailCall(EIpHelperCall::IpRenewAddress, 2, ERROR_ACCESS_DENIED);

    const std::string folder = ::testing::TempDir() + "ctl_schema";
    std::filesystem::create_directories(folder);
    std::string files;
    int n = 0;
    // Files 1 to 4, in order: show everything, show one link pretty, renew every link, release
    // one. The run status is not asserted here; only the schema check decides.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--json"},
                                                      {"--json=pretty", "eth1"},
                                                      {"--json", "renew", "--all"},
                                                      {"--json", "release", "eth2"}})
    {
        const SCtlRun run = RunWith(arguments, m_io);
        const std::string file = folder + "/" + std::to_string(++n) + ".json";
        std::ofstream(file) << run.Out;
        files += " '" + file + "'";
    }
    // The host cannot be read after the change: null, not missing.
    m_fake.FailCall(EIpHelperCall::GetNetworkParams, 0, ERROR_NOT_ENOUGH_MEMORY);
    // Renewing still runs, but reading the host fails, so "host" stays in the document as null.
    const SCtlRun noHost = RunWith({"--json", "renew", "eth1"}, m_io);
    EXPECT_TRUE(Document(noHost.Out)["host"].is_null());
    std::ofstream(folder + "/no-host.json") << noHost.Out;
    files += " '" + folder + "/no-host.json'";

    // Runs python3 on the CHECK_SCHEMA script with the schema path and then each file, each path
    // in single quotes. A return of 0 from std::system is required, meaning the checker exited
    // with 0 for the whole set.
    const std::string command =
        std::string("/usr/bin/python3 '") + CHECK_SCHEMA + "' '" + QUORVELCTL_SCHEMA + "'" + files;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// No SetAdapters call, so the fake has no adapters. "adapters" and "dns_servers" are empty arrays,
// and the cleared domain is null. The text shows "desk" without a trailing dot, and DNS Servers as
// its label alone.
TEST_F(CtlOutput, NoAdapterAndNoDnsServerAreEmptyLists)
{
    m_fake.Host.DnsServers.clear();
    m_fake.Host.DomainName.clear();
    const SCtlRun run = RunWith({"--json"}, m_io);
    ASSERT_EQ(run.Status, CTL_SUCCESS) << run.Err;
    const CJson document = Document(run.Out);
    EXPECT_EQ(document["adapters"], CJson::array());
    EXPECT_EQ(document["host"]["dns_servers"], CJson::array());
    EXPECT_TRUE(document["host"]["domain"].is_null());
    const SCtlRun text = RunWith({}, m_io);
    EXPECT_NE(text.Out.find("  Host Name                    desk\n  DNS Servers\n"),
              std::string::npos)
        << text.Out;
}

// Not a fixture test: each row's CTimeZone sets the zone used by LocalTimeText and IsoTime while
// it is in scope.
TEST(CtlTimes, LocalTimeWithItsZoneAndOffsetFromUtc)
{
    const struct
    {
        const char* Zone;
        const char* Local;
        const char* Iso;
    } rows[] = {
        {"UTC0", "2026-12-14 22:30:00 UTC", "2026-12-14T22:30:00+00:00"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", "2026-12-14 23:30:00 CET", "2026-12-14T23:30:00+01:00"},
        {"<-0330>3:30", "2026-12-14 19:00:00 -0330", "2026-12-14T19:00:00-03:30"},
        {"<+0545>-5:45", "2026-12-15 04:15:00 +0545", "2026-12-15T04:15:00+05:45"},
    };
    for (const auto& row : rows)
    {
        // 1797287400 is 22:30 UTC. POSIX offsets count west as positive: "<-0330>3:30" is three
        // and a half hours behind UTC, giving 19:00, and "<+0545>-5:45" is 5 h 45 min ahead,
        // giving 04:15 the next day. The text form ends in the zone's abbreviation, the ISO form
        // in the signed offset.
        const CTimeZone zone(row.Zone);
        EXPECT_EQ(LocalTimeText(1797287400), row.Local) << row.Zone;
        EXPECT_EQ(IsoTime(1797287400), row.Iso) << row.Zone;
    }
    const struct
    {
        std::int64_t At;
        const char* Says;
    } left[] = {
        {1000 + 40, "in 40 s"},
        {1000 + 5 * 60 + 59, "in 5 min"},
        {1000 + 20 * 3600 + 30 * 60, "in 20 h 30 min"},
        {1000 + 3 * 86400 + 7200, "in 3 d 2 h"},
        {1000 - 600, "10 min ago"},
    };
    // TimeLeft(at, now): 40 s stays in seconds; 359 s reads "in 5 min", dropping the 59 s. 73800 s
    // reads "in 20 h 30 min", and 266400 s reads "in 3 d 2 h", keeping the largest two units. A
    // time 600 s before now reads "10 min ago".
    for (const auto& row : left)
        EXPECT_EQ(TimeLeft(row.At, 1000), row.Says);
}

TEST(CtlOutsideText, TerminalAndJsonFormsOfEveryKindOfByte)
{
    const struct
    {
        std::string In;
        const char* Terminal;
        const char* Json;
    } rows[] = {
        {"eth0", "eth0", "eth0"},
        {"wlän", "wlän", "wlän"},
        {"a\tb\x1b", "a\\x09b\\x1b", "a\tb\x1b"},
        {"\x7f", "\\x7f", "\x7f"},
        {"\xc2\x9b\xc2\x9d\xc2\x80\xc2\xa0", "\\x9b\\x9d\\x80\xc2\xa0",
         "\xc2\x9b\xc2\x9d\xc2\x80\xc2\xa0"},
        {"\xff\xfe", "\\xFF\\xFE", "\\xFF\\xFE"},
        {"\xc0\xaf", "\\xC0\\xAF", "\\xC0\\xAF"},               // an overlong '/'
        {"\xed\xa0\x80", "\\xED\\xA0\\x80", "\\xED\\xA0\\x80"}, // a surrogate
        {"\xe2\x82", "\\xE2\\x82", "\\xE2\\x82"},               // cut short
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
    };
    for (const auto& row : rows)
    {
        // The terminal form escapes C0 controls (tab included), DEL and C1 code points as
        // lowercase hex of the code point. It keeps other valid characters, such as \xc2\xa0 and
        // the four-byte character. Each byte of an invalid sequence (stray, overlong, surrogate,
        // cut short) becomes uppercase hex.
        EXPECT_EQ(TerminalSafe(row.In), row.Terminal);
        // The JSON form changes only the bytes of invalid sequences, leaving controls and C1 code
        // points for the serializer to escape.
        EXPECT_EQ(Utf8Safe(row.In), row.Json);
        // Input is valid UTF-8 exactly when Utf8Safe returns it unchanged.
        EXPECT_EQ(IsValidUtf8(row.In), row.In == row.Json);
    }
}

} // namespace
