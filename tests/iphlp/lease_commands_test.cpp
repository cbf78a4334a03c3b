// The command lines the layer gives the DHCP clients: every interface name stays an
// operand (after "--" for dhcpcd; refused for dhclient when it would read as an option),
// and commands to a running daemon repeat the files it was started with.
#include "system/process/child_process.h"
#include "clients/dhclient/dhclient_commands.h"
#include "clients/dhcpcd/dhcpcd_commands.h"
#include "clients/dhcp_client.h"
#include <iphlpapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Args = std::vector<std::string>;
// Every expected command starts with this path, while the daemons' own first arguments are
// "/sbin/dhclient" or "dhclient", so the first element comes from the program argument and never
// from the daemon.
const std::string DHCLIENT = "/usr/sbin/dhclient";
const std::string DHCPCD = "/usr/sbin/dhcpcd";

// One running dhclient and the three commands expected from it. Each command keeps the daemon's
// file options in their original order and puts its own mode flag right after the program.
struct SDhclientCase
{
    const char* What;
    Args Daemon; // /proc/PID/cmdline of the running client
    // Release adds "-r" and the interface, Stop adds "-x" and no interface, and Start adds "-nw"
    // and the interface.
    Args Release, Stop, Start;
};

// The first case keeps every option and changes only the program. The second drops the mode "-1"
// and keeps "-cf". The third keeps "-sf" with its value "-x", even though "-x" is also the stop
// flag. It drops "-d", "-e IF_METRIC=100", "-p 67", "-nw", "-D LL" and "--no-pid".
const SDhclientCase DHCLIENT_CASES[] = {
    {"Debian ifupdown",
     {"/sbin/dhclient", "-4", "-v", "-i", "-pf", "/run/dhclient.eth0.pid", "-lf",
      "/var/lib/dhcp/dhclient.eth0.leases", "-I", "-df", "/var/lib/dhcp/dhclient6.eth0.leases",
      "eth0"},
     {DHCLIENT, "-r", "-4", "-v", "-i", "-pf", "/run/dhclient.eth0.pid", "-lf",
      "/var/lib/dhcp/dhclient.eth0.leases", "-I", "-df", "/var/lib/dhcp/dhclient6.eth0.leases",
      "eth0"},
     {DHCLIENT, "-x", "-4", "-v", "-i", "-pf", "/run/dhclient.eth0.pid", "-lf",
      "/var/lib/dhcp/dhclient.eth0.leases", "-I", "-df", "/var/lib/dhcp/dhclient6.eth0.leases"},
     {DHCLIENT, "-nw", "-4", "-v", "-i", "-pf", "/run/dhclient.eth0.pid", "-lf",
      "/var/lib/dhcp/dhclient.eth0.leases", "-I", "-df", "/var/lib/dhcp/dhclient6.eth0.leases",
      "eth0"}},
    {"bare, once, own configuration",
     {"dhclient", "-1", "-cf", "/etc/dhcp/my.conf", "eth0"},
     {DHCLIENT, "-r", "-cf", "/etc/dhcp/my.conf", "eth0"},
     {DHCLIENT, "-x", "-cf", "/etc/dhcp/my.conf"},
     {DHCLIENT, "-nw", "-cf", "/etc/dhcp/my.conf", "eth0"}},
    {"a value that looks like an interface or a mode stays a value; unlisted options go",
     {"dhclient", "-d", "-e", "IF_METRIC=100", "-sf", "-x", "-p", "67", "-nw", "-D", "LL",
      "--no-pid", "eth0"},
     {DHCLIENT, "-r", "-sf", "-x", "eth0"},
     {DHCLIENT, "-x", "-sf", "-x"},
     {DHCLIENT, "-nw", "-sf", "-x", "eth0"}},
};

TEST(DhclientCommands, RepeatTheDaemonsFilesWithoutItsModeOrInterfaces)
{
    for (const SDhclientCase& c : DHCLIENT_CASES)
    {
        // The daemon's arguments are read once, and the same option list feeds all three builders.
        // Because of this, a builder may not change the list.
        const Args options = DhclientOptions(c.Daemon);
        // Each case's daemon line ends in its one interface, so the last argument is taken as the
        // name.
        const std::string name = c.Daemon.back();
        EXPECT_EQ(DhclientRelease(DHCLIENT, options, name), c.Release) << c.What;
        EXPECT_EQ(DhclientStop(DHCLIENT, options), c.Stop) << c.What;
        EXPECT_EQ(DhclientStart(DHCLIENT, options, {name}), c.Start) << c.What;
    }
}

// With no options, both files are the defaults. DhclientFileOptions names per-interface files. A
// "-pf" path is used as given, but "-lf leases" still leaves the default lease file.
TEST(DhclientCommands, FilesNamedByTheOptionsOrTheDefaults)
{
    struct
    {
        Args Options;
        std::string PidFile, LeaseFile;
    } cases[] = {
        {{}, "/run/dhclient.pid", "/var/lib/dhcp/dhclient.leases"},
        {DhclientFileOptions("eth0"), "/run/dhclient.eth0.pid",
         "/var/lib/dhcp/dhclient.eth0.leases"},
        {{"-lf", "leases", "-pf", "/run/x.pid"}, "/run/x.pid", "/var/lib/dhcp/dhclient.leases"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(DhclientPidFile(c.Options), c.PidFile);
        EXPECT_EQ(DhclientLeaseFile(c.Options), c.LeaseFile);
    }
}

// One dhcpcd daemon, and the release and start commands expected for an interface name.
struct SDhcpcdCase
{
    const char* What;
    SDhcpcdDaemon Daemon;
    std::string Name;
    Args Release, Start;
};

// Each name follows "--", including "-r" and "--help", so dhcpcd reads it as an interface and
// never as an option. The daemon's family ("-4" or nothing) comes before the action flag.
const SDhcpcdCase DHCPCD_CASES[] = {
    {"per link, IPv4",
     {false, "-4", "/run/dhcpcd/eth0-4.sock", 10, {}, {}},
     "eth0",
     {DHCPCD, "-4", "-k", "--", "eth0"},
     {DHCPCD, "-4", "-f", "/etc/dhcpcd.conf", "--", "eth0"}},
    {"per link, both families",
     {false, "", "/run/dhcpcd/eth0.sock", 10, {}, {}},
     "eth0",
     {DHCPCD, "-k", "--", "eth0"},
     {DHCPCD, "-f", "/etc/dhcpcd.conf", "--", "eth0"}},
    {"a name that is an option",
     {false, "-4", "/run/dhcpcd/-r-4.sock", 10, {}, {}},
     "-r",
     {DHCPCD, "-4", "-k", "--", "-r"},
     {DHCPCD, "-4", "-f", "/etc/dhcpcd.conf", "--", "-r"}},
    {"a name that asks for help",
     {false, "-4", "/run/dhcpcd/--help-4.sock", 10, {}, {}},
     "--help",
     {DHCPCD, "-4", "-k", "--", "--help"},
     {DHCPCD, "-4", "-f", "/etc/dhcpcd.conf", "--", "--help"}},
};

TEST(DhcpcdCommands, NameTheLinkAfterTheEndOfOptionsInTheDaemonsFamily)
{
    for (const SDhcpcdCase& c : DHCPCD_CASES)
    {
        // Release is the program, the family, "-k", "--" and the name. An empty family adds no
        // argument at all.
        EXPECT_EQ(DhcpcdRelease(DHCPCD, c.Daemon, c.Name), c.Release) << c.What;
        // The start command is filled from the case's family plus a configuration file, which
        // comes out as "-f" and the path before "--".
        SDhcpcdStart start;
        start.Program = DHCPCD;
        start.Family = c.Daemon.Family;
        start.ConfigFile = "/etc/dhcpcd.conf";
        EXPECT_EQ(DhcpcdStart(start, c.Name), c.Start) << c.What;
    }
    // These three builders take no program, and their commands begin with "dhcpcd" itself. Each
    // still ends its options with "--", so "-r", "--help" and "-x" stay interface names.
    EXPECT_EQ(DhcpcdManagerRelease("-r"), (Args{"dhcpcd", "-k", "--", "-r"}));
    EXPECT_EQ(DhcpcdRenewMessage("--help"), (Args{"dhcpcd", "-N", "--", "--help"}));
    EXPECT_EQ(DhcpcdManagerTakeUp("-x"), (Args{"dhcpcd", "-n", "--", "-x"}));
    // Without a configuration file, no "-f" pair appears.
    SDhcpcdStart bare;
    bare.Program = DHCPCD;
    bare.Family = "-4";
    EXPECT_EQ(DhcpcdStart(bare, "eth0"), (Args{DHCPCD, "-4", "--", "eth0"}));
}

// Names are kept from separate "-o" values and from attached "-oNAME". They are also kept from
// "--option=NAME" and "--option NAME". A comma list is split and its spaces are trimmed, and a
// repeat is kept once.
TEST(DhcpcdCommands, RestartKeepsOnlyRequestableOptionNames)
{
    // What a command line asks for with "-o", as far as /proc still shows it.
    const struct
    {
        // One command line as /proc shows it, and the option names expected to be taken from it.
        Args CommandLine;
        Args Kept;
    } cases[] = {
        {{"dhcpcd", "-4", "-o", "netbios_scope", "-o", "netbios_node_type", "eth0"},
         {"netbios_scope", "netbios_node_type"}},
        {{"dhcpcd", "-onetbios_scope", "--option=ntp_servers", "--option", "interface_mtu"},
         {"netbios_scope", "ntp_servers", "interface_mtu"}},
        {{"dhcpcd", "-o", "netbios_name_servers,netbios_scope, domain_name"},
         {"netbios_name_servers", "netbios_scope", "domain_name"}},
        {{"dhcpcd", "-o", "netbios_scope", "-o", "netbios_scope"}, {"netbios_scope"}},
        // Paths, flags, unknown names and anything after the end of options never pass.
        {{"dhcpcd", "-o", "/etc/shadow", "-o", "-x", "-o", "--script=/tmp/s", "-o", "vendor_x"},
         {}},
        {{"dhcpcd", "-o", "netbios_scope;rm", "-o", "../netbios_scope", "-o", ""}, {}},
        {{"dhcpcd", "--", "-o", "netbios_scope"}, {}},
        {{"dhcpcd", "-o"}, {}},
        // The title dhcpcd gives itself shows none.
        {{"dhcpcd: [manager] [ip4]                    "}, {}},
    };
    // The last argument labels a failure, because the case lines differ there.
    for (const auto& c : cases)
        EXPECT_EQ(DhcpcdRequestedOptions(c.CommandLine), c.Kept) << c.CommandLine.back();

    // A lease's options name what was asked for where the command line no longer does.
    EXPECT_EQ(DhcpcdOptionsOfCodes({1, 3, 6, 44, 46, 47, 51, 54, 47, 224, 255}),
              (Args{"domain_name_servers", "netbios_name_servers", "netbios_node_type",
                    "netbios_scope"}));

    // Start builds a command again from a request list. Entries that are not requestable names are
    // filtered here too.
    SDhcpcdStart start;
    start.Program = DHCPCD;
    start.Family = "-4";
    start.ConfigFile = "/etc/dhcpcd.conf";
    // Only the two known names survive, in their given order, and each becomes its own "-o" pair
    // before "--". The script flag and the path are dropped.
    start.Requested = {"netbios_scope", "--script=/tmp/s", "/etc/shadow", "ntp_servers"};
    EXPECT_EQ(DhcpcdStart(start, "eth0"),
              (Args{DHCPCD, "-4", "-f", "/etc/dhcpcd.conf", "-o", "netbios_scope", "-o",
                    "ntp_servers", "--", "eth0"}));
    // With NoDev set, the expected manager command has "-b" and "--nodev" before the family. It
    // has no "--" and no interface, because a manager is given no link.
    start.NoDev = true;
    EXPECT_EQ(DhcpcdManagerStart(start),
              (Args{DHCPCD, "-b", "--nodev", "-4", "-f", "/etc/dhcpcd.conf", "-o", "netbios_scope",
                    "-o", "ntp_servers"}));
    // A released link stays off a manager started again, matched as its name alone.
    EXPECT_EQ(DhcpcdDenyArguments({"eth0", "wl*", "a[1]", "b,c", "-r"}),
              (Args{"-Z", "eth0", "-Z", "wl\\*", "-Z", "a\\[1]", "-Z", "-r"}));
}

// dhcpcd rewrites its title into one padded argument. The family has to come from the bracketed
// tags in that argument.
TEST(DhcpcdCommands, FamilyFromTheRewrittenProcessTitle)
{
    // As /proc/PID/cmdline reads after dhcpcd set its title: one padded argument.
    const struct
    {
        const char* Title;
        const char* Family;
    } cases[] = {
        {"dhcpcd: [manager] [ip4]                    ", "-4"},
        {"dhcpcd: [manager] [ip4] [ip6]              ", ""},
        {"dhcpcd: eth0 [ip6]", "-6"},
        {"dhcpcd: [ip4]x [ip6]", "-6"}, // an interface named "[ip4]x"
    };
    // The title goes in as a one-element argument list, the same shape /proc gives. "[ip4]" alone
    // gives "-4", and both tags give "". An interface named "[ip4]x" does not count as the IPv4
    // tag.
    for (const auto& c : cases)
        EXPECT_EQ(DhcpcdFamilyFromTitle({c.Title}), c.Family) << c.Title;
}

// A path-safe name is non-empty and not "." or "..". It has no "/" or NUL and at most 15
// characters, so "abcdefghijklmno" passes and one more letter fails. A dhclient-safe name only
// must not start with "-".
TEST(InterfaceNames, SafeForPathsAndForDhclient)
{
    const struct
    {
        std::string Name;
        bool Safe, ForDhclient;
    } cases[] = {
        {"eth0", true, true},
        {"-r", true, false},
        {"--help", true, false},
        {"wlp0s20f3.100", true, true},
        {"", false, false},
        {".", false, true},
        {"..", false, true},
        {"a/b", false, true},
        {"../../etc", false, true},
        {"abcdefghijklmno", true, true},
        {"abcdefghijklmnop", false, true},
        {std::string("a\0b", 3), false, true},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(IsSafeInterfaceName(c.Name), c.Safe) << c.Name;
        // The expectation forces false for the empty name, whatever ForDhclient says.
        EXPECT_EQ(IsDhclientSafeName(c.Name), c.ForDhclient && !c.Name.empty()) << c.Name;
    }
}

// A run that never started maps to ERROR_NOT_SUPPORTED, and a timed-out run maps to ERROR_TIMEOUT.
// Exit 0 maps to NO_ERROR whatever the output. Exit 1 with "Permission denied" or "Operation not
// permitted" maps to access denied, and any other failure maps to ERROR_GEN_FAILURE.
TEST(ClientRuns, EndingsMapToErrorNumbers)
{
    const struct
    {
        SProgramRun Run;
        DWORD Error;
    } cases[] = {
        {{false, false, -1, ""}, ERROR_NOT_SUPPORTED},
        {{true, true, -1, ""}, ERROR_TIMEOUT},
        {{true, false, 0, "whatever it says"}, NO_ERROR},
        {{true, false, 1, "open: Permission denied\n"}, ERROR_ACCESS_DENIED},
        {{true, false, 1, "dhcpcd: ps_root_start: Operation not permitted\n"}, ERROR_ACCESS_DENIED},
        {{true, false, 1, "dhcpcd not running\n"}, ERROR_GEN_FAILURE},
        {{true, false, 2, ""}, ERROR_GEN_FAILURE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOfRun(c.Run), c.Error) << c.Run.Output;
}

TEST(ClientRuns, StartByAbsolutePathWithACleanEnvironmentAndNoShell)
{
    // The variable is set in the test process. The env output below lists only PATH and LANG, so
    // the child's environment is built fresh and not inherited.
    setenv("QUORVEL_LEAK", "1", 1);
    const SProgramRun env = RunProgram({"/usr/bin/env"}, Milliseconds(5000));
    ASSERT_TRUE(env.Started);
    EXPECT_EQ(env.Output, "PATH=/usr/sbin:/usr/bin:/sbin:/bin\nLANG=C\n");
    // An argument is one argument: nothing expands it.
    const SProgramRun echo = RunProgram({"/bin/echo", "$(id) ; -r"}, Milliseconds(5000));
    EXPECT_EQ(echo.Output, "$(id) ; -r\n");
    // A bare program name is not searched on PATH, so the run never starts.
    EXPECT_FALSE(RunProgram({"echo", "x"}, Milliseconds(5000)).Started);
    // A limit of 100 ms against a 5-second sleep must end as a timeout.
    const SProgramRun slow = RunProgram({"/bin/sleep", "5"}, Milliseconds(100));
    EXPECT_TRUE(slow.TimedOut);
}

} // namespace
