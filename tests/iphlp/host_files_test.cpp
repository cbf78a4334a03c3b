// The host's files: resolv.conf (with systemd-resolved's stub and upstream list),
// /etc/hosts, Samba's smb.conf, and the host record read from a whole fixture tree.
#include "fixture_tree.h"
#include "system/text.h"
#include "host/host_record.h"
#include "host/resolv_conf.h"

#include <gtest/gtest.h>

namespace
{

using Strings = std::vector<std::string>;

TEST(ResolvConf, Variants)
{
    struct SCase
    {
        const char* Fixture;
        Strings Nameservers;
        Strings Search;
    };
    const SCase cases[] = {
        {"resolv/dhclient.resolv.conf", {"192.168.70.53", "192.168.71.53"}, {"example.test"}},
        {"resolv/dhcpcd.resolv.conf", {"192.168.70.53", "192.168.71.53"}, {"example.test"}},
        {"resolv/resolved-static-stub.conf", {"127.0.0.53"}, {}},
        {"resolv/resolved-upstream.conf",
         {"192.168.70.53", "192.168.71.53"},
         {"example.test", "lab.example.test"}},
        {"resolv/mixed.conf", {"10.0.0.53", "10.0.0.54"}, {"corp.example", "other.example"}},
    };
    for (const SCase& c : cases)
    {
        const SResolvConf conf = ParseResolvConf(ReadFixture(c.Fixture));
        // Streaming the fixture path into the failure message names the row that failed, since
        // every row runs inside this one test.
        EXPECT_EQ(conf.Nameservers, c.Nameservers) << c.Fixture;
        EXPECT_EQ(conf.Search, c.Search) << c.Fixture;
    }
}

// DomainFromHosts tells three outcomes apart: nullopt when no line names the host, an empty string
// when the host's line carries no domain, and the domain otherwise. "ALPHA" matching like "alpha"
// shows the name is compared without case, and "alp" getting nullopt shows a prefix of a name is
// no match.
TEST(HostsFile, DomainOfTheHostsOwnLine)
{
    struct SCase
    {
        const char* Fixture;
        const char* Host;
        std::optional<std::string> Domain;
    };
    const SCase cases[] = {
        {"hosts/debian.hosts", "alpha", "corp.example"},
        {"hosts/debian.hosts", "ALPHA", "corp.example"},
        {"hosts/debian.hosts", "alp", std::nullopt},
        {"hosts/short-only.hosts", "vm", ""},
        {"hosts/container.hosts", "beta", ""},
        {"hosts/container.hosts", "gamma", "lab.example"},
        {"hosts/container.hosts", "pinned", std::nullopt},
        {"hosts/container.hosts", "", std::nullopt},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(DomainFromHosts(ReadFixture(c.Fixture), c.Host), c.Domain)
            << c.Fixture << " " << c.Host;
}

// Each row checks both flags, so a fixture that sets one must not move the other; the second and
// third rows turn both away from the first row's values.
TEST(SmbConf, ProxySettingsOfTheGlobalSection)
{
    struct SCase
    {
        const char* Fixture;
        bool WinsProxy;
        bool DnsProxy;
    };
    const SCase cases[] = {
        {"smb/debian.smb.conf", false, true}, // says nothing: Samba's defaults
        {"smb/samba-example.smb.conf", false, false},
        {"smb/proxies.smb.conf", true, true},
    };
    for (const SCase& c : cases)
    {
        const SSambaSettings settings = ParseSmbConf(ReadFixture(c.Fixture));
        EXPECT_EQ(settings.WinsProxy, c.WinsProxy) << c.Fixture;
        EXPECT_EQ(settings.DnsProxy, c.DnsProxy) << c.Fixture;
    }
}

// Builds one lease for the host record rows: node type and scope pass through as given, nullopt
// meaning the lease lacks the option, and wins adds the single server 10.0.0.44.
SDhcpLease Lease(std::optional<unsigned> nodeType, std::optional<std::string> scope, bool wins)
{
    SDhcpLease lease;
    lease.NodeType = nodeType;
    lease.ScopeId = std::move(scope);
    if (wins)
        lease.WinsServers = {*ParseIPv4("10.0.0.44")};
    return lease;
}

// The rows trace how sources are picked: a stub resolv.conf is replaced by the resolved upstream
// list when that file exists and kept otherwise; the hosts line's domain wins over resolv.conf's
// search, which is used only when that line has none; a fully qualified name splits at its first
// dot, "delta.site.example" giving "delta" and "site.example"; and "(none)" yields empty names.
TEST(HostRecord, ReadFromAFixtureTree)
{
    struct SCase
    {
        const char* Name;
        std::string HostName;
        const char* Hosts;
        const char* Resolv;
        const char* Upstream;
        const char* Smb;
        // Text written to ip_forward; a null leaves the file absent, which the expectations treat
        // as routing off.
        const char* Forward;
        std::vector<SDhcpLease> Leases;
        // expected
        std::string Host, Domain;
        Strings Dns;
        // With no node type in any lease, no WINS server gives broadcast and a lease with a WINS
        // server gives hybrid; a lease's 4 gives mixed and 2 gives peer-to-peer.
        UINT NodeType;
        // The scope comes from the first lease that has one: in the fourth row "SCOPE" from the
        // first lease is kept over "OTHER" from the second.
        std::string Scope;
        // Compared with EnableRouting, EnableProxy and EnableDns: routing follows ip_forward being
        // 1, Proxy follows smb.conf's WINS proxy and Dns2 its DNS proxy, both 0 when smb.conf is
        // absent.
        UINT Routing, Proxy, Dns2;
    };
    const SCase cases[] = {
        {"resolved stub: the upstream list, IPv6 left out",
         "alpha",
         "hosts/short-only.hosts",
         "resolv/resolved-static-stub.conf",
         "resolv/resolved-upstream.conf",
         nullptr,
         "0\n",
         {},
         "alpha",
         "",
         {"192.168.70.53", "192.168.71.53"},
         BROADCAST_NODETYPE,
         "",
         0,
         0,
         0},
        {"resolved stub without its upstream file",
         "alpha",
         nullptr,
         "resolv/resolved-static-stub.conf",
         nullptr,
         nullptr,
         "1\n",
         {},
         "alpha",
         "",
         {"127.0.0.53"},
         BROADCAST_NODETYPE,
         "",
         1,
         0,
         0},
        {"domain from the host's line before resolv.conf",
         "alpha",
         "hosts/debian.hosts",
         "resolv/dhclient.resolv.conf",
         nullptr,
         "smb/debian.smb.conf",
         "0\n",
         {Lease(std::nullopt, std::nullopt, true)},
         "alpha",
         "corp.example",
         {"192.168.70.53", "192.168.71.53"},
         HYBRID_NODETYPE,
         "",
         0,
         0,
         1},
        {"domain from resolv.conf's search",
         "vm",
         "hosts/short-only.hosts",
         "resolv/mixed.conf",
         nullptr,
         "smb/proxies.smb.conf",
         "0\n",
         {Lease(std::nullopt, "SCOPE", false), Lease(4, "OTHER", true)},
         "vm",
         "corp.example",
         {"10.0.0.53", "10.0.0.54"},
         MIXED_NODETYPE,
         "SCOPE",
         0,
         1,
         1},
        {"fully qualified host name",
         "delta.site.example",
         nullptr,
         nullptr,
         nullptr,
         "smb/samba-example.smb.conf",
         nullptr,
         {Lease(2, std::nullopt, false)},
         "delta",
         "site.example",
         {},
         PEER_TO_PEER_NODETYPE,
         "",
         0,
         0,
         0},
        {"unset names",
         "(none)",
         nullptr,
         "resolv/resolved-static-stub.conf",
         nullptr,
         nullptr,
         nullptr,
         {},
         "",
         "",
         {"127.0.0.53"},
         BROADCAST_NODETYPE,
         "",
         0,
         0,
         0},
    };
    for (const SCase& c : cases)
    {
        CFixtureTree tree;
        // The hostname is always written, ending in a newline as the kernel's file does, so the
        // reader has to drop it.
        tree.Write("/proc/sys/kernel/hostname", c.HostName + "\n");
        if (c.Hosts)
            tree.CopyFixture(c.Hosts, "/etc/hosts");
        if (c.Resolv)
            tree.CopyFixture(c.Resolv, "/etc/resolv.conf");
        if (c.Upstream)
            tree.CopyFixture(c.Upstream, "/run/systemd/resolve/resolv.conf");
        if (c.Smb)
            tree.CopyFixture(c.Smb, "/etc/samba/smb.conf");
        if (c.Forward)
            tree.Write("/proc/sys/net/ipv4/ip_forward", c.Forward);

        // CSystemFiles is rooted at the tree, so the absolute paths written above are read from
        // under that root.
        const SHostRecord host = ReadHostRecord(CSystemFiles(tree.Root()), c.Leases);
        EXPECT_EQ(host.HostName, c.Host) << c.Name;
        EXPECT_EQ(host.DomainName, c.Domain) << c.Name;
        EXPECT_EQ(host.DnsServers, c.Dns) << c.Name;
        EXPECT_EQ(host.NodeType, c.NodeType) << c.Name;
        EXPECT_EQ(host.ScopeId, c.Scope) << c.Name;
        EXPECT_EQ(host.EnableRouting, c.Routing) << c.Name;
        EXPECT_EQ(host.EnableProxy, c.Proxy) << c.Name;
        EXPECT_EQ(host.EnableDns, c.Dns2) << c.Name;
    }
}

} // namespace
