// A DHCP client daemon that exits after the process scan took it in, taking its pid file and
// lease with it (a release from a terminal, a daemon stopped by its service manager): the
// read that follows finds nothing where the scan saw a daemon, and must show the link
// without a lease rather than fail or show a lease that is gone.
#include "fixture_tree.h"
#include "clients/dhclient/dhclient.h"
#include "clients/dhcpcd/dhcpcd.h"
#include "clients/released_links.h"
#include "system/process_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

const SDhcpLink VC1{7, "vc1", true};

std::string Cmdline(std::initializer_list<std::string_view> arguments)
{
    std::string text;
    for (std::string_view argument : arguments)
        (text += argument) += '\0';
    return text;
}

struct SDaemon
{
    const char* Name;
    const char* Client;
    std::function<void(CFixtureTree&)> Lay;
    std::vector<std::string> Files; // what goes with the daemon
};

const SDaemon DAEMONS[] = {
    {"dhclient of ifupdown",
     "dhclient",
     [](CFixtureTree& tree)
     {
         tree.Write("/tmp/tmp.zP0ZaC1DDs/dhclient.conf", "");
         tree.Write("/run/dhclient.vc1.pid", "200\n");
         tree.Process(200, "dhclient", 'S', ReadFixture("proc/dhclient-ifupdown.cmdline"));
         tree.CopyFixture("dhclient/dhclient.vc1.leases", "/var/lib/dhcp/dhclient.vc1.leases");
     },
     {"/proc/200", "/run/dhclient.vc1.pid", "/var/lib/dhcp/dhclient.vc1.leases"}},
    {"dhclient with its lease file on the command line",
     "dhclient",
     [](CFixtureTree& tree)
     {
         tree.Process(
             210, "dhclient", 'S',
             Cmdline({"/sbin/dhclient", "-4", "-lf", "/srv/leases", "-pf", "/srv/pid", "vc1"}));
         tree.CopyFixture("dhclient/dhclient.vc1.leases", "/srv/leases");
     },
     {"/proc/210", "/srv/leases"}},
    {"dhcpcd per link",
     "dhcpcd",
     [](CFixtureTree& tree)
     {
         tree.Write("/run/dhcpcd/vc1-4.pid", "400\n");
         std::string title = "dhcpcd: vc1 [ip4]";
         title.resize(64, '\0');
         tree.Process(400, "dhcpcd", 'S', title);
         tree.CopyFixture("dhcpcd/vc0.lease", "/var/lib/dhcpcd/vc1.lease");
     },
     {"/proc/400", "/run/dhcpcd/vc1-4.pid", "/var/lib/dhcpcd/vc1.lease"}},
    {"dhcpcd as manager",
     "dhcpcd",
     [](CFixtureTree& tree)
     {
         tree.Write("/run/dhcpcd/pid", "500\n");
         tree.Process(500, "dhcpcd", 'S', Cmdline({"dhcpcd: [manager] [ip4] [ip6]"}));
         tree.CopyFixture("dhcpcd/vc0.lease", "/var/lib/dhcpcd/vc1.lease");
     },
     {"/proc/500", "/run/dhcpcd/pid", "/var/lib/dhcpcd/vc1.lease"}},
};

// The client of that name, built on a process table read earlier.
std::unique_ptr<CDhcpClient> ClientOf(std::string_view name, const CSystemAccess& access,
                                      const CProcessTable& processes, CReleasedLinks& released)
{
    if (name == "dhclient")
        return std::make_unique<CDhclient>(access, processes, released);
    return std::make_unique<CDhcpcd>(access, processes, released);
}

TEST(VanishedDaemon, GoneBetweenTheScanAndTheReadLeavesNoLease)
{
    for (const SDaemon& daemon : DAEMONS)
        for (const bool gone : {false, true})
        {
            const std::string context = std::string(daemon.Name) + (gone ? ", gone" : "");
            CFixtureTree tree;
            tree.Link("/proc/thread-self/ns/net", "net:[4026531840]");
            daemon.Lay(tree);
            const CSystemAccess access = FilesOnlyAccess(CSystemFiles(tree.Root()));
            CReleasedLinks released(access.Files());
            const CProcessTable processes(
                access, {{"dhcpcd", DHCPCD_PROGRAMS, "dhcpcd"}, {"dhclient", DHCLIENT_PROGRAMS}});
            ASSERT_EQ(processes.Processes().size(), 1u) << context;
            if (gone)
                for (const std::string& file : daemon.Files)
                    std::filesystem::remove_all(tree.Root() + file);

            const auto client = ClientOf(daemon.Client, access, processes, released);
            if (!gone)
            {
                ASSERT_TRUE(client->Manages(VC1)) << context;
                const auto lease = client->Lease(VC1);
                ASSERT_TRUE(lease) << context;
                EXPECT_TRUE(lease->Server) << context;
                continue;
            }
            // Shown as the kernel has it: not DHCP's, or DHCP's with no lease of the files.
            if (!client->Manages(VC1))
                continue;
            const auto lease = client->Lease(VC1);
            EXPECT_FALSE(lease && lease->Server) << context << ": a lease from files that are gone";
        }
}

} // namespace
