// Which client manages a link, found the way the layer finds it on a real system: /proc,
// pid files and lease files, here laid out in fixture trees with the captured lease files
// and command lines.
#include "fixture_tree.h"
#include "clients/dhclient/dhclient.h"
#include "clients/dhcp_clients.h"
#include "system/text.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

// A namespace link text unlike the one OwnNetwork writes, so processes given it run in another
// network namespace than the layer's own.
constexpr const char* OTHER_NETWORK = "net:[4026532999]";

// Every link built here has index 7, so the cases tell links apart only by name and broadcast
// flag.
SDhcpLink Link(const char* name, bool broadcast = true)
{
    return {7, name, broadcast};
}

// Ends each argument with a NUL byte, the layout of /proc/PID/cmdline: {"a", "b"} gives "a\0b\0".
std::string Cmdline(std::initializer_list<std::string_view> arguments)
{
    std::string text;
    for (std::string_view argument : arguments)
        (text += argument) += '\0';
    return text;
}

struct SExpect
{
    SDhcpLink Link;
    const char* Client; // nullptr: unmanaged
    // Released and Infinite are checked only when one of them is set; otherwise the lease is not
    // looked at.
    bool Released = false;
    bool Infinite = false;
};

struct SCase
{
    const char* Name;
    std::function<void(CFixtureTree&)> Lay;
    std::vector<SExpect> Expect;
};

void OwnNetwork(CFixtureTree& tree)
{
    // The layer's own network namespace; processes laid out with OTHER_NETWORK differ from it and
    // are not taken as daemons.
    tree.Link("/proc/thread-self/ns/net", "net:[4026531840]");
}

// The configuration file the captured command lines name; a daemon whose files are missing
// is no daemon the layer knows.
void CapturedConfig(CFixtureTree& tree)
{
    tree.Write("/tmp/tmp.zP0ZaC1DDs/dhclient.conf", "");
}

void BareDhclient(CFixtureTree& tree)
{
    OwnNetwork(tree);
    CapturedConfig(tree);
    // The pid file names process 100, which runs the captured bare command line, and the leases
    // sit at dhclient's default path, the same one DaemonFromArguments falls back to.
    tree.Write("/run/dhclient.pid", "100\n");
    tree.Process(100, "dhclient", 'S', ReadFixture("proc/dhclient-bare.cmdline"));
    tree.CopyFixture("dhclient/dhclient.leases", "/var/lib/dhcp/dhclient.leases");
}

const SCase CASES[] = {
    {"bare dhclient on two links, one released",
     BareDhclient,
     {{Link("vc0"), "dhclient", true},
      {Link("vc1"), "dhclient", false, true},
      {Link("vc2"), nullptr}}},
    {"no daemon: only a released link stays DHCP's",
     [](CFixtureTree& tree)
     {
         // With no pid file or process, the lease file alone still gives vc0 to dhclient because
         // its last block is a release, while vc1's infinite lease gives no claim.
         OwnNetwork(tree);
         tree.CopyFixture("dhclient/dhclient.leases", "/var/lib/dhcp/dhclient.leases");
     },
     {{Link("vc0"), "dhclient", true}, {Link("vc1"), nullptr}}},
    {"ifupdown: per-link pid and lease file",
     [](CFixtureTree& tree)
     {
         OwnNetwork(tree);
         CapturedConfig(tree);
         // ifupdown's pid and lease files carry the link name, and only vc1 is named, so vc0 stays
         // unclaimed.
         tree.Write("/run/dhclient.vc1.pid", "200\n");
         tree.Process(200, "dhclient", 'S', ReadFixture("proc/dhclient-ifupdown.cmdline"));
         tree.CopyFixture("dhclient/dhclient.vc1.leases", "/var/lib/dhcp/dhclient.vc1.leases");
     },
     {{Link("vc1"), "dhclient", false, true}, {Link("vc0"), nullptr}}},
    {"dhclient found from /proc alone, lease file from -lf",
     [](CFixtureTree& tree)
     {
         // With no pid file the daemon is found by scanning processes, and its leases are read
         // from the absolute path after -lf.
         OwnNetwork(tree);
         tree.Process(
             210, "dhclient", 'S',
             Cmdline({"/sbin/dhclient", "-4", "-lf", "/srv/leases", "-pf", "/srv/pid", "vc1"}));
         tree.CopyFixture("dhclient/dhclient.vc1.leases", "/srv/leases");
     },
     {{Link("vc1"), "dhclient", false, true}, {Link("vc0"), nullptr}}},
    {"dhclient without links manages every broadcast link",
     [](CFixtureTree& tree)
     {
         OwnNetwork(tree);
         // A daemon naming no link claims each broadcast link; ppp0, built with broadcast false,
         // stays unclaimed.
         tree.Process(220, "dhclient", 'S', Cmdline({"dhclient", "-nw"}));
     },
     {{Link("vc0"), "dhclient"}, {Link("ppp0", false), nullptr}}},
    {"a zombie, another program's pid, and a release command are no daemons",
     [](CFixtureTree& tree)
     {
         // Each fails differently: pid 300 is a zombie, pid 301 runs bash, 302 runs with -r, and
         // the vc3 pid file names a process that does not exist.
         OwnNetwork(tree);
         tree.Write("/run/dhclient.vc0.pid", "300\n");
         tree.Process(300, "dhclient", 'Z', "");
         tree.Write("/run/dhclient.vc1.pid", "301\n");
         tree.Process(301, "bash", 'S', Cmdline({"bash"}));
         tree.Process(302, "dhclient", 'S', Cmdline({"dhclient", "-r", "vc2"}));
         tree.Write("/run/dhclient.vc3.pid", "399\n"); // gone
     },
     {{Link("vc0"), nullptr},
      {Link("vc1"), nullptr},
      {Link("vc2"), nullptr},
      {Link("vc3"), nullptr}}},
    {"a daemon of another network namespace",
     [](CFixtureTree& tree)
     {
         OwnNetwork(tree);
         // Both daemons would match their links, but they run in OTHER_NETWORK, so neither claims
         // one.
         tree.Process(310, "dhclient", 'S', Cmdline({"dhclient", "vc0"}), OTHER_NETWORK);
         tree.Write("/run/dhcpcd/vc1-4.pid", "311\n");
         tree.Process(311, "dhcpcd", 'S', ReadFixture("proc/dhcpcd-interface.cmdline"),
                      OTHER_NETWORK);
     },
     {{Link("vc0"), nullptr}, {Link("vc1"), nullptr}}},
    {"dhcpcd per link",
     [](CFixtureTree& tree)
     {
         OwnNetwork(tree);
         tree.Write("/run/dhcpcd/vc0-4.pid", "400\n");
         // The per-link pid file vc0-4.pid and its socket mark dhcpcd's daemon for vc0; vc1 has a
         // lease file but no daemon and, unlike a released dhclient link, stays unclaimed.
         tree.Write("/run/dhcpcd/vc0-4.sock", "");
         tree.Process(400, "dhcpcd", 'S', ReadFixture("proc/dhcpcd-interface.cmdline"));
         tree.CopyFixture("dhcpcd/vc0.lease", "/var/lib/dhcpcd/vc0.lease");
         tree.CopyFixture("dhcpcd/vc0.lease", "/var/lib/dhcpcd/vc1.lease"); // no daemon
     },
     {{Link("vc0"), "dhcpcd"}, {Link("vc1"), nullptr}}},
    {"dhcpcd as manager: the links it holds a lease for",
     [](CFixtureTree& tree)
     {
         OwnNetwork(tree);
         tree.Write("/run/dhcpcd/pid", "500\n");
         // The manager runs under a process title rather than arguments and claims only the links
         // it holds a lease file for.
         tree.Process(500, "dhcpcd", 'S', Cmdline({"dhcpcd: [manager] [ip4] [ip6]"}));
         tree.CopyFixture("dhcpcd/vc0.lease", "/var/lib/dhcpcd/vc0.lease");
     },
     {{Link("vc0"), "dhcpcd"}, {Link("vc1"), nullptr}}},
};

TEST(DhcpClients, WhichClientManagesALink)
{
    for (const SCase& c : CASES)
    {
        // Each case gets a fresh tree, so no file of one case is seen by the next.
        CFixtureTree tree;
        c.Lay(tree);
        // The layer reads only files under the tree's root; the released-links record reads the
        // same files and is handed to the client set.
        const CSystemAccess access = FilesOnlyAccess(CSystemFiles(tree.Root()));
        CReleasedLinks released(access.Files());
        const CDhcpClients clients(access, released);
        for (const SExpect& expect : c.Expect)
        {
            const CDhcpClient* client = clients.ManagerOf(expect.Link);
            const std::string context = std::string(c.Name) + ": " + expect.Link.Name;
            if (!expect.Client)
            {
                // The streamed message is only built when the check fails, that is when client is
                // not null, so Name() is never called on a null pointer.
                EXPECT_EQ(client, nullptr) << context << " claimed by " << client->Name();
                continue;
            }
            ASSERT_NE(client, nullptr) << context;
            EXPECT_EQ(client->Name(), expect.Client) << context;
            const auto lease = client->Lease(expect.Link);
            if (expect.Released || expect.Infinite)
            {
                ASSERT_TRUE(lease) << context;
                EXPECT_EQ(lease->Released, expect.Released) << context;
                EXPECT_EQ(lease->Infinite, expect.Infinite) << context;
            }
        }
    }
}

// The lease start is the lease file's modification time, set to 1700000000, and the expiry adds
// the 120-second lease, giving 1700000120.
TEST(DhcpClients, DhcpcdLeaseStartsWhenItsFileWasWritten)
{
    CFixtureTree tree;
    tree.Write("/run/dhcpcd/vc0-4.pid", "400\n");
    tree.Process(400, "dhcpcd", 'S', ReadFixture("proc/dhcpcd-interface.cmdline"));
    tree.CopyFixture("dhcpcd/vc0.lease", "/var/lib/dhcpcd/vc0.lease");
    tree.SetModified("/var/lib/dhcpcd/vc0.lease", 1700000000);
    const CSystemAccess access = FilesOnlyAccess(CSystemFiles(tree.Root()));
    CReleasedLinks released(access.Files());
    const CDhcpClients clients(access, released);
    const CDhcpClient* client = clients.ManagerOf(Link("vc0"));
    ASSERT_NE(client, nullptr);
    const auto lease = client->Lease(Link("vc0"));
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease->Obtained, 1700000000);
    EXPECT_EQ(lease->Expires, 1700000000 + 120);
    EXPECT_EQ(lease->Server, ParseIPv4("192.168.70.1"));
}

TEST(DhclientArguments, InterfacesAndLeaseFile)
{
    struct SCase
    {
        std::vector<std::string> Arguments;
        bool Daemon;
        std::vector<std::string> Interfaces;
        std::string LeaseFile;
        bool Foreground = false; // a service manager's: not asked
    };
    // -cf, -pf, -e and -s take a value that is skipped rather than read as a link; a relative -lf
    // and a -df file both leave the default lease file, -d marks a foreground run, and -x or -6
    // make the run no daemon.
    const SCase cases[] = {
        {{"dhclient", "-1", "-cf", "/x.conf", "vc0", "vc1"},
         true,
         {"vc0", "vc1"},
         "/var/lib/dhcp/dhclient.leases"},
        {{"/sbin/dhclient", "-4", "-v", "-i", "-pf", "/run/dhclient.eth0.pid", "-lf",
          "/var/lib/dhcp/dhclient.eth0.leases", "-I", "-df", "/var/lib/dhcp/dhclient6.eth0.leases",
          "eth0"},
         true,
         {"eth0"},
         "/var/lib/dhcp/dhclient.eth0.leases"},
        {{"dhclient", "-lf", "relative.leases", "-e", "A=B", "-s", "1.2.3.4", "eth1"},
         true,
         {"eth1"},
         "/var/lib/dhcp/dhclient.leases"},
        {{"dhclient"}, true, {}, "/var/lib/dhcp/dhclient.leases"},
        {{"/sbin/dhclient", "-d", "-4", "-pf", "/run/dhclient.eth2.pid", "eth2"},
         true,
         {"eth2"},
         "/var/lib/dhcp/dhclient.leases",
         true},
        {{"dhclient", "-df", "/var/lib/dhcp/d", "eth3"},
         true,
         {"eth3"},
         "/var/lib/dhcp/dhclient.leases"},
        {{"dhclient", "-x", "eth0"}, false, {}, ""},
        {{"dhclient", "-6", "eth0"}, false, {}, ""},
    };
    for (const SCase& c : cases)
    {
        const auto daemon = CDhclient::DaemonFromArguments(c.Arguments);
        // The last argument labels a failure; in most cases it is the link name.
        ASSERT_EQ(daemon.has_value(), c.Daemon) << c.Arguments.back();
        if (!daemon)
            continue;
        EXPECT_EQ(daemon->Interfaces, c.Interfaces) << c.Arguments.back();
        EXPECT_EQ(daemon->LeaseFile, c.LeaseFile) << c.Arguments.back();
        EXPECT_EQ(daemon->Foreground, c.Foreground) << c.Arguments.back();
    }
}

} // namespace
