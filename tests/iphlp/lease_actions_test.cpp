// Release and renewal through dhcpcd and dhclient over a fixture tree, with the command
// lines and signals recorded instead of run: what the layer asks of the client, what it
// waits for, and what it remembers of a released link.
#include "vc0_clients.h"
#include "clients/dhclient/dhclient.h"
#include "clients/dhclient/dhclient_commands.h"
#include "clients/dhcpcd/dhcpcd.h"
#include "system/client_limits.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>

namespace
{

TEST(DhcpcdActions, ReleaseRunsTheToolAndRemembersHowToStartAgain)
{
    const struct
    {
        const char* Name;
        SProgramRun Run;
        bool DropsLease;
        DWORD Result;
    } cases[] = {
        {"released", Exited(0), true, NO_ERROR},
        {"refused", Exited(1, "dhcpcd: Permission denied"), false, ERROR_ACCESS_DENIED},
        {"failed", Exited(1, "dhcpcd: no such interface"), false, ERROR_GEN_FAILURE},
        {"not started", SProgramRun{}, false, ERROR_NOT_SUPPORTED},
    };
    for (const auto& c : cases)
    {
        CFixtureTree tree;
        DhcpcdOfVc0(tree);
        CRecordedSystem system(tree.Root());
        system.Clock->Time = RECORDED_NOW;
        system.Programs->Installed = {DHCPCD};
        system.Programs->Alive = {400};
        system.Programs->OnRun = [&](const Command&)
        {
            if (c.DropsLease)
                std::filesystem::remove(tree.Root() + DhcpcdLeaseFile("vc0"));
            return c.Run;
        };
        CReleasedLinks released(system.Access.Files());
        const CProcessTable processes(system.Access, {{"dhcpcd", DHCPCD_PROGRAM}});
        CDhcpcd client(system.Access, processes, released);
        ASSERT_TRUE(client.Manages(VC0)) << c.Name;
        EXPECT_TRUE(client.NeedsRoot());

        EXPECT_EQ(client.Release(VC0), c.Result) << c.Name;
        EXPECT_EQ(system.Programs->Runs, (std::vector<Command>{{DHCPCD, "-4", "-k", "--", "vc0"}}))
            << c.Name;
        // Remembered before the command: a daemon that went away with the lease still
        // leaves the link DHCP's, and renewing knows how to start it again.
        const auto entry = released.Find(VC0.Index, "vc0");
        ASSERT_TRUE(entry) << c.Name;
        EXPECT_EQ(entry->Client, "dhcpcd");
        EXPECT_EQ(entry->ReleasedAt, RECORDED_NOW) << c.Name;
        // Its family, and the options its stored lease shows it asked for (its title no
        // longer shows its command line).
        EXPECT_EQ(entry->Resume, (Command{DHCPCD, "-4", "-o", "netbios_scope", "-o",
                                          "netbios_node_type", "-o", "netbios_name_servers", "-o",
                                          "domain_name", "-o", "domain_name_servers", "--", "vc0"}))
            << c.Name;
    }
}

TEST(DhcpcdActions, RenewSignalsARunningDaemonAndWaitsForItsLease)
{
    CFixtureTree tree;
    DhcpcdOfVc0(tree);
    tree.SetModified(DhcpcdLeaseFile("vc0"), 1700000000);
    CRecordedSystem system(tree.Root());
    system.Programs->Installed = {DHCPCD};
    system.Programs->Alive = {400};
    system.Programs->OnSignal = [&](int, int)
    { tree.CopyFixture("dhcpcd/vc0.lease", DhcpcdLeaseFile("vc0")); };
    CReleasedLinks released(system.Access.Files());
    const CProcessTable processes(system.Access, {{"dhcpcd", DHCPCD_PROGRAM}});
    CDhcpcd client(system.Access, processes, released);

    EXPECT_EQ(client.Renew(VC0), NO_ERROR);
    // A lease stamped by the file system's coarser clock may look older than the request and
    // bring one more signal; every one goes to the link's own daemon.
    ASSERT_FALSE(system.Programs->Signals.empty());
    for (const auto& signal : system.Programs->Signals)
        EXPECT_EQ(signal, std::make_pair(400, SIGUSR1));
    EXPECT_TRUE(system.Programs->Runs.empty());
}

// A daemon that ends while the layer waits on it leaves its pid free, and a user's process may
// be given it next (a small pid_max makes that easy): the layer acts on the daemon it held,
// never on whatever has the pid now.
TEST(DhcpcdActions, APidTakenAfterTheDaemonEndedIsNeverSignalled)
{
    const struct
    {
        const char* Name;
        bool Manager;
        int Pid;
        int Signal;
        DWORD Result;
        bool Started; // a manager started again
    } cases[] = {
        // A daemon of the link is asked to renew again every second while no lease comes.
        {"renewal asked again", false, 400, SIGUSR1, ERROR_NOT_SUPPORTED, false},
        // A manager that dropped a command is asked to end again while it runs, and started
        // again once it has ended.
        {"manager stopped to start again", true, 500, SIGTERM, NO_ERROR, true},
    };
    for (const auto& c : cases)
    {
        CFixtureTree tree;
        CRecordedSystem system(tree.Root());
        system.Programs->Installed = {DHCPCD};
        system.Programs->Alive = {c.Pid};
        CReleasedLinks released(system.Access.Files());
        if (c.Manager)
        {
            // vc0 released: no lease, and a manager that no longer listens.
            tree.Link("/proc/thread-self/ns/net", "net:[4026531840]");
            tree.Write("/run/dhcpcd/pid", "500\n");
            tree.Process(500, "dhcpcd", 'S', std::string("dhcpcd: [manager] [ip4]\0", 24));
            released.Remember({VC0.Index, "vc0", "dhcpcd", 1700000000, {DHCPCD, "-4", "-b"}});
        }
        else
        {
            DhcpcdOfVc0(tree);
            tree.SetModified(DhcpcdLeaseFile("vc0"), 1700000000);
        }
        system.Programs->OnSignal = [&](int pid, int)
        {
            // The daemon ends at once, and a user's process gets its pid.
            system.Programs->End(pid);
            system.Programs->Alive.insert(pid);
            std::filesystem::remove_all(tree.Root() + "/proc/" + std::to_string(pid));
            tree.Process(pid, "sleep", 'S', std::string("sleep\0", 6), "net:[4026531840]", 1000,
                         1000, "/usr/bin/sleep");
        };
        system.Programs->OnRun = [&](const Command&)
        {
            tree.Write("/run/dhcpcd/sock", "");
            tree.CopyFixture("dhcpcd/vc0.lease", DhcpcdLeaseFile("vc0"));
            return Exited(0);
        };
        const CProcessTable processes(system.Access, {{"dhcpcd", DHCPCD_PROGRAM, "dhcpcd"}});
        CDhcpcd client(system.Access, processes, released);

        EXPECT_EQ(client.Renew(VC0), c.Result) << c.Name;
        EXPECT_EQ(system.Programs->Signals, (std::vector<std::pair<int, int>>{{c.Pid, c.Signal}}))
            << c.Name;
        EXPECT_EQ(system.Programs->Runs.size(), c.Started ? 1u : 0u) << c.Name;
    }
}

TEST(DhcpcdActions, RenewAfterReleaseStartsTheDaemonAsItWas)
{
    const struct
    {
        const char* Name;
        bool WritesLease;
        DWORD Result;
        bool Forgotten;
    } cases[] = {
        {"bound", true, NO_ERROR, true},
        {"no lease", false, ERROR_TIMEOUT, false},
    };
    for (const auto& c : cases)
    {
        CFixtureTree tree;
        tree.Link("/proc/thread-self/ns/net", "net:[4026531840]");
        tree.Write("/etc/dhcpcd.conf", "option netbios_name_servers\n");
        CRecordedSystem system(tree.Root());
        system.Programs->Installed = {DHCPCD};
        system.Programs->OnRun = [&](const Command&)
        {
            if (c.WritesLease)
            {
                tree.CopyFixture("dhcpcd/vc0.lease", DhcpcdLeaseFile("vc0"));
                // The file system stamps with a clock a few milliseconds coarse; a real daemon
                // writes its lease long after it started, this one within the same tick.
                timespec now[2]{};
                ::clock_gettime(CLOCK_REALTIME, &now[1]);
                now[0] = now[1];
                ::utimensat(AT_FDCWD, (tree.Root() + DhcpcdLeaseFile("vc0")).c_str(), now, 0);
            }
            return Exited(0);
        };
        CReleasedLinks released(system.Access.Files());
        const Command start{DHCPCD, "-4", "-f", "/etc/dhcpcd.conf", "--", "vc0"};
        released.Remember({VC0.Index, "vc0", "dhcpcd", 1700000000, start});
        const CProcessTable processes(system.Access, {{"dhcpcd", DHCPCD_PROGRAM}});
        CDhcpcd client(system.Access, processes, released);
        // No daemon, no lease: the released link is still dhcpcd's, released when it was.
        const auto lease = client.Lease(VC0);
        ASSERT_TRUE(lease) << c.Name;
        EXPECT_TRUE(lease->Released);
        EXPECT_EQ(lease->Obtained, 1700000000);

        EXPECT_EQ(client.Renew(VC0), c.Result) << c.Name;
        EXPECT_EQ(system.Programs->Runs, std::vector<Command>{start}) << c.Name;
        EXPECT_EQ(!released.Find(VC0.Index, "vc0"), c.Forgotten) << c.Name;
    }
}

// The value of the option in a command line; empty when it has none.
std::string OptionValue(const Command& command, std::string_view option)
{
    const auto found = std::find(command.begin(), command.end(), option);
    return found == command.end() || found + 1 == command.end() ? std::string() : *(found + 1);
}

// dhclient -r ends whatever process its pid file names. The layer ends the daemon it holds
// through its handle, and the command gets a pid file that names no process: a daemon that
// died uncleanly left its pid file naming whoever took the pid since.
TEST(DhclientActions, ReleaseEndsOnlyTheHeldDaemon)
{
    const struct
    {
        const char* Name;
        bool DaemonRuns;        // pid 300, named by its pid file
        bool PidFileNamesAUser; // the file names pid 500, a user's sleep
        bool PidFileLeft;       // the daemon's pid file afterwards
        std::vector<std::pair<int, int>> Signals;
    } cases[] = {
        {"a running daemon", true, false, false, {{300, SIGTERM}}},
        {"a dead daemon's pid file, its pid a user's now", false, true, true, {}},
    };
    for (const auto& c : cases)
    {
        CFixtureTree tree;
        DhclientOfVc0(tree);
        if (!c.DaemonRuns)
            std::filesystem::remove_all(tree.Root() + "/proc/300");
        if (c.PidFileNamesAUser)
            tree.Process(500, "sleep", 'S',
                         std::string("sleep\0"
                                     "1000\0",
                                     11),
                         "net:[4026531840]", 65534, 65534, "/usr/bin/sleep");
        tree.Write("/run/dhclient.vc0.pid", c.PidFileNamesAUser ? "500\n" : "300\n");
        tree.Write(DHCLIENT_VC0_LEASES, "lease {\n  interface \"vc0\";\n"
                                        "  fixed-address 192.168.70.138;\n"
                                        "  option dhcp-lease-time 120;\n  expire epoch " +
                                            std::to_string(RECORDED_NOW + 120) + ";\n}\n");
        CRecordedSystem system(tree.Root());
        system.Clock->Time = RECORDED_NOW;
        system.Programs->Installed = {"/usr/sbin/dhclient"};
        system.Programs->Alive = {c.DaemonRuns ? 300 : 500};
        system.Programs->OnSignal = [&](int pid, int) { system.Programs->End(pid); };
        system.Programs->OnRun = [&](const Command&)
        {
            std::filesystem::remove(tree.Root() + DHCLIENT_VC0_LEASES);
            return Exited(0);
        };
        CReleasedLinks released(system.Access.Files());
        const CProcessTable processes(system.Access, {{"dhclient", DHCLIENT_PROGRAM}});
        CDhclient client(system.Access, processes, released);
        EXPECT_TRUE(client.NeedsRoot());

        EXPECT_EQ(client.Release(VC0), NO_ERROR) << c.Name;
        EXPECT_EQ(system.Programs->Signals, c.Signals) << c.Name;
        ASSERT_EQ(system.Programs->Runs.size(), 1u) << c.Name;
        const Command& run = system.Programs->Runs.front();
        EXPECT_EQ(run.front(), "/usr/sbin/dhclient") << c.Name;
        EXPECT_NE(std::find(run.begin(), run.end(), "-r"), run.end()) << c.Name;
        EXPECT_EQ(OptionValue(run, "-pf"), DhclientCommandPidFile()) << c.Name;
        EXPECT_EQ(std::count(run.begin(), run.end(), "-pf"), 1) << c.Name;
        EXPECT_EQ(OptionValue(run, "-lf"), DHCLIENT_VC0_LEASES) << c.Name;
        EXPECT_EQ(run.back(), "vc0") << c.Name;
        EXPECT_EQ(std::filesystem::exists(tree.Root() + "/run/dhclient.vc0.pid"), c.PidFileLeft)
            << c.Name;
        const auto entry = released.Find(VC0.Index, "vc0");
        ASSERT_TRUE(entry) << c.Name;
        EXPECT_EQ(entry->Client, "dhclient");
        EXPECT_EQ(entry->ReleasedAt, RECORDED_NOW) << c.Name;
        // Started again later with its own pid file.
        EXPECT_EQ(OptionValue(entry->Resume, "-pf"), "/run/dhclient.vc0.pid") << c.Name;
    }
}

// dhclient has no renew command: its daemon is stopped and a new one started once the one
// held has ended. A process that took its pid meanwhile is not waited for. The renewal is
// done once the lease file holds a lease bound no earlier than the second it began.
TEST(DhclientActions, RenewStartsAgainOnceTheHeldDaemonEnded)
{
    const struct
    {
        const char* Name;
        bool PidTaken;
        std::int64_t BoundAt; // the lease the new daemon writes
        DWORD Result;
    } cases[] = {
        {"its pid free", false, RECORDED_NOW, NO_ERROR},
        {"its pid taken by a user's process", true, RECORDED_NOW, NO_ERROR},
        {"a lease bound a second before the renewal", false, RECORDED_NOW - 1, ERROR_TIMEOUT},
    };
    for (const auto& c : cases)
    {
        CFixtureTree tree;
        DhclientOfVc0(tree);
        const std::string& leases = DHCLIENT_VC0_LEASES;
        CRecordedSystem system(tree.Root());
        system.Clock->Time = RECORDED_NOW;
        system.Programs->Installed = {"/usr/sbin/dhclient"};
        system.Programs->Alive = {300};
        // The daemon ends once stopped; its pid may go to a user's process at once.
        system.Programs->OnSignal = [&](int pid, int)
        {
            system.Programs->End(pid);
            if (c.PidTaken)
            {
                system.Programs->Alive.insert(pid);
                std::filesystem::remove_all(tree.Root() + "/proc/300");
                tree.Process(300, "sleep", 'S', std::string("sleep\0", 6), "net:[4026531840]", 1000,
                             1000, "/usr/bin/sleep");
            }
        };
        system.Programs->OnRun = [&](const Command& run)
        {
            if (std::find(run.begin(), run.end(), "-x") != run.end())
                return Exited(0);
            char expire[64];
            const std::time_t at = c.BoundAt + 120;
            std::strftime(expire, sizeof expire, "%w %Y/%m/%d %H:%M:%S", std::gmtime(&at));
            tree.Write(leases,
                       ReadFixture("dhclient/dhclient.leases") +
                           "lease {\n  interface \"vc0\";\n  fixed-address 192.168.70.138;\n"
                           "  option dhcp-lease-time 120;\n  expire " +
                           expire + ";\n}\n");
            return Exited(0);
        };
        CReleasedLinks released(system.Access.Files());
        const CProcessTable processes(system.Access, {{"dhclient", DHCLIENT_PROGRAM}});
        CDhclient client(system.Access, processes, released);

        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(client.Renew(VC0), c.Result) << c.Name;
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  c.Result == NO_ERROR ? COMMAND_LIMIT : RENEW_LIMIT + COMMAND_LIMIT)
            << c.Name;
        ASSERT_EQ(system.Programs->Runs.size(), 2u) << c.Name;
        // Stopped through its handle alone: -x is given a pid file that names no process.
        EXPECT_EQ(system.Programs->Signals, (std::vector<std::pair<int, int>>{{300, SIGTERM}}))
            << c.Name;
        EXPECT_EQ(OptionValue(system.Programs->Runs.front(), "-pf"), DhclientCommandPidFile())
            << c.Name;
        EXPECT_EQ(OptionValue(system.Programs->Runs.back(), "-pf"), "/run/dhclient.vc0.pid")
            << c.Name;
        EXPECT_EQ(system.Programs->Runs.back().back(), "vc0") << c.Name;
    }
}

} // namespace
