// Parsers on values and bytes no real client or kernel writes: no overflow, no read outside
// the input, and nothing invented from them. The sanitizer build runs these too.
#include "clients/dhclient/dhclient_leases.h"
#include "clients/networkmanager/networkmanager_objects.h"
#include "kernel/netlink.h"
#include "recorded_system.h"

#include <linux/rtnetlink.h>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <map>
#include <string>

namespace
{

// Expires follows expire and Obtained is expire minus the lease time: 2024/01/01 00:10:00 UTC is
// 1704067800, so Obtained is 1704067200. At the int64 top Obtained is the maximum minus 600; at
// the bottom that subtraction would overflow, so Obtained is nullopt; a value or date field out of
// range gives neither.
TEST(HostileLeases, DhclientTimesAtTheEdgesGiveNoWrappedTime)
{
    struct
    {
        const char* What;
        const char* Expire;
        const char* LeaseTime;
        std::optional<std::int64_t> Expires, Obtained;
    } cases[] = {
        {"epoch at the bottom", "epoch -9223372036854775808", "600",
         std::numeric_limits<std::int64_t>::min(), std::nullopt},
        {"epoch at the top", "epoch 9223372036854775807", "600",
         std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max() - 600},
        {"epoch past the top", "epoch 9223372036854775808", "600", std::nullopt, std::nullopt},
        {"a year past int", "4 99999999999/01/01 00:00:00", "600", std::nullopt, std::nullopt},
        {"a negative year", "4 -2000/01/01 00:00:00", "600", std::nullopt, std::nullopt},
        {"a month 13", "4 2024/13/01 00:00:00", "600", std::nullopt, std::nullopt},
        {"hours past int", "4 2024/01/01 99999999999:00:00", "600", std::nullopt, std::nullopt},
        {"a plain date", "4 2024/01/01 00:10:00", "600", 1704067800, 1704067200},
    };
    for (const auto& c : cases)
    {
        // Every row carries a node type above the 32-bit range, so a value cut down to 32 bits
        // must not appear and NodeType has to stay nullopt.
        const std::string text =
            std::string("lease {\n interface \"vc0\";\n option dhcp-lease-time ") + c.LeaseTime +
            ";\n renew 0 epoch 1;\n expire " + c.Expire +
            ";\n option netbios-node-type 4294967304;\n}\n";
        const auto leases = ParseDhclientLeases(text);
        // ASSERT ends the row before leases[0] is read whenever the parse did not give exactly one
        // lease.
        ASSERT_EQ(leases.size(), 1u) << c.What;
        EXPECT_EQ(leases[0].Lease.Expires, c.Expires) << c.What;
        EXPECT_EQ(leases[0].Lease.Obtained, c.Obtained) << c.What;
        EXPECT_EQ(leases[0].Lease.NodeType, std::nullopt) << c.What;
    }
}

// NetworkManager's expiry meets the same edge rules as dhclient's, and a node type of 256, beyond
// one byte, is dropped.
TEST(HostileLeases, NetworkManagerExpiryAtTheEdges)
{
    std::map<std::string, std::string> options{{"dhcp_lease_time", "600"},
                                               {"expiry", "-9223372036854775808"}};
    SDhcpLease lease = NmLease(BusTexts(options));
    EXPECT_EQ(lease.Expires, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(lease.Obtained, std::nullopt);
    // The map is reused, so dhcp_lease_time stays 600 for the second lease.
    options["netbios_node_type"] = "256";
    options["expiry"] = "9223372036854775807";
    lease = NmLease(BusTexts(options));
    EXPECT_EQ(lease.Obtained, std::numeric_limits<std::int64_t>::max() - 600);
    EXPECT_EQ(lease.NodeType, std::nullopt);
}

// Builds a buffer of the given number of zero bytes headed by a netlink header claiming the given
// length, so the claim can differ from the real size; the copy is cut to the buffer, so buffers
// under the header's 16 bytes stay in bounds.
std::vector<std::uint8_t> Message(std::uint16_t type, std::uint32_t length, std::size_t bytes)
{
    std::vector<std::uint8_t> buffer(bytes, 0);
    nlmsghdr header{};
    header.nlmsg_len = length;
    header.nlmsg_type = type;
    std::memcpy(buffer.data(), &header, std::min(sizeof header, bytes));
    return buffer;
}

// A claimed length past the buffer, below the 16-byte header or with its top bit set is refused;
// lengths within the buffer fit even when too short for the message's own body, and every row
// yields no links, addresses or gateways.
TEST(HostileNetlink, LengthsThatDoNotFitAreRefused)
{
    struct
    {
        const char* What;
        std::vector<std::uint8_t> Bytes;
        bool Fits;
    } cases[] = {
        {"a length past the buffer", Message(RTM_NEWLINK, 4096, 64), false},
        {"a length that is negative as an int", Message(RTM_NEWLINK, 0x80000010u, 64), false},
        {"a length below the header", Message(RTM_NEWLINK, 4, 64), false},
        {"a link message of the header alone", Message(RTM_NEWLINK, 16, 16), true},
        {"an address message cut short", Message(RTM_NEWADDR, 20, 20), true},
        {"a route message cut short", Message(RTM_NEWROUTE, 18, 20), true},
        {"nothing", {}, true},
    };
    for (const auto& c : cases)
    {
        const SNetlinkReply reply = ParseNetlinkReply(c.Bytes);
        EXPECT_EQ(reply.Fits, c.Fits) << c.What;
        EXPECT_TRUE(reply.Links.empty()) << c.What;
        EXPECT_TRUE(reply.Addresses.empty()) << c.What;
        EXPECT_TRUE(reply.Gateways.empty()) << c.What;
    }
}

} // namespace
