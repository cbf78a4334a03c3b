// Whom the layer believes: a DHCP client process only when root runs the installed program,
// of its command line only the listed options and paths only root can have chosen, and of a
// file another process names only a regular one of bounded size.
#include "fixture_tree.h"
#include "clients/dhclient/dhclient.h"
#include "clients/dhclient/dhclient_commands.h"
#include "clients/dhcp_clients.h"
#include "clients/released_links.h"
#include "system/client_limits.h"
#include "system/process_table.h"
#include "system/text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

namespace
{

using Args = std::vector<std::string>;
// The tree links both this thread's network namespace and each laid process to this same text, so
// the scan counts those processes as running in this network.
constexpr const char* OWN_NETWORK = "net:[4026531840]";

// Joins the arguments with a NUL after each one, as a process's cmdline file holds them:
// {"dhclient", "vc0"} gives "dhclient\0vc0\0".
std::string Cmdline(const Args& arguments)
{
    std::string text;
    for (const std::string& argument : arguments)
        (text += argument) += '\0';
    return text;
}

// Every link built here has the same 7 and true, so only the name tells two links apart.
SDhcpLink Link(const char* name)
{
    return {7, name, true};
}

// The lease a user invents: a server, WINS servers and times of their choosing.
constexpr std::string_view INVENTED_LEASE = R"(lease {
  interface "vc0";
  fixed-address 10.66.66.10;
  option dhcp-server-identifier 10.66.66.66;
  option netbios-name-servers 10.66.66.67;
  option dhcp-lease-time 4000000000;
  renew 4 2030/01/01 00:00:00;
  rebind 4 2030/01/01 00:00:00;
  expire 4 2037/01/01 00:00:00;
}
)";

// Each case lays one process, pid 100. The table keeps it only when both the real and the
// effective user are 0 and its program path is a listed one, either exactly or followed by "
// (deleted)". The path is compared whole, so "/x/usr/sbin/dhclient" is refused even though it ends
// with an installed path.
TEST(ProcessTrust, OnlyRootRunningTheInstalledProgramCounts)
{
    // The only program paths the table accepts for a process named dhclient.
    constexpr std::string_view PROGRAMS[] = {"/usr/sbin/dhclient", "/sbin/dhclient"};
    struct
    {
        const char* What;
        int Uid, Euid;
        std::string_view Exe;
        bool Kept;
    } cases[] = {
        {"root, installed program", 0, 0, "/usr/sbin/dhclient", true},
        {"root, the other installed path", 0, 0, "/sbin/dhclient", true},
        {"root, program replaced by an upgrade", 0, 0, "/usr/sbin/dhclient (deleted)", true},
        {"a user", 1000, 1000, "/usr/sbin/dhclient", false},
        {"a user's set-user-id program", 1000, 0, "/usr/sbin/dhclient", false},
        {"root that dropped to a user", 0, 1000, "/usr/sbin/dhclient", false},
        {"root running a copy elsewhere", 0, 0, "/home/user/dhclient", false},
        {"root running another client", 0, 0, "/usr/sbin/dhcpcd", false},
        {"root running a program whose name merely ends alike", 0, 0, "/x/usr/sbin/dhclient",
         false},
    };
    for (const auto& c : cases)
    {
        // A fresh tree for each case, so a process laid for one case never shows up in the next.
        CFixtureTree tree;
        tree.Link("/proc/thread-self/ns/net", OWN_NETWORK);
        tree.Process(100, "dhclient", 'S', Cmdline({"dhclient", "vc0"}), OWN_NETWORK, c.Uid, c.Euid,
                     c.Exe);
        const CSystemFiles files(tree.Root());
        const CSystemAccess access = FilesOnlyAccess(files);
        const CProcessTable table(access, {{"dhclient", PROGRAMS}});
        // Processes() and IsRunningHere must agree: a refused process is neither listed nor
        // counted as running here.
        EXPECT_EQ(table.Processes().size(), c.Kept ? 1u : 0u) << c.What;
        EXPECT_EQ(table.IsRunningHere(100), c.Kept) << c.What;
    }
}

// The first two fields of the Uid line, the real and the effective user, must both read as the id.
// "00" does not count as 0. A line with a single field, a status without a Uid line and an empty
// status all give false.
TEST(ProcessTrust, RealAndEffectiveUserFromStatus)
{
    EXPECT_TRUE(StatusRunsAs("Name:\tdhclient\nUid:\t0\t0\t0\t0\nGid:\t0\t0\t0\t0\n", 0));
    EXPECT_TRUE(StatusRunsAs("Uid:\t102\t102\t102\t102\n", 102));
    EXPECT_FALSE(StatusRunsAs("Uid:\t102\t102\t102\t102\n", 0));
    EXPECT_FALSE(StatusRunsAs("Uid:\t1000\t0\t0\t0\n", 0));
    EXPECT_FALSE(StatusRunsAs("Uid:\t0\t1000\t0\t0\n", 0));
    EXPECT_FALSE(StatusRunsAs("Uid:\t00\t0\t0\t0\n", 0));
    EXPECT_FALSE(StatusRunsAs("Uid:\t0\n", 0));
    EXPECT_FALSE(StatusRunsAs("Name:\tdhclient\n", 0));
    EXPECT_FALSE(StatusRunsAs("", 0));
}

// A root dhclient's command line as the layer keeps it: nullopt when the daemon is ignored.
TEST(DhclientTrust, OnlyListedOptionsAndTrustedPaths)
{
    // There are three outcomes. Options equal to nullopt means the daemon is ignored entirely.
    // Args{} means it is kept but nothing of its command line is repeated. Otherwise the listed
    // options are kept, without the program name or the link name. An untrusted script or an
    // unlisted option is only dropped, while an untrusted configuration, pid or lease file makes
    // the whole daemon ignored.
    struct
    {
        const char* What;
        Args Daemon;
        std::optional<Args> Options;
    } cases[] = {
        {"ifupdown's command line is kept whole",
         {"/sbin/dhclient", "-4", "-v", "-i", "-pf", "/run/dhclient.eth0.pid", "-lf",
          "/var/lib/dhcp/dhclient.eth0.leases", "-I", "-df", "/var/lib/dhcp/dhclient6.eth0.leases",
          "eth0"},
         Args{"-4", "-v", "-i", "-pf", "/run/dhclient.eth0.pid", "-lf",
              "/var/lib/dhcp/dhclient.eth0.leases", "-I", "-df",
              "/var/lib/dhcp/dhclient6.eth0.leases"}},
        {"a script root keeps in a root-only folder is kept",
         {"dhclient", "-sf", "/etc/dhcp/own-script", "eth0"},
         Args{"-sf", "/etc/dhcp/own-script"}},
        {"a script in a folder a user may write is left out",
         {"dhclient", "-sf", "/home/user/evil.sh", "eth0"},
         Args{}},
        {"a relative script is left out", {"dhclient", "-sf", "./evil.sh", "eth0"}, Args{}},
        {"a script root owns in a group-writable folder is left out",
         {"dhclient", "-sf", "/srv/shared/script", "eth0"},
         Args{}},
        {"a script that is a link to a root file in a user's folder is left out",
         {"dhclient", "-sf", "/home/user/link-to-script", "eth0"},
         Args{}},
        {"variables, server, port and the rest are never repeated",
         {"dhclient", "-e", "X=1", "-s", "10.0.0.1", "-p", "6767", "-g", "10.0.0.2", "-D", "LL",
          "-n", "--no-pid", "-w", "eth0"},
         Args{}},
        {"a configuration file below a world-writable folder, sticky as /tmp is: ignored (a user "
         "can create the name before root does)",
         {"dhclient", "-cf", "/tmp/qv/dhclient.conf", "eth0"},
         std::nullopt},
        {"a pid file a user could choose: ignored",
         {"dhclient", "-pf", "/home/user/pid", "eth0"},
         std::nullopt},
        {"a relative lease file: ignored",
         {"dhclient", "-lf", "./fake.leases", "eth0"},
         std::nullopt},
        {"a lease file in a user's folder: ignored",
         {"dhclient", "-lf", "/home/user/fake.leases", "eth0"},
         std::nullopt},
        {"a lease file a user may write: ignored",
         {"dhclient", "-lf", "/var/lib/dhcp/writable.leases", "eth0"},
         std::nullopt},
        {"a pid file not written yet, in a root-only folder",
         {"dhclient", "-pf", "/run/missing/dhclient.pid", "eth0"},
         Args{"-pf", "/run/missing/dhclient.pid"}},
        {"a pid file not written yet, in a user's folder: ignored",
         {"dhclient", "-pf", "/home/user/new/dhclient.pid", "eth0"},
         std::nullopt},
    };
    // One tree serves every case. Its modes make the verdicts: /home/user is 0777, /srv/shared is
    // group-writable at 0775, /tmp is sticky and world-writable, and writable.leases is 0666.
    // /run/missing and /home/user/new are never created, so those pid files are judged by the
    // folders above them.
    CFixtureTree tree;
    tree.Write("/run/dhclient.eth0.pid", "1\n");
    tree.Write("/var/lib/dhcp/dhclient.eth0.leases", "");
    tree.Write("/var/lib/dhcp/dhclient6.eth0.leases", "");
    tree.Write("/var/lib/dhcp/writable.leases", "");
    tree.Chmod("/var/lib/dhcp/writable.leases", 0666);
    tree.Write("/etc/dhcp/own-script", "");
    tree.Write("/srv/shared/script", "");
    tree.Chmod("/srv/shared", 0775);
    tree.Write("/home/user/evil.sh", "");
    tree.Write("/home/user/pid", "");
    tree.Write("/home/user/fake.leases", "");
    tree.Chmod("/home/user", 0777);
    // The link's target is the trusted own-script, yet the link lies in the user's folder, and the
    // script it names is still left out.
    tree.Link("/home/user/link-to-script", tree.Root() + "/etc/dhcp/own-script");
    tree.Write("/tmp/qv/dhclient.conf", "");
    tree.Chmod("/tmp", 01777);
    const CSystemFiles files(tree.Root());
    // JudgeNamed is the per-path verdict DhclientTrustedArguments applies to each path it meets on
    // the command line.
    const auto trusted = [&](std::string_view path) { return files.JudgeNamed(path); };
    for (const auto& c : cases)
    {
        const auto kept = DhclientTrustedArguments(c.Daemon, trusted);
        // ASSERT rather than EXPECT: the dereference of c.Options below must not run when the two
        // sides disagree.
        ASSERT_EQ(kept.has_value(), c.Options.has_value()) << c.What;
        if (kept)
        {
            // DhclientOptions takes the options out of the kept arguments and drops the program
            // and link names, as the expected lists show.
            EXPECT_EQ(DhclientOptions(*kept), *c.Options) << c.What;
        }
    }
}

// The attack: a user starts a program called dhclient that names the user's script, a root
// file as its pid file and the user's lease file. Nothing of it is read or repeated.
TEST(DhclientTrust, AUsersFakeClientIsIgnored)
{
    CFixtureTree tree;
    tree.Link("/proc/thread-self/ns/net", OWN_NETWORK);
    tree.Write("/home/user/fake.leases", INVENTED_LEASE);
    tree.Write("/home/user/evil.sh", "#!/bin/sh\n");
    tree.Write("/root/somefile", "keep\n");
    const Args attack{"dhclient",       "-sf", "/home/user/evil.sh",     "-pf",
                      "/root/somefile", "-lf", "/home/user/fake.leases", "vc0"};
    // As the user runs it; and the same command line under root, as a careless
    // administrator might start it, with the user's folder open to the user.
    tree.Process(4000, "dhclient", 'S', Cmdline(attack), OWN_NETWORK, 1000, 1000,
                 "/home/user/dhclient");
    // Both processes laid so far run as user 1000. The first also runs a program from the user's
    // folder, so each of them fails the process check before its command line is looked at.
    tree.Process(4001, "dhclient", 'S', Cmdline(attack), OWN_NETWORK, 1000, 1000);
    tree.Chmod("/home/user", 0777);
    const CSystemFiles files(tree.Root());
    const CSystemAccess clientsAccess = FilesOnlyAccess(files);
    CReleasedLinks clientsReleased(clientsAccess.Files());
    const CDhcpClients clients(clientsAccess, clientsReleased);
    // No client claims vc0, so neither the invented lease nor the script or pid file of the attack
    // is used.
    EXPECT_EQ(clients.ManagerOf(Link("vc0")), nullptr);

    // Laid after the first set of clients was built, so only the second scan below sees this
    // process. It has the fixture's default owner and program, and it is still refused because its
    // command line names the user's files.
    tree.Process(4002, "dhclient", 'S', Cmdline(attack), OWN_NETWORK);
    const CSystemAccess rootClientsAccess = FilesOnlyAccess(files);
    CReleasedLinks rootClientsReleased(rootClientsAccess.Files());
    const CDhcpClients rootClients(rootClientsAccess, rootClientsReleased);
    EXPECT_EQ(rootClients.ManagerOf(Link("vc0")), nullptr);
}

// A pid file only root could have written names a daemon; one in a folder a user may write
// names nothing (root would send its signals to the user's choice of process).
TEST(DhclientTrust, PidFilesOnlyFromRootOnlyFolders)
{
    CFixtureTree tree;
    tree.Link("/proc/thread-self/ns/net", OWN_NETWORK);
    tree.Process(4100, "dhclient", 'S', Cmdline({"dhclient", "-4", "vc0"}), OWN_NETWORK);
    tree.Write("/run/dhclient.vc0.pid", "4100\n");
    const CSystemFiles files(tree.Root());
    const CSystemAccess access = FilesOnlyAccess(files);
    // The table has no program list, and the pid still comes back from the file. The answer here
    // rests on the file's mode and its folder's mode, which are read again on each call.
    const CProcessTable table(access, {});
    EXPECT_EQ(table.PidFromFile("/run/dhclient.vc0.pid"), 4100);
    // A pid file anyone may write names no process.
    tree.Chmod("/run/dhclient.vc0.pid", 0666);
    EXPECT_EQ(table.PidFromFile("/run/dhclient.vc0.pid"), std::nullopt);
    tree.Chmod("/run/dhclient.vc0.pid", 0644);
    // The file is back to 0644, but its folder is now world-writable, so the file is still
    // refused: the folder is checked as well as the file.
    tree.Chmod("/run", 0777);
    EXPECT_EQ(table.PidFromFile("/run/dhclient.vc0.pid"), std::nullopt);
}

// A file named by another process: what each kind of non-file gives, and how fast.
TEST(FileReads, OnlyRegularFilesUpToTheLimit)
{
    CFixtureTree tree;
    tree.Write("/var/lib/dhcp/good.leases", "lease {}\n");
    tree.Write("/var/lib/dhcp/huge.leases", "");
    // 100 << 20 is 104857600 bytes, a sparse file above LEASE_FILE_LIMIT, as the nullopt expected
    // for it below shows.
    ASSERT_EQ(::truncate((tree.Root() + "/var/lib/dhcp/huge.leases").c_str(), 100 << 20), 0);
    tree.Write("/var/lib/dhcp/limit.leases", std::string(1000, 'x'));
    // A FIFO with no writer would block a plain open for reading. The timer started below catches
    // such a hang.
    ASSERT_EQ(::mkfifo((tree.Root() + "/var/lib/dhcp/fifo.leases").c_str(), 0644), 0);
    tree.Link("/var/lib/dhcp/shadow.leases", "/etc/shadow");
    // A link inside the tree to a readable lease is refused as well, so ReadNamed refuses links
    // and not only targets outside the tree.
    tree.Link("/var/lib/dhcp/inside.leases", tree.Root() + "/var/lib/dhcp/good.leases");
    const CSystemFiles files(tree.Root());

    // Every read from here on, including the FIFO and device checks, must finish within two
    // seconds in total.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(files.ReadNamed("/var/lib/dhcp/good.leases", LEASE_FILE_LIMIT), "lease {}\n");
    EXPECT_EQ(files.ReadNamed("/var/lib/dhcp/huge.leases", LEASE_FILE_LIMIT), std::nullopt);
    // The limit is inclusive and a file over it is refused rather than cut: 1000 bytes read whole
    // at a limit of 1000 and give nullopt at 999.
    EXPECT_EQ(files.ReadNamed("/var/lib/dhcp/limit.leases", 1000), std::string(1000, 'x'));
    EXPECT_EQ(files.ReadNamed("/var/lib/dhcp/limit.leases", 999), std::nullopt);
    EXPECT_EQ(files.ReadNamed("/var/lib/dhcp/fifo.leases", LEASE_FILE_LIMIT), std::nullopt);
    // Read refuses the FIFO as well, not only ReadNamed.
    EXPECT_EQ(files.Read("/var/lib/dhcp/fifo.leases", LEASE_FILE_LIMIT), std::nullopt);
    EXPECT_EQ(files.ReadNamed("/var/lib/dhcp/shadow.leases", LEASE_FILE_LIMIT), std::nullopt);
    EXPECT_EQ(files.ReadNamed("/var/lib/dhcp/inside.leases", LEASE_FILE_LIMIT), std::nullopt);
    EXPECT_EQ(files.ReadNamed("/var/lib/dhcp", LEASE_FILE_LIMIT), std::nullopt);
    // A relative path gives nullopt, even though the same path with a leading slash reads.
    EXPECT_EQ(files.ReadNamed("var/lib/dhcp/good.leases", LEASE_FILE_LIMIT), std::nullopt);

    // The real root: devices and links are no lease files either.
    const CSystemFiles system;
    EXPECT_EQ(system.Read("/dev/zero", LEASE_FILE_LIMIT), std::nullopt);
    EXPECT_EQ(system.ReadNamed("/dev/zero", LEASE_FILE_LIMIT), std::nullopt);
    EXPECT_EQ(system.ReadNamed("/dev/stdin", LEASE_FILE_LIMIT), std::nullopt);
    // The device checks above must not refuse every file: Read still returns this process's status
    // file within PROC_FILE_LIMIT.
    EXPECT_TRUE(system.Read("/proc/self/status", PROC_FILE_LIMIT).has_value());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

// A daemon whose lease file is a FIFO, a link to /etc/shadow, a huge, truncated or binary
// file: no lease, no hang, no abort; a truncated file gives what it holds.
TEST(FileReads, HostileLeaseFilesGiveNoLease)
{
    // Each case lays the lease file its own way. A dhclient, pid 200, names that file with -lf,
    // and the case states whether a lease comes out.
    struct
    {
        const char* What;
        // Called with the tree and the lease path to lay whatever that case's file is.
        std::function<void(CFixtureTree&, const std::string&)> Lay;
        bool Lease;
    } cases[] = {
        {"a FIFO no one writes",
         [](CFixtureTree& tree, const std::string& path)
         {
             // mkfifo does not create parent folders, so the lease folder is made first.
             std::filesystem::create_directories(tree.Root() + "/var/lib/dhcp");
             ASSERT_EQ(::mkfifo((tree.Root() + path).c_str(), 0644), 0);
         },
         false},
        {"a link to /etc/shadow", [](CFixtureTree& tree, const std::string& path)
         { tree.Link(path, "/etc/shadow"); }, false},
        {"100 MB",
         [](CFixtureTree& tree, const std::string& path)
         {
             tree.Write(path, INVENTED_LEASE);
             // The invented lease is written, then grown to 100 << 20 bytes.
             ASSERT_EQ(::truncate((tree.Root() + path).c_str(), 100 << 20), 0);
         },
         false},
        {"binary",
         [](CFixtureTree& tree, const std::string& path)
         {
             // Taking sizeof BYTES - 1 keeps the embedded NULs and drops only the terminator; a
             // string_view built from the pointer alone would stop at the first NUL.
             constexpr char BYTES[] = "\0\xff{\"}\0lease {\x80\x01;";
             tree.Write(path, std::string_view(BYTES, sizeof BYTES - 1));
         },
         false},
        {"truncated in its last block",
         [](CFixtureTree& tree, const std::string& path)
         {
             const std::string text = ReadFixture("dhclient/dhclient.vc1.leases");
             // The fixture's leases are followed by an unfinished block. A lease is still
             // expected, so the complete blocks before the cut are used.
             tree.Write(path, text + "lease {\n  interface \"vc1\";\n  fixed-addr");
         },
         true},
    };
    for (const auto& c : cases)
    {
        CFixtureTree tree;
        tree.Link("/proc/thread-self/ns/net", OWN_NETWORK);
        const std::string leases = "/var/lib/dhcp/dhclient.vc1.leases";
        c.Lay(tree, leases);
        tree.Process(200, "dhclient", 'S', Cmdline({"dhclient", "-lf", leases, "vc1"}));
        const CSystemFiles files(tree.Root());
        const auto started = std::chrono::steady_clock::now();
        const CSystemAccess clientsAccess = FilesOnlyAccess(files);
        CReleasedLinks clientsReleased(clientsAccess.Files());
        const CDhcpClients clients(clientsAccess, clientsReleased);
        // A link out of the tree leaves the daemon unknown; on the real root it names a
        // root file, which is not opened through a link.
        const CDhcpClient* client = clients.ManagerOf(Link("vc1"));
        // LeaseOf is asked only when some client manages vc1, and no manager counts as no lease.
        const auto lease = client ? LeaseOf(*client, Link("vc1")) : std::nullopt;
        EXPECT_EQ(lease.has_value(), c.Lease) << c.What;
        // Each case must finish within two seconds, so a read that blocks on the FIFO or crawls
        // through 100 MB fails here.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << c.What;
    }
}

// dhclient rewrites its lease file while the dialog reads it; a read sees the file as it was
// or as it became, never more than the limit.
TEST(FileReads, AFileReplacedWhileReadIsOneVersionOrTheOther)
{
    CFixtureTree tree;
    // The large text is above the 100000-byte limit used by the reads below, while the small one
    // is below it.
    const std::string small(1000, 'a'), large(200000, 'b');
    tree.Write("/var/lib/dhcp/x.leases", small);
    const CSystemFiles files(tree.Root());
    // Atomic, so the reading thread's store is seen by the writer's loop without a data race.
    std::atomic<bool> stop = false;
    std::thread writer(
        [&]
        {
            const std::string path = tree.Root() + "/var/lib/dhcp/x.leases";
            const std::string temporary = path + ".new";
            // Even passes replace the file by renaming a fresh copy over it; odd passes append
            // "grown". Passes 0, 4, 8 and so on write the large text, and passes 2, 6 and so on
            // the small one.
            for (int i = 0; !stop; ++i)
            {
                // Replaced as dhclient replaces it, and grown in place.
                if (i % 2 == 0)
                {
                    tree.Write("/var/lib/dhcp/x.leases.new", i % 4 == 0 ? large : small);
                    std::rename(temporary.c_str(), path.c_str());
                }
                else if (FILE* file = std::fopen(path.c_str(), "a"))
                {
                    std::fputs("grown", file);
                    std::fclose(file);
                }
            }
        });
    for (int i = 0; i < 300; ++i)
    {
        // A large version gives nullopt and is skipped. Any text that comes back must be within
        // the limit and must begin with the small text, or be empty, so no read mixes the two
        // versions.
        const auto text = files.ReadNamed("/var/lib/dhcp/x.leases", 100000);
        if (text)
        {
            EXPECT_LE(text->size(), 100000u);
            EXPECT_TRUE(text->starts_with(small) || text->empty()) << text->substr(0, 10);
        }
    }
    // Set before the join, since the writer loops until it sees the flag.
    stop = true;
    writer.join();
}

} // namespace
