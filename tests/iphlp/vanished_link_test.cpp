// A release or renewal names its link by the index and the name the interface table gave.
// Between that read and the call the link may be renamed, or deleted and its index given to
// a new one: the call must then fail as for a link that is gone, and act on no other link.
#include "fixture_tree.h"
#include "recorded_system.h"
#include "api/lease_change.h"
#include "clients/released_links.h"
#include "system/text.h"

#include <net/if.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace
{

constexpr const char* DHCPCD = "/usr/sbin/dhcpcd";

struct SRealLink
{
    ULONG Index;
    std::string Name;
};

// A link of this machine other than loopback: the layer finds links through the kernel.
std::optional<SRealLink> SomeRealLink()
{
    std::optional<SRealLink> found;
    struct if_nameindex* links = ::if_nameindex();
    for (const struct if_nameindex* link = links; link && link->if_index != 0; ++link)
        if (std::string_view(link->if_name) != "lo")
        {
            found = SRealLink{link->if_index, link->if_name};
            break;
        }
    if (links)
        ::if_freenameindex(links);
    return found;
}

// dhcpcd serving that link alone, as `dhcpcd -4 NAME` leaves it.
void DhcpcdOf(CFixtureTree& tree, const std::string& name)
{
    tree.Link("/proc/thread-self/ns/net", "net:[4026531840]");
    tree.Write("/run/dhcpcd/" + name + "-4.pid", "400\n");
    std::string title = "dhcpcd: " + name + " [ip4]";
    title.resize(64, '\0');
    tree.Process(400, "dhcpcd", 'S', title);
    tree.CopyFixture("dhcpcd/vc0.lease", "/var/lib/dhcpcd/" + name + ".lease");
}

TEST(VanishedLink, AnotherNameAtTheIndexIsNotTheCallersLink)
{
    const std::optional<SRealLink> link = SomeRealLink();
    if (!link)
        GTEST_SKIP() << "this machine has no link but loopback";
    const std::u16string name = Utf16FromUtf8(link->Name);
    const struct
    {
        const char* Case;
        std::u16string Name;
        ELeaseAction Action;
        bool Acts;
    } cases[] = {
        {"the table's name", name, ELeaseAction::Release, true},
        {"no name: the index alone", u"", ELeaseAction::Release, true},
        {"renamed since the table was read", name + u"x", ELeaseAction::Release, false},
        {"renamed, renewal", name + u"x", ELeaseAction::Renew, false},
        {"deleted, its index given to another link", u"qv-gone0", ELeaseAction::Release, false},
    };
    for (const auto& c : cases)
        for (const uid_t uid : {0u, 1000u})
        {
            CFixtureTree tree;
            DhcpcdOf(tree, link->Name);
            CRecordedSystem system(tree.Root());
            system.Kernel->Uid = uid;
            system.Programs->Installed = {DHCPCD};
            system.Programs->Alive = {400};
            // Released as dhcpcd does it: lease, daemon and pid file gone.
            system.Programs->OnRun = [&](const std::vector<std::string>&)
            {
                system.Programs->Alive.clear();
                std::filesystem::remove(tree.Root() + "/var/lib/dhcpcd/" + link->Name + ".lease");
                std::filesystem::remove(tree.Root() + "/run/dhcpcd/" + link->Name + "-4.pid");
                SProgramRun run;
                run.Started = true;
                run.ExitCode = 0;
                return run;
            };
            CReleasedLinks released(system.Access.Files());

            const DWORD result =
                ChangeLease(system.Access, released, link->Index, c.Name, c.Action);
            // Root runs dhcpcd itself, anyone else the helper for the link it found: either way
            // one action, or none.
            const std::size_t actions = system.Programs->Runs.size() + system.Helper->Runs.size();
            if (c.Acts)
            {
                EXPECT_EQ(actions, 1u) << c.Case;
                EXPECT_EQ(system.Programs->Runs.size(), uid == 0 ? 1u : 0u) << c.Case;
                if (uid != 0 && system.Helper->Runs.size() == 1)
                {
                    EXPECT_EQ(system.Helper->Runs.front(),
                              (std::vector<std::string>{std::string(LeaseActionVerb(c.Action)),
                                                        std::to_string(link->Index), link->Name}))
                        << c.Case;
                }
                continue;
            }
            EXPECT_EQ(result, ERROR_NOT_FOUND) << c.Case;
            EXPECT_EQ(actions, 0u) << c.Case;
            EXPECT_TRUE(system.Programs->Signals.empty()) << c.Case;
            EXPECT_FALSE(released.Find(static_cast<int>(link->Index), link->Name)) << c.Case;
        }
}

// Without the kernel's answer there is no link to act on: the call fails with the socket's
// error, and neither the client nor the helper is asked.
TEST(VanishedLink, NoRouteSocketNoAction)
{
    const std::optional<SRealLink> link = SomeRealLink();
    if (!link)
        GTEST_SKIP() << "this machine has no link but loopback";
    for (const uid_t uid : {0u, 1000u})
    {
        CFixtureTree tree;
        DhcpcdOf(tree, link->Name);
        CRecordedSystem system(tree.Root());
        system.Kernel->Uid = uid;
        system.Kernel->RouteSocketError = ERROR_ACCESS_DENIED;
        system.Programs->Installed = {DHCPCD};
        system.Programs->Alive = {400};
        CReleasedLinks released(system.Access.Files());
        EXPECT_EQ(ChangeLease(system.Access, released, link->Index, Utf16FromUtf8(link->Name),
                              ELeaseAction::Release),
                  ERROR_ACCESS_DENIED)
            << uid;
        EXPECT_TRUE(system.Programs->Runs.empty()) << uid;
        EXPECT_TRUE(system.Helper->Runs.empty()) << uid;
    }
}

} // namespace
