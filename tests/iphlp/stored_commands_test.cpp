// A command stored at a release, or read off a running daemon, is checked again right before
// it runs: a file root alone held then may since have gone, or been put where another user
// can change it. A command that fails is not run, no daemon is stopped for it, and the caller
// hears why.
#include "vc0_clients.h"
#include "clients/dhclient/dhclient.h"
#include "clients/dhcpcd/dhcpcd.h"

#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace
{

// What a user (or time) does to the tree between the release and the renewal.
struct SChange
{
    const char* What;
    std::function<void(CFixtureTree&)> Change;
    bool Runs; // the command still stands
};

// Root's files as a release found them, and a user's folder beside them.
void LayRootsFiles(CFixtureTree& tree)
{
    tree.Link("/proc/thread-self/ns/net", "net:[4026531840]");
    tree.Write("/etc/dhcp/hook", "#!/bin/sh\n");
    tree.Write("/etc/dhcp/dhclient.conf", "timeout 10;\n");
    tree.Write("/etc/dhcpcd.conf", "option netbios_name_servers\n");
    tree.CopyFixture("dhclient/dhclient.leases", DHCLIENT_VC0_LEASES);
    tree.Write("/home/user/hook", "#!/bin/sh\ntouch /ran\n");
    tree.Chmod("/home/user", 0777);
    tree.Write("/tmp/.keep", "");
    tree.Chmod("/tmp", 01777);
}

void Replace(CFixtureTree& tree, const char* path, const char* target)
{
    std::filesystem::remove(tree.Root() + path);
    tree.Link(path, target);
}

const SChange DHCLIENT_CHANGES[] = {
    {"nothing changed", [](CFixtureTree&) {}, true},
    {"the pid file is gone with its daemon", [](CFixtureTree& tree)
     { std::filesystem::remove(tree.Root() + "/run/dhclient.vc0.pid"); }, true},
    {"a user created the script, missing at the release, in /tmp",
     [](CFixtureTree& tree) { tree.Write("/tmp/hook", "#!/bin/sh\ntouch /ran\n"); }, false},
    {"the script became a link into a user's folder",
     [](CFixtureTree& tree) { Replace(tree, "/etc/dhcp/hook", "/home/user/hook"); }, false},
    {"the configuration file is gone", [](CFixtureTree& tree)
     { std::filesystem::remove(tree.Root() + "/etc/dhcp/dhclient.conf"); }, false},
    {"the lease file became writable by a group",
     [](CFixtureTree& tree) { tree.Chmod(DHCLIENT_VC0_LEASES, 0664); }, false},
    {"the pid file's folder became writable by a group",
     [](CFixtureTree& tree) { tree.Chmod("/run", 0775); }, false},
};

Command DhclientOptionsFor(const char* change)
{
    const bool tmpScript = std::string_view(change).find("/tmp") != std::string_view::npos;
    return {"-sf", tmpScript ? "/tmp/hook" : "/etc/dhcp/hook",
            "-cf", "/etc/dhcp/dhclient.conf",
            "-pf", "/run/dhclient.vc0.pid",
            "-lf", "/var/lib/dhcp/dhclient.vc0.leases"};
}

// No daemon: the renewal starts one with the options the release stored.
TEST(DhclientTrust, StoredOptionsAreCheckedBeforeTheyRun)
{
    for (const SChange& c : DHCLIENT_CHANGES)
    {
        CFixtureTree tree;
        LayRootsFiles(tree);
        tree.Write("/run/.keep", "");
        CRecordedSystem system(tree.Root());
        system.Programs->Installed = {"/usr/sbin/dhclient"};
        system.Programs->OnRun = [](const Command&) { return Exited(1); };
        CReleasedLinks released(system.Access.Files());
        released.Remember({VC0.Index, "vc0", "dhclient", 1700000000, DhclientOptionsFor(c.What)});
        const CProcessTable processes(system.Access, {{"dhclient", DHCLIENT_PROGRAM}});
        CDhclient client(system.Access, processes, released);
        c.Change(tree);

        const DWORD result = client.Renew(VC0);
        if (c.Runs)
        {
            EXPECT_EQ(result, ERROR_GEN_FAILURE) << c.What;
            EXPECT_EQ(system.Programs->Runs.size(), 1u) << c.What;
        }
        else
        {
            EXPECT_EQ(result, ERROR_INVALID_OWNER) << c.What;
            EXPECT_TRUE(system.Programs->Runs.empty()) << c.What;
        }
        EXPECT_TRUE(released.Find(VC0.Index, "vc0")) << c.What;
    }
}

// A running daemon's own options, trusted when the snapshot read them: a release or renewal
// that would repeat a file changed since leaves the daemon as it is.
TEST(DhclientTrust, ARunningDaemonIsLeftAloneForAFileChangedSinceItWasSeen)
{
    for (const bool renew : {false, true})
        for (const SChange& c : DHCLIENT_CHANGES)
        {
            if (std::string_view(c.What).find("/tmp") != std::string_view::npos)
                continue; // a daemon's untrusted script is left out from the start
            CFixtureTree tree;
            LayRootsFiles(tree);
            tree.Write("/run/dhclient.vc0.pid", "300\n");
            Command arguments{"/sbin/dhclient", "-4"};
            for (const std::string& option : DhclientOptionsFor(c.What))
                arguments.push_back(option);
            arguments.push_back("vc0");
            std::string cmdline;
            for (const std::string& argument : arguments)
                (cmdline += argument) += '\0';
            tree.Process(300, "dhclient", 'S', cmdline);
            CRecordedSystem system(tree.Root());
            system.Programs->Installed = {"/usr/sbin/dhclient"};
            system.Programs->Alive = {300};
            // The daemon ends when the layer stops it; the command that follows fails.
            system.Programs->OnSignal = [&](int pid, int) { system.Programs->End(pid); };
            system.Programs->OnRun = [&](const Command&) { return Exited(1); };
            CReleasedLinks released(system.Access.Files());
            const CProcessTable processes(system.Access, {{"dhclient", DHCLIENT_PROGRAM}});
            CDhclient client(system.Access, processes, released);
            ASSERT_TRUE(client.Manages(VC0)) << c.What;
            c.Change(tree);

            const DWORD result = renew ? client.Renew(VC0) : client.Release(VC0);
            const char* action = renew ? "renew" : "release";
            if (c.Runs)
            {
                EXPECT_EQ(result, ERROR_GEN_FAILURE) << action << ": " << c.What;
                EXPECT_FALSE(system.Programs->Runs.empty()) << action << ": " << c.What;
            }
            else
            {
                EXPECT_EQ(result, ERROR_INVALID_OWNER) << action << ": " << c.What;
                EXPECT_TRUE(system.Programs->Runs.empty()) << action << ": " << c.What;
                EXPECT_TRUE(system.Programs->Signals.empty()) << action << ": " << c.What;
            }
        }
}

const SChange DHCPCD_CHANGES[] = {
    {"nothing changed", [](CFixtureTree&) {}, true},
    {"the configuration file is gone",
     [](CFixtureTree& tree) { std::filesystem::remove(tree.Root() + "/etc/dhcpcd.conf"); }, false},
    {"the configuration file became a link into a user's folder",
     [](CFixtureTree& tree) { Replace(tree, "/etc/dhcpcd.conf", "/home/user/hook"); }, false},
    {"the configuration file became writable by others",
     [](CFixtureTree& tree) { tree.Chmod("/etc/dhcpcd.conf", 0666); }, false},
};

// A daemon of one link, gone with the release: the renewal runs the stored start command.
TEST(DhcpcdTrust, AStoredStartCommandIsCheckedBeforeItRuns)
{
    for (const SChange& c : DHCPCD_CHANGES)
    {
        CFixtureTree tree;
        LayRootsFiles(tree);
        CRecordedSystem system(tree.Root());
        system.Programs->Installed = {DHCPCD};
        system.Programs->OnRun = [](const Command&) { return Exited(1); };
        CReleasedLinks released(system.Access.Files());
        const Command start{DHCPCD, "-4", "-f", "/etc/dhcpcd.conf", "--", "vc0"};
        released.Remember({VC0.Index, "vc0", "dhcpcd", 1700000000, start});
        const CProcessTable processes(system.Access, {{"dhcpcd", DHCPCD_PROGRAM}});
        CDhcpcd client(system.Access, processes, released);
        c.Change(tree);

        const DWORD result = client.Renew(VC0);
        EXPECT_EQ(result, c.Runs ? ERROR_GEN_FAILURE : ERROR_INVALID_OWNER) << c.What;
        EXPECT_EQ(system.Programs->Runs.size(), c.Runs ? 1u : 0u) << c.What;
    }
}

// A manager that gave the link back and takes no further command is started again with the
// stored command: one that no longer stands leaves the running manager as it is.
TEST(DhcpcdTrust, AManagerIsNotStoppedForAStartCommandThatNoLongerStands)
{
    for (const SChange& c : DHCPCD_CHANGES)
    {
        if (c.Runs)
            continue; // a manager started again is the manager tests' business
        CFixtureTree tree;
        LayRootsFiles(tree);
        tree.Write("/run/dhcpcd/pid", "500\n");
        tree.Process(500, "dhcpcd", 'S', std::string("dhcpcd: [manager] [ip4]\0", 24));
        CRecordedSystem system(tree.Root());
        system.Programs->Installed = {DHCPCD};
        system.Programs->Alive = {500};
        system.Programs->OnSignal = [&](int, int) { system.Programs->Alive.clear(); };
        CReleasedLinks released(system.Access.Files());
        const Command start{DHCPCD, "-b", "--nodev", "-4", "-f", "/etc/dhcpcd.conf"};
        released.Remember({VC0.Index, "vc0", "dhcpcd", 1700000000, start});
        const CProcessTable processes(system.Access, {{"dhcpcd", DHCPCD_PROGRAM}});
        CDhcpcd client(system.Access, processes, released);
        c.Change(tree);

        EXPECT_EQ(client.Renew(VC0), ERROR_INVALID_OWNER) << c.What;
        EXPECT_TRUE(system.Programs->Signals.empty()) << c.What;
        EXPECT_TRUE(system.Programs->Runs.empty()) << c.What;
        EXPECT_TRUE(released.Find(VC0.Index, "vc0")) << c.What;
    }
}

} // namespace
