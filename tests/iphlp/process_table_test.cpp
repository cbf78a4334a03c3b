// Whether a client's pid is a live process of this network namespace, as the process table
// judges it from /proc (a fixture tree) and, for a pid /proc hides, the program runner.
#include "fixture_tree.h"
#include "recorded_system.h"
#include "system/process_table.h"

#include <gtest/gtest.h>

namespace
{

constexpr const char* OWN_NETWORK = "net:[4026531840]";
constexpr const char* OTHER_NETWORK = "net:[4026532999]";
constexpr std::string_view DHCPCD[] = {"/usr/sbin/dhcpcd"};
constexpr std::string_view DHCLIENT[] = {"/usr/sbin/dhclient"};

TEST(ProcessTable, RunningHere)
{
    CFixtureTree tree;
    tree.Link("/proc/thread-self/ns/net", OWN_NETWORK);
    tree.Process(100, "dhcpcd", 'S', "dhcpcd\0", OWN_NETWORK);
    tree.Process(101, "dhcpcd", 'Z', "", OWN_NETWORK);
    tree.Process(102, "dhcpcd", 'S', "dhcpcd\0", OTHER_NETWORK);
    tree.Process(105, "bash", 'S', "bash\0", OWN_NETWORK);
    CRecordedSystem system(tree.Root());
    system.Programs->Alive = {103, 105, 106};
    const CProcessTable table(system.Access, {{"dhcpcd", DHCPCD}, {"dhclient", DHCLIENT}});
    // Started after the scan.
    tree.Process(106, "dhclient", 'S', "dhclient\0", OWN_NETWORK);
    tree.Process(107, "dhclient", 'S', "dhclient\0", OTHER_NETWORK);

    const struct
    {
        int Pid;
        bool Running;
        const char* Why;
    } cases[] = {
        {100, true, "a client of this namespace"},
        {101, false, "a zombie"},
        {102, false, "in another network namespace"},
        {103, true, "hidden by /proc, but the kernel has it"},
        {104, false, "hidden by /proc, and the kernel has none"},
        {105, false, "another program has the pid"},
        {106, true, "started after the scan"},
        {107, false, "started after the scan, in another namespace"},
        {0, false, "no pid"},
        {-1, false, "no pid"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(table.IsRunningHere(c.Pid), c.Running) << c.Pid << ": " << c.Why;
}

TEST(ProcessTable, FilesOnlyAccessHasNoOtherProcesses)
{
    CFixtureTree tree;
    tree.Link("/proc/thread-self/ns/net", OWN_NETWORK);
    const CSystemAccess access = FilesOnlyAccess(CSystemFiles(tree.Root()));
    const CProcessTable table(access, {{"dhcpcd", DHCPCD}});
    EXPECT_FALSE(table.IsRunningHere(1)); // init is running on this machine, not in the tree
}

} // namespace
