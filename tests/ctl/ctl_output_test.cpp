// What quorvelctl shows: the dialog's labels and value texts, aligned, and the same facts as
// one JSON document with fixed names and types.
#include "ctl_support.h"
#include "views.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sstream>

namespace
{

class CtlOutput : public ::testing::Test
{
protected:
    CtlOutput()
    {
        m_fake.Host.HostName = "desk";
        m_fake.Host.DomainName = "example.org";
        m_fake.Host.DnsServers = {"10.0.0.53", "10.0.1.53"};
        m_fake.Host.NodeType = HYBRID_NODETYPE;
        m_fake.Host.EnableDns = 1;
    }

    void SetAdapters(std::vector<SAdapterRecord> adapters)
    {
        m_fake.Adapters = std::move(adapters);
        m_fake.Interfaces = CFakeIpHelper::InterfacesOf(m_fake.Adapters);
    }

    CFakeIpHelper m_fake;
    CIpHelperBackendGuard m_guard{m_fake};
    CTimeZone m_zone{"CET-1"};
};

// The lines of the block whose title starts with `title`.
std::vector<std::string> Block(const std::string& text, const std::string& title)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    bool inside = false;
    for (std::string line; std::getline(in, line);)
    {
        if (line.empty())
            inside = false;
        else if (line.rfind(title, 0) == 0)
            inside = true;
        else if (inside)
            lines.push_back(line);
    }
    return lines;
}

QJsonObject Document(const std::string& text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.object();
}

TEST_F(CtlOutput, HostBlockHasTheDialogsLabelsAndValues)
{
    SetAdapters({StaticAdapter(2, "eth0")});
    const SCtlRun run = RunWith({});
    ASSERT_EQ(run.Status, CTL_SUCCESS) << run.Err;
    EXPECT_EQ(Block(run.Out, "Host Information"),
              (std::vector<std::string>{"  Host Name                    desk.example.org",
                                        "  DNS Servers                  10.0.0.53",
                                        "                               10.0.1.53",
                                        "  Node Type                    Hybrid",
                                        "  NetBIOS Scope Id", "  IP Routing Enabled           no",
                                        "  WINS Proxy Enabled           no",
                                        "  NetBIOS Resolution Uses DNS  yes"}));
    EXPECT_EQ(run.Err, "");
}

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
    noAddress.AddressLength = 0;
    SAdapterRecord released = DhcpAdapter(6, "wlan0", DHCP_CLIENT_NETWORKMANAGER);
    released.IpAddresses = {{"0.0.0.0", "0.0.0.0"}};
    released.DhcpServer.clear();
    released.PrimaryWinsServer.clear();
    released.SecondaryWinsServer.clear();
    released.LeaseObtained = -1; // the dialog shows no time before 1970
    released.LeaseExpires = static_cast<TIME32>(LEASE_TIME_INFINITE);
    SAdapterRecord described = DhcpAdapter(7, "enp3s0", DHCP_CLIENT_NETWORKD);
    described.Description = "Intel I219";
    described.Type = 71; // no name in the dialog's table
    SAdapterRecord hostile = StaticAdapter(8, "ev\x1b[2Jil");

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
          "  Lease Obtained               2026-12-14 23:30:00",
          "  Lease Expires                2026-12-15 23:30:00"}},
        {"a static address: no DHCP rows",
         StaticAdapter(4, "eth2"),
         "4: eth2",
         {"  Physical Address             00-1A-2B-3C-4D-04",
          "  IP Address                   192.168.1.6",
          "  Subnet Mask                  255.255.255.0",
          "  Default Gateway              192.168.1.1", "  Type                         Ethernet",
          "  DHCP Client                  none"}},
        {"no link address",
         noAddress,
         "5: ppp0",
         {"  Physical Address", "  IP Address                   192.168.1.7",
          "  Subnet Mask                  255.255.255.0",
          "  Default Gateway              192.168.1.1", "  Type                         PPP",
          "  DHCP Client                  none"}},
        {"released: empty fields, no start, an infinite expiry",
         released,
         "6: wlan0",
         {"  Physical Address             00-1A-2B-3C-4D-06",
          "  IP Address                   0.0.0.0", "  Subnet Mask                  0.0.0.0",
          "  Default Gateway              192.168.1.1", "  Type                         Ethernet",
          "  DHCP Client                  NetworkManager", "  DHCP Server", "  Primary WINS Server",
          "  Secondary WINS Server", "  Lease Obtained",
          "  Lease Expires                2106-02-07 07:28:15"}},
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
          "  Lease Obtained               2026-12-14 23:30:00",
          "  Lease Expires                2026-12-15 23:30:00"}},
        {"a name that would steer the terminal",
         hostile,
         "8: ev?[2Jil",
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
        const SCtlRun run = RunWith({"show"});
        ASSERT_EQ(run.Status, CTL_SUCCESS) << run.Err;
        EXPECT_NE(run.Out.find("\n" + std::string(shape.Title) + "\n"), std::string::npos)
            << run.Out;
        EXPECT_EQ(Block(run.Out, shape.Title), shape.Lines) << run.Out;
        EXPECT_EQ(run.Out.find('\x1b'), std::string::npos);
        std::istringstream lines(run.Out);
        for (std::string line; std::getline(lines, line);)
        {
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
    EXPECT_EQ(run.Out.rfind("5: br0\n", 0), 0u) << run.Out;
    EXPECT_NE(run.Out.find("\n\n2: wlan0\n"), std::string::npos);
    EXPECT_EQ(run.Out.find(": eth0"), std::string::npos);
    EXPECT_EQ(run.Out.find(": Eth1"), std::string::npos);
}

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

TEST_F(CtlOutput, JsonHasEveryFieldWithItsType)
{
    SAdapterRecord released = DhcpAdapter(6, "wlan0", DHCP_CLIENT_DHCLIENT);
    released.DhcpServer.clear();
    released.LeaseObtained = -1;
    SAdapterRecord noAddress = StaticAdapter(5, "ppp0");
    noAddress.AddressLength = 0;
    SetAdapters({DhcpAdapter(3, "eth1", DHCP_CLIENT_DHCPCD), StaticAdapter(4, "eth2"), released,
                 noAddress});
    const SCtlRun run = RunWith({"--json"});
    ASSERT_EQ(run.Status, CTL_SUCCESS) << run.Err;
    EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 1);
    const QJsonObject document = Document(run.Out);
    EXPECT_EQ(document.keys(), (QStringList{"adapters", "host"}));

    const QJsonObject host = document["host"].toObject();
    EXPECT_EQ(host.keys(), (QStringList{"dns_resolution", "dns_servers", "domain", "host_name",
                                        "ip_routing", "node_type", "scope_id", "wins_proxy"}));
    EXPECT_EQ(host["host_name"], "desk");
    EXPECT_EQ(host["domain"], "example.org");
    EXPECT_EQ(host["dns_servers"], (QJsonArray{"10.0.0.53", "10.0.1.53"}));
    EXPECT_EQ(host["node_type"], "Hybrid");
    EXPECT_TRUE(host["scope_id"].isNull());
    EXPECT_EQ(host["ip_routing"], false);
    EXPECT_EQ(host["wins_proxy"], false);
    EXPECT_EQ(host["dns_resolution"], true);

    // In the dialog's order, by description.
    const QJsonArray adapters = document["adapters"].toArray();
    ASSERT_EQ(adapters.size(), 4);
    QStringList names;
    for (const QJsonValue& adapter : adapters)
        names.append(adapter["name"].toString());
    EXPECT_EQ(names, (QStringList{"eth1", "eth2", "ppp0", "wlan0"}));
    const QStringList keys = {"default_gateway",
                              "description",
                              "dhcp_client",
                              "dhcp_enabled",
                              "dhcp_server",
                              "index",
                              "ip_address",
                              "lease_expires",
                              "lease_obtained",
                              "name",
                              "physical_address",
                              "primary_wins_server",
                              "secondary_wins_server",
                              "subnet_mask",
                              "type"};
    for (const QJsonValue& adapter : adapters)
        EXPECT_EQ(adapter.toObject().keys(), keys);

    const QJsonObject dhcp = adapters[0].toObject();
    EXPECT_EQ(dhcp["name"], "eth1");
    EXPECT_TRUE(dhcp["index"].isDouble());
    EXPECT_EQ(dhcp["index"].toInt(), 3);
    EXPECT_EQ(dhcp["description"], "eth1");
    EXPECT_EQ(dhcp["type"], "Ethernet");
    EXPECT_EQ(dhcp["physical_address"], "00-1A-2B-3C-4D-03");
    EXPECT_EQ(dhcp["dhcp_enabled"], true);
    EXPECT_EQ(dhcp["ip_address"], "192.168.1.5");
    EXPECT_EQ(dhcp["subnet_mask"], "255.255.255.0");
    EXPECT_EQ(dhcp["default_gateway"], "192.168.1.1");
    EXPECT_EQ(dhcp["dhcp_server"], "192.168.1.1");
    EXPECT_EQ(dhcp["primary_wins_server"], "192.168.1.5");
    EXPECT_EQ(dhcp["secondary_wins_server"], "192.168.1.6");
    EXPECT_EQ(dhcp["lease_obtained"], "2026-12-14T23:30:00+01:00");
    EXPECT_EQ(dhcp["lease_expires"], "2026-12-15T23:30:00+01:00");
    EXPECT_EQ(dhcp["dhcp_client"], "dhcpcd");

    // Where the dialog shows nothing: null.
    const QJsonObject fixed = adapters[1].toObject();
    EXPECT_EQ(fixed["dhcp_enabled"], false);
    for (const char* key : {"dhcp_server", "primary_wins_server", "secondary_wins_server",
                            "lease_obtained", "lease_expires", "dhcp_client"})
        EXPECT_TRUE(fixed[key].isNull()) << key;
    const QJsonObject wlan = adapters[3].toObject();
    EXPECT_TRUE(wlan["dhcp_server"].isNull());
    EXPECT_TRUE(wlan["lease_obtained"].isNull());
    EXPECT_EQ(wlan["lease_expires"], "2026-12-15T23:30:00+01:00");
    EXPECT_EQ(wlan["dhcp_client"], "dhclient");
    EXPECT_TRUE(adapters[2].toObject()["physical_address"].isNull());
}

TEST_F(CtlOutput, NoAdapterAndNoDnsServerAreEmptyLists)
{
    m_fake.Host.DnsServers.clear();
    m_fake.Host.DomainName.clear();
    const SCtlRun run = RunWith({"--json"});
    ASSERT_EQ(run.Status, CTL_SUCCESS) << run.Err;
    const QJsonObject document = Document(run.Out);
    EXPECT_EQ(document["adapters"], QJsonArray());
    EXPECT_EQ(document["host"]["dns_servers"], QJsonArray());
    EXPECT_TRUE(document["host"]["domain"].isNull());
    const SCtlRun text = RunWith({});
    EXPECT_NE(text.Out.find("  Host Name                    desk\n  DNS Servers\n"),
              std::string::npos)
        << text.Out;
}

TEST(CtlTimes, LocalTimeWithItsOffsetFromUtc)
{
    const struct
    {
        const char* Zone;
        const char* Dialog;
        const char* Iso;
    } rows[] = {
        {"UTC0", "2026-12-14 22:30:00", "2026-12-14T22:30:00+00:00"},
        {"CET-1", "2026-12-14 23:30:00", "2026-12-14T23:30:00+01:00"},
        {"<-0330>3:30", "2026-12-14 19:00:00", "2026-12-14T19:00:00-03:30"},
        {"<+0545>-5:45", "2026-12-15 04:15:00", "2026-12-15T04:15:00+05:45"},
    };
    for (const auto& row : rows)
    {
        const CTimeZone zone(row.Zone);
        EXPECT_EQ(DialogTime(1797287400), row.Dialog) << row.Zone;
        EXPECT_EQ(IsoTime(1797287400), row.Iso) << row.Zone;
    }
}

} // namespace
