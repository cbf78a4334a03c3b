/*
 * Reads a stored DHCP message: checks the fixed header and cookie, takes the offered address from
 * the header, then walks the options area and whichever of the file and server-name fields option
 * 52 lends to options. ParseDhcpLeasePacket applies the options it knows to a lease and completes
 * its times from the given obtained time; DhcpLeasePacketCodes walks the same way and returns only
 * the option codes met.
 */
#include "clients/dhcpcd/dhcpcd_lease.h"

#include <cstring>

namespace
{

// Fixed offsets into the message: the server-name field spans 64 bytes (44 to 108), the file field
// 128 bytes (108 to 236), and options start after the four cookie bytes.
constexpr std::size_t YIADDR_OFFSET = 16;
constexpr std::size_t SNAME_OFFSET = 44;
constexpr std::size_t FILE_OFFSET = 108;
constexpr std::size_t COOKIE_OFFSET = 236;
constexpr std::size_t OPTIONS_OFFSET = 240;
constexpr std::uint8_t MAGIC_COOKIE[] = {99, 130, 83, 99};

enum : std::uint8_t
{
    OPTION_PAD = 0,
    OPTION_NETBIOS_NAME_SERVERS = 44,
    OPTION_NETBIOS_NODE_TYPE = 46,
    OPTION_NETBIOS_SCOPE = 47,
    OPTION_LEASE_TIME = 51,
    OPTION_OVERLOAD = 52,
    OPTION_SERVER_ID = 54,
    OPTION_END = 255,
};

std::uint32_t Address(const std::uint8_t* bytes)
{
    std::uint32_t value;
    std::memcpy(&value, bytes, 4); // stays in network order
    return value;
}

// Walks one options area; returns the overload option's value when it is there.
template <class Visit> std::uint8_t WalkOptions(std::span<const std::uint8_t> area, Visit visit)
{
    // Pad is one byte with no length; the walk stops at the end option, at a code with no length
    // byte left, or at an option whose length runs past the area, dropping that option.
    std::uint8_t overload = 0;
    std::size_t i = 0;
    while (i < area.size() && area[i] != OPTION_END)
    {
        const std::uint8_t code = area[i++];
        if (code == OPTION_PAD)
            continue;
        if (i >= area.size())
            break;
        const std::size_t length = area[i++];
        if (i + length > area.size())
            break;
        const auto value = area.subspan(i, length);
        // Only a one-byte overload option counts; a later one overwrites an earlier, and it is
        // never passed to visit.
        if (code == OPTION_OVERLOAD && length == 1)
            overload = value[0];
        else
            visit(code, value);
        i += length;
    }
    return overload;
}

void ApplyOption(std::uint8_t code, std::span<const std::uint8_t> value, SDhcpLease& lease)
{
    switch (code)
    {
    case OPTION_SERVER_ID:
        if (value.size() == 4)
            lease.Server = Address(value.data());
        break;
    case OPTION_NETBIOS_NAME_SERVERS:
        lease.WinsServers.clear();
        // Whole four-byte groups only: a 10-byte value gives two addresses and drops the last two
        // bytes.
        for (std::size_t i = 0; i + 4 <= value.size(); i += 4)
            lease.WinsServers.push_back(Address(value.data() + i));
        break;
    case OPTION_NETBIOS_NODE_TYPE:
        if (value.size() == 1)
            lease.NodeType = value[0];
        break;
    case OPTION_NETBIOS_SCOPE:
        // The scope bytes are kept as they came, with no check of their content.
        lease.ScopeId = std::string(value.begin(), value.end());
        break;
    case OPTION_LEASE_TIME:
        // Big-endian on the wire: bytes 00 01 51 80 give 86400 seconds.
        if (value.size() == 4)
            lease.LeaseTime = static_cast<std::uint32_t>(value[0]) << 24 | value[1] << 16 |
                              value[2] << 8 | value[3];
        break;
    }
}

bool IsDhcpMessage(std::span<const std::uint8_t> packet)
{
    // At least 240 bytes, which also keeps the subspans WalkMessage takes within the packet.
    return packet.size() >= OPTIONS_OFFSET &&
           std::memcmp(packet.data() + COOKIE_OFFSET, MAGIC_COOKIE, sizeof MAGIC_COOKIE) == 0;
}

// Every option of the message, wherever option 52 put it: the file (1) and server name (2)
// fields may hold more.
template <class Visit> void WalkMessage(std::span<const std::uint8_t> packet, Visit visit)
{
    // The main area goes first, then the file field, then the server name; an overload option
    // found inside those fields is not followed.
    const std::uint8_t overload = WalkOptions(packet.subspan(OPTIONS_OFFSET), visit);
    if (overload & 1)
        WalkOptions(packet.subspan(FILE_OFFSET, COOKIE_OFFSET - FILE_OFFSET), visit);
    if (overload & 2)
        WalkOptions(packet.subspan(SNAME_OFFSET, FILE_OFFSET - SNAME_OFFSET), visit);
}

} // namespace

std::optional<SDhcpLease> ParseDhcpLeasePacket(std::span<const std::uint8_t> packet,
                                               std::int64_t obtained)
{
    if (!IsDhcpMessage(packet))
        return std::nullopt;
    SDhcpLease lease;
    // An all-zero offered address leaves Address unset.
    if (const std::uint32_t address = Address(packet.data() + YIADDR_OFFSET))
        lease.Address = address;
    WalkMessage(packet, [&](std::uint8_t code, std::span<const std::uint8_t> value)
                { ApplyOption(code, value, lease); });

    // With no end kept, Expires becomes obtained plus the lease time unless the lease is infinite.
    CompleteLease(lease, obtained, std::nullopt);
    return lease;
}

std::vector<std::uint8_t> DhcpLeasePacketCodes(std::span<const std::uint8_t> packet)
{
    // Codes in walk order, repeats included; pad and the one-byte overload option are not listed.
    std::vector<std::uint8_t> codes;
    if (IsDhcpMessage(packet))
        WalkMessage(packet, [&](std::uint8_t code, std::span<const std::uint8_t>)
                    { codes.push_back(code); });
    return codes;
}
