// Replies as the kernel writes them, byte for byte, read into what GetAdapterLinkInfo reports:
// the attributes a dump of a real host may hold but a test namespace seldom does (IPv6
// address lifetimes, flags past the first 8 bits, a secondary IPv4 address, a peer).
#include "api/link_info.h"
#include "kernel/netlink.h"

#include <arpa/inet.h>
#include <linux/if.h>
#include <linux/if_arp.h>
#include <linux/rtnetlink.h>

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// One reply being written: messages of a fixed header and attributes, each aligned as the
// kernel aligns them.
class CReplyBytes
{
public:
    // Starts a new message. Its offset is recorded so that End, run after this and after every
    // later attribute, keeps rewriting this message's length. The flags mark it as part of a
    // multipart dump, with sequence and port zero.
    template <class Header> CReplyBytes& Message(std::uint16_t type, const Header& header)
    {
        m_nStart = m_bytes.size();
        // The length starts at zero and End fills it in.
        const nlmsghdr message{0, type, NLM_F_MULTI, 0, 0};
        Append(&message, sizeof message);
        Append(&header, sizeof header);
        return End();
    }
    // nla_len counts the header plus the unpadded payload, and Append then pads the bytes to 4.
    // For example, "eth7" with its NUL is 5 bytes, which gives nla_len 9 but uses 12 bytes.
    CReplyBytes& Attribute(std::uint16_t type, const void* payload, std::size_t size)
    {
        const nlattr attribute{static_cast<std::uint16_t>(NLA_HDRLEN + size), type};
        Append(&attribute, sizeof attribute);
        Append(payload, size);
        return End();
    }
    // The payload length is the size of T, so a std::uint8_t gives a 1-byte attribute and a
    // std::uint32_t gives 4 bytes.
    template <class T> CReplyBytes& Attribute(std::uint16_t type, const T& value)
    {
        return Attribute(type, &value, sizeof value);
    }
    // The payload size comes from the family argument and never from the message header. An IPv4
    // text can therefore go into an IPv6 message as 4 bytes. Text that does not parse leaves the
    // bytes zero.
    CReplyBytes& Address(std::uint16_t type, int family, const char* text)
    {
        std::uint8_t bytes[16] = {};
        inet_pton(family, text, bytes);
        return Attribute(type, bytes, family == AF_INET ? 4 : 16);
    }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

private:
    // Padding after each piece makes every header and attribute start on a 4-byte boundary. A
    // 1-byte operstate payload is followed by 3 zero bytes.
    void Append(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), bytes, bytes + size);
        m_bytes.resize(NLMSG_ALIGN(m_bytes.size()));
    }
    // The message's length covers what it holds so far.
    CReplyBytes& End()
    {
        // nlmsg_len is nlmsghdr's first field, so copying at m_nStart overwrites just that field.
        // The length includes the padding of the last attribute.
        const auto length = static_cast<std::uint32_t>(m_bytes.size() - m_nStart);
        std::memcpy(m_bytes.data() + m_nStart, &length, sizeof length);
        return *this;
    }

    std::vector<std::uint8_t> m_bytes;
    // The offset of the message being written.
    std::size_t m_nStart = 0;
};

// The index is always 7, the same as the link at the start of the first test, so Reported picks
// these addresses up. The flags are cut to ifa_flags' 8 bits, and wider flags go in IFA_FLAGS.
ifaddrmsg AddressHeader(int family, unsigned prefixLength, unsigned flags, unsigned scope)
{
    return {static_cast<std::uint8_t>(family), static_cast<std::uint8_t>(prefixLength),
            static_cast<std::uint8_t>(flags), static_cast<std::uint8_t>(scope), 7};
}

// The creation and update stamps (100, 200) are fixed values that no test checks.
ifa_cacheinfo Lifetimes(std::uint32_t preferred, std::uint32_t valid)
{
    return {preferred, valid, 100, 200};
}

// Keeps only the parsed addresses whose index matches the link, in reply order. The link's record
// is then built from them.
std::vector<SLinkAddressRecord> Reported(const SNetlinkReply& reply, const SNetlinkLink& link)
{
    std::vector<const SNetlinkAddress*> own;
    for (const SNetlinkAddress& address : reply.Addresses)
        if (address.Index == link.Index)
            own.push_back(&address);
    return LinkInfoRecord(link, own).Addresses;
}

TEST(NetlinkReply, AddressesOfBothFamiliesWithTheirFlagsScopesAndLifetimes)
{
    // The link is up and broadcast but has no IFF_LOWER_UP, so the record is expected to show no
    // carrier.
    const ifinfomsg link{AF_UNSPEC, 0, ARPHRD_ETHER, 7, IFF_UP | IFF_BROADCAST, 0};
    CReplyBytes reply;
    reply.Message(RTM_NEWLINK, link)
        .Attribute(IFLA_IFNAME, "eth7", 5)
        .Attribute(IFLA_MTU, std::uint32_t{9000})
        .Attribute(IFLA_OPERSTATE, std::uint8_t{IF_OPER_LOWERLAYERDOWN});
    // A primary and a secondary IPv4 address; the secondary says so in ifa_flags alone, as an
    // older kernel writes it.
    reply.Message(RTM_NEWADDR, AddressHeader(AF_INET, 24, IFA_F_PERMANENT, RT_SCOPE_UNIVERSE))
        .Address(IFA_ADDRESS, AF_INET, "192.0.2.7")
        .Address(IFA_LOCAL, AF_INET, "192.0.2.7")
        .Attribute(IFA_FLAGS, std::uint32_t{IFA_F_PERMANENT})
        .Attribute(IFA_CACHEINFO, Lifetimes(0xFFFFFFFFu, 0xFFFFFFFFu));
    // IFA_LOCAL comes before IFA_ADDRESS, and there is no IFA_FLAGS or cache info. The expected
    // flags are the header's, and the lifetimes are infinite.
    reply
        .Message(RTM_NEWADDR,
                 AddressHeader(AF_INET, 24, IFA_F_SECONDARY | IFA_F_PERMANENT, RT_SCOPE_UNIVERSE))
        .Address(IFA_LOCAL, AF_INET, "192.0.2.8")
        .Address(IFA_ADDRESS, AF_INET, "192.0.2.8");
    // A temporary (privacy) address running out, whose IFA_FLAGS has more than ifa_flags.
    reply.Message(RTM_NEWADDR, AddressHeader(AF_INET6, 64, IFA_F_SECONDARY, RT_SCOPE_UNIVERSE))
        .Address(IFA_ADDRESS, AF_INET6, "2001:db8:7::1234:5678")
        .Attribute(IFA_CACHEINFO, Lifetimes(0, 3600))
        .Attribute(IFA_FLAGS, std::uint32_t{IFA_F_TEMPORARY | IFA_F_DEPRECATED});
    // Ours is IFA_LOCAL; IFA_ADDRESS before it is the peer.
    reply
        .Message(RTM_NEWADDR,
                 AddressHeader(AF_INET6, 128, IFA_F_TENTATIVE | IFA_F_NODAD, RT_SCOPE_UNIVERSE))
        .Address(IFA_ADDRESS, AF_INET6, "2001:db8:ff::1")
        .Address(IFA_LOCAL, AF_INET6, "2001:db8:7::2")
        .Attribute(IFA_FLAGS, std::uint32_t{IFA_F_TENTATIVE | IFA_F_NODAD | IFA_F_NOPREFIXROUTE});
    // Lifetimes of all ones are expected to come out as ADDRESS_LIFETIME_INFINITE.
    reply.Message(RTM_NEWADDR, AddressHeader(AF_INET6, 64, IFA_F_PERMANENT, RT_SCOPE_LINK))
        .Address(IFA_ADDRESS, AF_INET6, "fe80::7")
        .Attribute(IFA_CACHEINFO, Lifetimes(0xFFFFFFFFu, 0xFFFFFFFFu));
    // An address of a family neither dump asks for, and one whose length fits no family.
    reply.Message(RTM_NEWADDR, AddressHeader(AF_PACKET, 0, 0, RT_SCOPE_UNIVERSE))
        .Address(IFA_ADDRESS, AF_INET6, "2001:db8::9");
    // A 4-byte address in an IPv6 message. Neither this nor the AF_PACKET address shows up in the
    // expected list of five.
    reply.Message(RTM_NEWADDR, AddressHeader(AF_INET6, 64, 0, RT_SCOPE_UNIVERSE))
        .Address(IFA_ADDRESS, AF_INET, "192.0.2.9");

    const SNetlinkReply parsed = ParseNetlinkReply(reply.Bytes());
    ASSERT_TRUE(parsed.Fits);
    ASSERT_EQ(parsed.Links.size(), 1u);
    // No addresses are passed, because only the link's own fields are checked here.
    const SLinkInfoRecord info = LinkInfoRecord(parsed.Links[0], {});
    EXPECT_EQ(info.OperStatus, IfOperStatusLowerLayerDown);
    EXPECT_EQ(info.AdminUp, TRUE);
    EXPECT_EQ(info.Carrier, FALSE);
    EXPECT_EQ(info.Mtu, 9000u);

    // The third entry lacks the header's IFA_F_SECONDARY, so IFA_FLAGS replaces ifa_flags whole
    // and is not combined with it. The fourth is the local address and never the peer.
    struct
    {
        USHORT Family;
        BYTE PrefixLength, Scope;
        DWORD Flags, Valid, Preferred;
        const char* Address;
    } const expected[] = {
        {AF_INET, 24, RT_SCOPE_UNIVERSE, IFA_F_PERMANENT, ADDRESS_LIFETIME_INFINITE,
         ADDRESS_LIFETIME_INFINITE, "192.0.2.7"},
        {AF_INET, 24, RT_SCOPE_UNIVERSE, IFA_F_SECONDARY | IFA_F_PERMANENT,
         ADDRESS_LIFETIME_INFINITE, ADDRESS_LIFETIME_INFINITE, "192.0.2.8"},
        {AF_INET6, 64, RT_SCOPE_UNIVERSE, IFA_F_TEMPORARY | IFA_F_DEPRECATED, 3600, 0,
         "2001:db8:7::1234:5678"},
        {AF_INET6, 128, RT_SCOPE_UNIVERSE, IFA_F_TENTATIVE | IFA_F_NODAD | IFA_F_NOPREFIXROUTE,
         ADDRESS_LIFETIME_INFINITE, ADDRESS_LIFETIME_INFINITE, "2001:db8:7::2"},
        {AF_INET6, 64, RT_SCOPE_LINK, IFA_F_PERMANENT, ADDRESS_LIFETIME_INFINITE,
         ADDRESS_LIFETIME_INFINITE, "fe80::7"},
    };
    // The records come in the order of the messages, which is why they can be compared by
    // position.
    const std::vector<SLinkAddressRecord> addresses = Reported(parsed, parsed.Links[0]);
    ASSERT_EQ(addresses.size(), std::size(expected));
    for (std::size_t i = 0; i < addresses.size(); ++i)
    {
        const SLinkAddressRecord& address = addresses[i];
        EXPECT_EQ(address.Address, expected[i].Address);
        EXPECT_EQ(address.Family, expected[i].Family) << address.Address;
        EXPECT_EQ(address.PrefixLength, expected[i].PrefixLength) << address.Address;
        EXPECT_EQ(address.Scope, expected[i].Scope) << address.Address;
        EXPECT_EQ(address.Flags, expected[i].Flags) << address.Address;
        EXPECT_EQ(address.ValidLifetime, expected[i].Valid) << address.Address;
        EXPECT_EQ(address.PreferredLifetime, expected[i].Preferred) << address.Address;
    }
    // The IPv4 fields the adapter records are made of stay as they were.
    EXPECT_EQ(parsed.Addresses[1].Address, htonl(0xC0000208));
}

// The kernel's operational states map one to one. A missing attribute or an unknown value (77)
// gives IfOperStatusUnknown.
TEST(NetlinkReply, OperationalStatesMapToTheirStatus)
{
    struct
    {
        std::optional<std::uint8_t> OperState;
        UINT Status;
    } const cases[] = {
        {IF_OPER_UNKNOWN, IfOperStatusUnknown},
        {IF_OPER_NOTPRESENT, IfOperStatusNotPresent},
        {IF_OPER_DOWN, IfOperStatusDown},
        {IF_OPER_LOWERLAYERDOWN, IfOperStatusLowerLayerDown},
        {IF_OPER_TESTING, IfOperStatusTesting},
        {IF_OPER_DORMANT, IfOperStatusDormant},
        {IF_OPER_UP, IfOperStatusUp},
        {std::nullopt, IfOperStatusUnknown},
        {77, IfOperStatusUnknown},
    };
    for (const auto& c : cases)
    {
        // IFF_LOWER_UP is set, so every case expects a carrier. No IFLA_MTU is written, so the MTU
        // stays 0.
        const ifinfomsg header{AF_UNSPEC, 0, ARPHRD_ETHER, 3, IFF_UP | IFF_LOWER_UP, 0};
        CReplyBytes reply;
        reply.Message(RTM_NEWLINK, header);
        if (c.OperState)
            reply.Attribute(IFLA_OPERSTATE, *c.OperState);
        const SNetlinkReply parsed = ParseNetlinkReply(reply.Bytes());
        ASSERT_EQ(parsed.Links.size(), 1u);
        const SLinkInfoRecord info = LinkInfoRecord(parsed.Links[0], {});
        // An absent state is printed as 255 in the failure message.
        EXPECT_EQ(info.OperStatus, c.Status) << int(c.OperState.value_or(255));
        EXPECT_EQ(info.Carrier, TRUE);
        EXPECT_EQ(info.Mtu, 0u) << "none given";
    }
}

} // namespace
