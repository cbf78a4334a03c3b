// dhclient's lease files as dhclient itself wrote them (tests/fixtures/capture-iphlp.sh): a bare
// daemon on two links, restarted once, then one link released; and Debian ifupdown's
// per-link file holding an infinite lease.
#include "fixture_tree.h"
#include "clients/dhclient/dhclient_leases.h"
#include "system/text.h"

#include <gtest/gtest.h>

namespace
{

std::uint32_t Ip(const char* text)
{
    return *ParseIPv4(text);
}

// The fixture holds one vc1 block and then two vc0 blocks; the parser keeps every lease block with
// its interface in the order the file lists them, even when a link repeats.
TEST(DhclientLeases, EveryLeaseBlockOfEveryLinkInFileOrder)
{
    const auto leases = ParseDhclientLeases(ReadFixture("dhclient/dhclient.leases"));
    ASSERT_EQ(leases.size(), 3u);
    EXPECT_EQ(leases[0].Interface, "vc1");
    EXPECT_EQ(leases[1].Interface, "vc0");
    EXPECT_EQ(leases[2].Interface, "vc0");
    for (const SDhclientLease& block : leases)
    {
        const bool first = block.Interface == "vc0";
        EXPECT_EQ(block.Lease.Server, Ip(first ? "192.168.70.1" : "192.168.71.1"));
        EXPECT_EQ(block.Lease.WinsServers,
                  (std::vector<std::uint32_t>{Ip("192.168.70.44"), Ip("192.168.71.44")}));
        EXPECT_EQ(block.Lease.NodeType, 8u);
        EXPECT_EQ(block.Lease.ScopeId, "SCOPE");
        ASSERT_TRUE(block.Lease.Address);
    }
}

// CurrentDhclientLease picks a link's last block in file order; for vc0 that is the release block,
// leases[2], whose expiry is earlier than that of the block before it.
TEST(DhclientLeases, CurrentLeaseIsTheLinksLastBlock)
{
    const auto leases = ParseDhclientLeases(ReadFixture("dhclient/dhclient.leases"));

    // vc0 was released last: its expiry is the release, its start the lease it gave back.
    const auto vc0 = CurrentDhclientLease(leases, "vc0");
    ASSERT_TRUE(vc0);
    EXPECT_TRUE(vc0->Released);
    EXPECT_FALSE(vc0->Infinite);
    ASSERT_TRUE(vc0->Obtained && vc0->Expires);
    // The release block keeps the start of the 120-second lease it ended, so its expiry falls
    // between that start and the earlier block's expiry.
    EXPECT_EQ(*leases[1].Lease.Obtained, *vc0->Obtained);
    EXPECT_EQ(*leases[1].Lease.Expires - *leases[1].Lease.Obtained, 120);
    EXPECT_GE(*vc0->Expires, *vc0->Obtained);
    EXPECT_LT(*vc0->Expires, *leases[1].Lease.Expires);

    // vc1's block, rewritten at the restart, says "never".
    const auto vc1 = CurrentDhclientLease(leases, "vc1");
    ASSERT_TRUE(vc1);
    EXPECT_FALSE(vc1->Released);
    EXPECT_TRUE(vc1->Infinite);

    // A link with no block gives nothing, and "vc" is not matched as a prefix of "vc0" or "vc1".
    EXPECT_FALSE(CurrentDhclientLease(leases, "vc2"));
    EXPECT_FALSE(CurrentDhclientLease(leases, "vc"));
}

TEST(DhclientLeases, InfiniteLeaseWrittenWithADateBeyond2106)
{
    // dhclient adds 2^32-1 seconds to the start and writes the year 2163.
    const auto leases = ParseDhclientLeases(ReadFixture("dhclient/dhclient.vc1.leases"));
    ASSERT_EQ(leases.size(), 1u);
    const SDhcpLease& lease = leases[0].Lease;
    EXPECT_TRUE(lease.Infinite);
    EXPECT_FALSE(lease.Released);
    EXPECT_EQ(lease.LeaseTime, DHCP_INFINITE_LEASE);
    ASSERT_TRUE(lease.Obtained);
    // The upper bound stays below 2^32 and far before the written 2163 expiry, so the start is not
    // read from that date.
    EXPECT_GT(*lease.Obtained, 1700000000); // the capture's own time, well after 2023
    EXPECT_LT(*lease.Obtained, 4000000000);
}

TEST(DhclientLeases, WrittenForms)
{
    struct SCase
    {
        const char* Name;
        const char* Text;
        std::optional<std::int64_t> Obtained, Expires;
        bool Infinite;
    };
    // Obtained is the expiry less the lease time when one is given: 2024/01/03 00:10:00 UTC is
    // 1704240600, less 600 gives 1704240000; epoch 1000060 less 60 gives 1000000; 1970/01/01
    // 00:00:20 is 20, less 10 gives 10. With no lease time, or with 4294967295 in the released
    // case, Obtained stays empty.
    const SCase cases[] = {
        {"utc date",
         "lease { interface \"e\"; option dhcp-lease-time 600; expire 3 2024/01/03 00:10:00; }",
         1704240000, 1704240600, false},
        {"epoch form of db-time-format local",
         "lease {\n interface \"e\";\n option dhcp-lease-time 60;\n expire epoch 1000060; # Mon "
         "Jan 12\n}",
         1000000, 1000060, false},
        {"no lease time", "lease { interface \"e\"; expire 3 2024/01/03 00:10:00; }", std::nullopt,
         1704240600, false},
        {"never", "lease { interface \"e\"; expire never; }", std::nullopt, std::nullopt, true},
        {"infinite lease released (as dhclient -r writes it)",
         "lease {\n  interface \"e\";\n  option dhcp-lease-time 4294967295;\n  renew never;\n"
         "  rebind never;\n  expire never;\n}\nlease {\n  interface \"e\";\n"
         "  option dhcp-lease-time 4294967295;\n  renew 1 2026/12/14 06:13:34;\n"
         "  rebind 1 2026/12/14 06:13:34;\n  expire 1 2026/12/14 06:13:34;\n}\n",
         std::nullopt, 1797228814, false},
        {"nested and other blocks skipped",
         "default-duid \"\\000\\001\";\nlease6 { interface \"e\"; ia-na x { iaaddr ::1 { } } }\n"
         "lease { interface \"e\"; option dhcp-lease-time 10; expire 4 1970/01/01 00:00:20; }",
         10, 20, false},
    };
    for (const SCase& c : cases)
    {
        // Each text is judged only by its current lease for link "e", so in the released case the
        // first infinite block is passed over for the last, dated one.
        const auto lease = CurrentDhclientLease(ParseDhclientLeases(c.Text), "e");
        ASSERT_TRUE(lease) << c.Name;
        EXPECT_EQ(lease->Obtained, c.Obtained) << c.Name;
        EXPECT_EQ(lease->Expires, c.Expires) << c.Name;
        EXPECT_EQ(lease->Infinite, c.Infinite) << c.Name;
    }
}

TEST(DhclientLeases, ScopeKeepsEscapedBytes)
{
    const auto lease = CurrentDhclientLease(
        ParseDhclientLeases(
            "lease { interface \"e\"; option netbios-scope \"a\\\"b\\\\c\\101\"; }"),
        "e");
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease->ScopeId, "a\"b\\cA");
}

// Empty, truncated, unbalanced and separator-only texts must parse without failing, and no block
// that comes back may carry a WINS server, not even from the list of only commas and semicolons.
TEST(DhclientLeases, BrokenFilesGiveWhatIsComplete)
{
    for (const char* text : {"", "lease {", "lease { interface \"e\"; fixed-address", "}}}; {{",
                             "lease { interface \"e\"; option netbios-name-servers ,,;; }"})
    {
        const auto leases = ParseDhclientLeases(text);
        for (const auto& block : leases)
            EXPECT_TRUE(block.Lease.WinsServers.empty()) << text;
    }
}

} // namespace
