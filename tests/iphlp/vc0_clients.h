// The DHCP clients of link vc0 as the action tests lay them out in a fixture tree, and the
// answers of the programs they run.
#pragma once

#include "fixture_tree.h"
#include "recorded_system.h"
#include "clients/dhcpcd/dhcpcd.h"

#include <string>
#include <string_view>
#include <vector>

using Command = std::vector<std::string>;

// Each client installed at one of the paths the layer knows.
inline constexpr const char* DHCPCD = "/usr/sbin/dhcpcd";
inline constexpr std::string_view DHCPCD_PROGRAM[] = {DHCPCD};
inline constexpr std::string_view DHCLIENT_PROGRAM[] = {"/usr/sbin/dhclient"};
// No such link on this machine: the kernel holds none of its addresses.
inline const SDhcpLink VC0{999999, "vc0", true};
inline const std::string DHCLIENT_VC0_LEASES = "/var/lib/dhcp/dhclient.vc0.leases";
// Where the tests stop the layer's clock (system.Clock->Time): months away from the machine's
// own, so that a time taken from any other clock shows.
inline constexpr std::int64_t RECORDED_NOW = 1750000000;

inline SProgramRun Exited(int code, std::string output = {})
{
    SProgramRun run;
    run.Started = true;
    run.ExitCode = code;
    run.Output = std::move(output);
    return run;
}

// dhcpcd serving vc0 alone, as `dhcpcd -4 vc0` leaves it.
inline void DhcpcdOfVc0(CFixtureTree& tree)
{
    tree.Link("/proc/thread-self/ns/net", "net:[4026531840]");
    tree.Write("/run/dhcpcd/vc0-4.pid", "400\n");
    tree.Process(400, "dhcpcd", 'S', ReadFixture("proc/dhcpcd-interface.cmdline"));
    tree.CopyFixture("dhcpcd/vc0.lease", DhcpcdLeaseFile("vc0"));
}

// dhclient serving vc0 alone as pid 300, as ifupdown starts it, with its lease file.
inline void DhclientOfVc0(CFixtureTree& tree)
{
    tree.Link("/proc/thread-self/ns/net", "net:[4026531840]");
    tree.Process(300, "dhclient", 'S',
                 std::string("/sbin/dhclient\0-4\0-v\0-i\0-pf\0/run/dhclient.vc0.pid\0"
                             "-lf\0/var/lib/dhcp/dhclient.vc0.leases\0vc0\0",
                             92));
    tree.CopyFixture("dhclient/dhclient.leases", DHCLIENT_VC0_LEASES);
}
