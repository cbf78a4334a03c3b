// dhcpcd's lease file is the DHCP acknowledgement it received; the expectations come from
// what dhcpcd itself printed for the same lease (`dhcpcd -U`, captured beside it).
#include "fixture_tree.h"
#include "clients/dhcpcd/dhcpcd_lease.h"
#include "system/text.h"
#include "system/files/system_files.h"

#include <gtest/gtest.h>

#include <map>

namespace
{

// Splits at the first '=', so a value may itself contain '='; lines without '=' are skipped and a
// repeated name keeps its last value. A name the dump lacks later reads as an empty string through
// operator[].
std::map<std::string, std::string> DumpValues(const std::string& text)
{
    std::map<std::string, std::string> values;
    for (std::string_view line : SplitLines(text))
        if (const std::size_t equals = line.find('='); equals != std::string_view::npos)
            values[std::string(line.substr(0, equals))] = std::string(line.substr(equals + 1));
    return values;
}

std::vector<std::uint8_t> Bytes(const std::string& text)
{
    // The fixture's characters are taken byte for byte as the packet, because the lease file is
    // the raw acknowledgement.
    return {text.begin(), text.end()};
}

TEST(DhcpLeasePacket, ReadsWhatDhcpcdReadsFromItsLease)
{
    const auto packet = Bytes(ReadFixture("dhcpcd/vc0.lease"));
    // The file's recorded modification time stands for when the lease was obtained, so the
    // expected expiry is that time plus dhcp_lease_time.
    const std::int64_t written = *ParseNumber(Trim(ReadFixture("dhcpcd/vc0.lease.mtime")));
    auto dump = DumpValues(ReadFixture("dhcpcd/vc0.lease.dump"));

    const auto lease = ParseDhcpLeasePacket(packet, written);
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease->Address, ParseIPv4(dump["ip_address"]));
    EXPECT_EQ(lease->Server, ParseIPv4(dump["dhcp_server_identifier"]));
    const auto wins = SplitWords(dump["netbios_name_servers"]);
    // Counts are compared first with ASSERT so the loop below never indexes past the parsed list.
    ASSERT_EQ(lease->WinsServers.size(), wins.size());
    for (std::size_t i = 0; i < wins.size(); ++i)
        EXPECT_EQ(lease->WinsServers[i], *ParseIPv4(wins[i]));
    EXPECT_EQ(lease->NodeType, static_cast<unsigned>(*ParseNumber(dump["netbios_node_type"])));
    EXPECT_EQ(lease->ScopeId, dump["netbios_scope"]);
    const std::int64_t leaseTime = *ParseNumber(dump["dhcp_lease_time"]);
    EXPECT_EQ(lease->Obtained, written);
    EXPECT_EQ(lease->Expires, written + leaseTime);
    EXPECT_FALSE(lease->Infinite);
}

// A DHCP message with the given options after the cookie (and a file field).
std::vector<std::uint8_t> Message(std::vector<std::uint8_t> options,
                                  std::vector<std::uint8_t> file = {})
{
    std::vector<std::uint8_t> packet(240, 0);
    packet[16] = 10, packet[17] = 0, packet[18] = 0, packet[19] = 7;
    // The file field starts at offset 108, so option bytes given here are only read as options
    // when option 52 says so.
    std::copy(file.begin(), file.end(), packet.begin() + 108);
    packet[236] = 99, packet[237] = 130, packet[238] = 83, packet[239] = 99;
    for (const std::uint8_t byte : options)
        packet.push_back(byte);
    return packet;
}

TEST(DhcpLeasePacket, OddMessages)
{
    struct SCase
    {
        const char* Name;
        std::vector<std::uint8_t> Packet;
        bool Valid;
        std::optional<std::uint32_t> LeaseTime;
        bool Infinite;
        std::size_t Wins;
    };
    // Traces: 100 bytes is short of the 240-byte header; 300 zero bytes have no cookie; option 51
    // with 0xFFFFFFFF marks the lease infinite; option 51 claims 4 bytes but only 3 follow, so no
    // lease time yet the message stays valid; after two pads, option 44 with length 6 holds one
    // whole 4-byte address and the leftover 2 bytes are dropped; option 52 value 1 moves parsing
    // into the file field, which gives a 60-second lease and one WINS server.
    const SCase cases[] = {
        {"too short for the header", std::vector<std::uint8_t>(100, 0), false, {}, false, 0},
        {"no magic cookie", std::vector<std::uint8_t>(300, 0), false, {}, false, 0},
        {"no options", Message({}), true, {}, false, 0},
        {"infinite lease", Message({51, 4, 0xFF, 0xFF, 0xFF, 0xFF, 255}), true, 0xFFFFFFFFu, true,
         0},
        {"option runs past the end", Message({51, 4, 0, 0, 1}), true, {}, false, 0},
        {"pads and an odd WINS length",
         Message({0, 0, 44, 6, 1, 2, 3, 4, 5, 6, 255}),
         true,
         {},
         false,
         1},
        {"options moved into the file field",
         Message({52, 1, 1, 255}, {51, 4, 0, 0, 0, 60, 44, 4, 9, 9, 9, 9, 255}), true, 60u, false,
         1},
    };
    for (const SCase& c : cases)
    {
        // Every case is obtained at 1000, so a finite lease expects Expires of 1000 plus its lease
        // time, e.g. 1060 for the file-field case.
        const auto lease = ParseDhcpLeasePacket(c.Packet, 1000);
        ASSERT_EQ(lease.has_value(), c.Valid) << c.Name;
        if (!lease)
            continue;
        EXPECT_EQ(lease->LeaseTime, c.LeaseTime) << c.Name;
        EXPECT_EQ(lease->Infinite, c.Infinite) << c.Name;
        EXPECT_EQ(lease->WinsServers.size(), c.Wins) << c.Name;
        EXPECT_EQ(lease->Address, *ParseIPv4("10.0.0.7")) << c.Name;
        if (c.LeaseTime && !c.Infinite)
        {
            EXPECT_EQ(lease->Expires, 1000 + *c.LeaseTime) << c.Name;
        }
        if (c.Infinite)
        {
            // An infinite lease has no expiry value at all.
            EXPECT_FALSE(lease->Expires) << c.Name;
        }
    }
}

} // namespace

// What the daemon tells any user (`dhcpcd -U`) is the same lease as its root-only file.
TEST(DhcpcdDump, AgreesWithTheLeaseFileItWasPrintedFrom)
{
    // Both parsers get the same written time, so equal Obtained and Expires show they derive the
    // lease times alike.
    const std::int64_t written = *ParseNumber(Trim(ReadFixture("dhcpcd/vc1.mtime")));
    const auto fromFile = ParseDhcpLeasePacket(Bytes(ReadFixture("dhcpcd/vc1.lease")), written);
    const auto fromDump = ParseDhcpcdDump(ReadFixture("dhcpcd/vc1.U.txt"), written);
    ASSERT_TRUE(fromFile);
    ASSERT_TRUE(fromDump);
    EXPECT_EQ(fromDump->Address, fromFile->Address);
    EXPECT_EQ(fromDump->Server, fromFile->Server);
    EXPECT_EQ(fromDump->WinsServers, fromFile->WinsServers);
    EXPECT_EQ(fromDump->NodeType, fromFile->NodeType);
    EXPECT_EQ(fromDump->ScopeId, fromFile->ScopeId);
    EXPECT_EQ(fromDump->Obtained, fromFile->Obtained);
    EXPECT_EQ(fromDump->Expires, fromFile->Expires);
    // A dump with no address line yields no lease.
    EXPECT_FALSE(ParseDhcpcdDump("reason=NOCARRIER\ninterface=vc1\n", written))
        << "no address: no lease";
    // The daemon's family flag goes ahead of -U, and "--" makes the final argument an operand even
    // when it starts with a dash, as "-r" does here.
    EXPECT_EQ(
        DhcpcdDumpCommand("/usr/sbin/dhcpcd", SDhcpcdDaemon{false, "-4", "", 0, {}, {}}, "-r"),
        (std::vector<std::string>{"/usr/sbin/dhcpcd", "-4", "-U", "--", "-r"}));
}
