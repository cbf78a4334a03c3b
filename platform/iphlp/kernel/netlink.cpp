/*
 * Reads the kernel's links, addresses and IPv4 default gateways over an rtnetlink socket with
 * libmnl. CRequest builds a request. Dump sends it and receives until libmnl reports the dump
 * done, handing each message to a parser, and DumpAll repeats a dump the kernel marks as
 * interrupted. MessagesFit checks every received buffer before libmnl walks it, and
 * ParseNetlinkReply runs the same parsers over bytes a caller supplies.
 */
#include "kernel/netlink.h"
#include "system/system_error.h"

#include <libmnl/libmnl.h>
#include <linux/rtnetlink.h>
#include <net/if.h>

#include <cstring>

namespace
{

// Receive buffer size, allocated once per CNetlink and reused by every recvfrom in Dump and
// GetLink.
constexpr std::size_t RECEIVE_SIZE = 32768;
// DumpAll runs a dump at most this many times, and the last attempt's items are returned even if
// it too was interrupted.
constexpr int DUMP_ATTEMPTS = 3;

// Builds a dump request: header, family-specific header, optional attributes.
class CRequest
{
public:
    // The buffer is MNL_SOCKET_BUFFER_SIZE bytes and m_pHeader points into it, so Header() is
    // valid only while this request lives. The flags ask for a dump; GetLink overwrites them.
    CRequest(std::uint16_t type, const void* header, std::size_t headerSize)
        : m_buffer(MNL_SOCKET_BUFFER_SIZE)
    {
        m_pHeader = mnl_nlmsg_put_header(m_buffer.data());
        m_pHeader->nlmsg_type = type;
        m_pHeader->nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        std::memcpy(mnl_nlmsg_put_extra_header(m_pHeader, headerSize), header, headerSize);
    }
    void PutU32(std::uint16_t type, std::uint32_t value)
    {
        mnl_attr_put_u32(m_pHeader, type, value);
    }
    void PutString(std::uint16_t type, const std::string& value)
    {
        mnl_attr_put_strz(m_pHeader, type, value.c_str());
    }
    nlmsghdr* Header() { return m_pHeader; }

private:
    std::vector<char> m_buffer;
    nlmsghdr* m_pHeader;
};

// The attributes after a message's fixed header, for range-for.
class CAttributes
{
public:
    CAttributes(const nlmsghdr* message, std::size_t offset)
        : m_pFirst(static_cast<const nlattr*>(mnl_nlmsg_get_payload_offset(message, offset))),
          m_pTail(static_cast<const char*>(mnl_nlmsg_get_payload_tail(message)))
    {
    }

    class CIterator
    {
    public:
        CIterator(const nlattr* attribute, const char* tail)
            : m_pAttribute(attribute), m_pTail(tail)
        {
        }
        const nlattr* operator*() const { return m_pAttribute; }
        CIterator& operator++()
        {
            m_pAttribute = mnl_attr_next(m_pAttribute);
            return *this;
        }
        // Compared against the nullptr end. The walk goes on while mnl_attr_ok finds a whole
        // attribute in the bytes left before the tail, so a truncated or oversized attribute ends
        // it.
        bool operator!=(std::nullptr_t) const
        {
            return mnl_attr_ok(
                m_pAttribute,
                static_cast<int>(m_pTail - reinterpret_cast<const char*>(m_pAttribute)));
        }

    private:
        const nlattr* m_pAttribute;
        const char* m_pTail;
    };
    CIterator begin() const { return {m_pFirst, m_pTail}; }
    std::nullptr_t end() const { return nullptr; }

private:
    const nlattr* m_pFirst;
    const char* m_pTail;
};

template <class Parse> struct SDumpState
{
    Parse& parse;
    bool interrupted = false;
};

// Every message reaches the parser, which ignores the types it does not want. Returning MNL_CB_OK
// lets mnl_cb_run go on until the done message or an error ends the batch.
template <class Parse> int OnMessage(const nlmsghdr* message, void* data)
{
    auto* state = static_cast<SDumpState<Parse>*>(data);
    // The kernel sets this flag when its tables changed during the dump. The message is still
    // parsed, and DumpAll decides whether to retry.
    if (message->nlmsg_flags & NLM_F_DUMP_INTR)
        state->interrupted = true;
    state->parse(message);
    return MNL_CB_OK;
}

// Whether a message is long enough for its fixed header; the attributes after it are
// walked within the message's length.
bool HoldsHeader(const nlmsghdr* message, std::size_t size)
{
    // The first test keeps the payload length, nlmsg_len minus the header, from wrapping below
    // zero.
    return message->nlmsg_len >= MNL_NLMSG_HDRLEN &&
           mnl_nlmsg_get_payload_len(message) >= MNL_ALIGN(size);
}

// Index, type and flags come from ifinfomsg. The name, MTU and operational state come from
// attributes that validate, and the hardware address is copied at whatever length its attribute
// has.
std::optional<SNetlinkLink> ParseLink(const nlmsghdr* message)
{
    if (message->nlmsg_type != RTM_NEWLINK || !HoldsHeader(message, sizeof(ifinfomsg)))
        return std::nullopt;
    const auto* info = static_cast<const ifinfomsg*>(mnl_nlmsg_get_payload(message));
    SNetlinkLink link;
    link.Index = info->ifi_index;
    link.Type = info->ifi_type;
    link.Flags = info->ifi_flags;
    for (const nlattr* attribute : CAttributes(message, sizeof *info))
    {
        switch (mnl_attr_get_type(attribute))
        {
        case IFLA_IFNAME:
            if (mnl_attr_validate(attribute, MNL_TYPE_NUL_STRING) >= 0)
                link.Name = mnl_attr_get_str(attribute);
            break;
        case IFLA_ADDRESS:
        {
            const auto* bytes = static_cast<const std::uint8_t*>(mnl_attr_get_payload(attribute));
            link.Address.assign(bytes, bytes + mnl_attr_get_payload_len(attribute));
            break;
        }
        case IFLA_MTU:
            if (mnl_attr_validate(attribute, MNL_TYPE_U32) >= 0)
                link.Mtu = mnl_attr_get_u32(attribute);
            break;
        case IFLA_OPERSTATE:
            if (mnl_attr_validate(attribute, MNL_TYPE_U8) >= 0)
                link.OperState = mnl_attr_get_u8(attribute);
            break;
        }
    }
    return link;
}

// RTA_MULTIPATH's payload is a run of rtnexthop records, each followed by its own attributes.
// Every hop with a 4-byte RTA_GATEWAY adds a gateway on the hop's interface, with the route's
// priority.
void AddHops(const nlattr* multipath, std::uint32_t priority,
             std::vector<SNetlinkGateway>& gateways)
{
    const auto* bytes = static_cast<const char*>(mnl_attr_get_payload(multipath));
    std::size_t left = mnl_attr_get_payload_len(multipath);
    while (left >= sizeof(rtnexthop))
    {
        const auto* hop = reinterpret_cast<const rtnexthop*>(bytes);
        // A hop shorter than its header or longer than the bytes left ends the walk, keeping the
        // gateways already found.
        if (hop->rtnh_len < sizeof(rtnexthop) || hop->rtnh_len > left)
            break;
        const auto* attribute = reinterpret_cast<const nlattr*>(bytes + RTNH_LENGTH(0));
        int attributesLeft = static_cast<int>(hop->rtnh_len - RTNH_LENGTH(0));
        while (mnl_attr_ok(attribute, attributesLeft))
        {
            if (mnl_attr_get_type(attribute) == RTA_GATEWAY &&
                mnl_attr_get_payload_len(attribute) == 4)
                gateways.push_back({hop->rtnh_ifindex, mnl_attr_get_u32(attribute), priority});
            // mnl_attr_ok needs the bytes still left, so the count shrinks by each aligned
            // attribute length as the walk moves on.
            attributesLeft -= static_cast<int>(MNL_ALIGN(attribute->nla_len));
            attribute = mnl_attr_next(attribute);
        }
        // Example: 32 bytes hold two 16-byte hops. After the first, 16 bytes are left; the
        // second's step of 16 is not less than that, so the loop ends.
        const std::size_t step = RTNH_ALIGN(hop->rtnh_len);
        if (step >= left)
            break;
        bytes += step;
        left -= step;
    }
}

// The addresses of one family; a kernel without that family answers a dump of it with the
// others'.
void ParseAddress(const nlmsghdr* message, int family, std::vector<SNetlinkAddress>& addresses)
{
    if (message->nlmsg_type != RTM_NEWADDR || !HoldsHeader(message, sizeof(ifaddrmsg)))
        return;
    const auto* info = static_cast<const ifaddrmsg*>(mnl_nlmsg_get_payload(message));
    if (info->ifa_family != family || (family != AF_INET && family != AF_INET6))
        return;
    const std::size_t length = family == AF_INET ? 4 : 16;
    SNetlinkAddress address;
    address.Index = static_cast<int>(info->ifa_index);
    address.Family = family;
    address.PrefixLength = info->ifa_prefixlen;
    address.Scope = info->ifa_scope;
    // ifa_flags holds only 8 bits; a valid IFA_FLAGS attribute later replaces it with the full 32.
    address.Flags = info->ifa_flags;
    bool haveLocal = false, haveAddress = false;
    for (const nlattr* attribute : CAttributes(message, sizeof *info))
    {
        const auto type = mnl_attr_get_type(attribute);
        // On a point-to-point link IFA_ADDRESS is the peer; IFA_LOCAL is ours.
        if ((type == IFA_LOCAL || (type == IFA_ADDRESS && !haveLocal)) &&
            mnl_attr_get_payload_len(attribute) == length)
        {
            // IFA_LOCAL always overwrites, and IFA_ADDRESS is taken only while no IFA_LOCAL has
            // been seen, so either order of the two ends with the local address.
            if (family == AF_INET)
                address.Address = mnl_attr_get_u32(attribute);
            else
                std::memcpy(address.Address6.data(), mnl_attr_get_payload(attribute), length);
            haveLocal = haveLocal || type == IFA_LOCAL;
            haveAddress = true;
        }
        else if (type == IFA_FLAGS && mnl_attr_validate(attribute, MNL_TYPE_U32) >= 0)
            address.Flags = mnl_attr_get_u32(attribute);
        else if (type == IFA_CACHEINFO &&
                 mnl_attr_get_payload_len(attribute) >= sizeof(ifa_cacheinfo))
        {
            ifa_cacheinfo cache;
            std::memcpy(&cache, mnl_attr_get_payload(attribute), sizeof cache);
            address.CacheInfo = cache;
        }
    }
    if (haveAddress)
        addresses.push_back(address);
}

// Keeps IPv4 unicast default routes (prefix length 0) of the main table: one gateway per route, or
// one per multipath hop, each with the route's priority and an address in network order.
void ParseRoute(const nlmsghdr* message, std::vector<SNetlinkGateway>& gateways)
{
    if (message->nlmsg_type != RTM_NEWROUTE || !HoldsHeader(message, sizeof(rtmsg)))
        return;
    const auto* route = static_cast<const rtmsg*>(mnl_nlmsg_get_payload(message));
    if (route->rtm_family != AF_INET || route->rtm_dst_len != 0 || route->rtm_type != RTN_UNICAST)
        return;
    // rtm_table holds only 8 bits; RTA_TABLE, when present, carries the full table id and replaces
    // it.
    std::uint32_t table = route->rtm_table, priority = 0, gateway = 0;
    int index = 0;
    const nlattr* multipath = nullptr;
    for (const nlattr* attribute : CAttributes(message, sizeof *route))
    {
        switch (mnl_attr_get_type(attribute))
        {
        case RTA_TABLE:
            table = mnl_attr_get_u32(attribute);
            break;
        case RTA_PRIORITY:
            priority = mnl_attr_get_u32(attribute);
            break;
        case RTA_OIF:
            index = static_cast<int>(mnl_attr_get_u32(attribute));
            break;
        case RTA_GATEWAY:
            if (mnl_attr_get_payload_len(attribute) == 4)
                gateway = mnl_attr_get_u32(attribute);
            break;
        case RTA_MULTIPATH:
            multipath = attribute;
            break;
        }
    }
    if (table != RT_TABLE_MAIN)
        return;
    // A single-path route counts only with both a gateway and an output interface, so a default
    // route through a device alone adds nothing.
    if (multipath)
        AddHops(multipath, priority, gateways);
    else if (gateway != 0 && index != 0)
        gateways.push_back({index, gateway, priority});
}

// libmnl trusts a message's length once it fits an int; one that claims more than the
// buffer holds (or, cast, a negative size) would be walked past the buffer's end.
bool MessagesFit(const void* buffer, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    while (size >= sizeof(nlmsghdr))
    {
        nlmsghdr header;
        std::memcpy(&header, bytes, sizeof header);
        if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > size)
            return false;
        // Example: in 40 bytes holding a 36-byte message, the step of 36 leaves 4 bytes, too few
        // for a header, so the buffer fits. A message claiming 100 bytes of a 60-byte buffer
        // fails.
        const std::size_t step = NLMSG_ALIGN(header.nlmsg_len);
        if (step >= size)
            break;
        bytes += step;
        size -= step;
    }
    return true;
}

} // namespace

CNetlink::CNetlink(SocketPtr socket) : m_socket(std::move(socket)), m_buffer(RECEIVE_SIZE) {}

CResult<CNetlink> CNetlink::Open(CKernelAccess& kernel)
{
    CUniqueFd fd = TRY(kernel.OpenRouteSocket());
    SocketPtr socket(mnl_socket_fdopen(fd.Get()), mnl_socket_close);
    if (!socket)
        return CResult<CNetlink>::Failure(ErrorFromErrno(errno));
    fd.Release(); // closed with the socket
    // MNL_SOCKET_AUTOPID lets the kernel choose the port id. It is read back below so that
    // mnl_cb_run rejects replies meant for other ports.
    if (mnl_socket_bind(socket.get(), 0, MNL_SOCKET_AUTOPID) < 0)
        return CResult<CNetlink>::Failure(ErrorFromErrno(errno));
    // Lets the kernel drop the routes of other tables instead of sending them; an older
    // kernel ignores it and the filter below still holds.
    int on = 1;
    mnl_socket_setsockopt(socket.get(), NETLINK_GET_STRICT_CHK, &on, sizeof on);
    CNetlink netlink(std::move(socket));
    netlink.m_nPortId = mnl_socket_get_portid(netlink.m_socket.get());
    return netlink;
}

template <class Parse> DWORD CNetlink::Dump(nlmsghdr* request, Parse parse, bool& interrupted)
{
    request->nlmsg_seq = ++m_nSequence;
    if (mnl_socket_sendto(m_socket.get(), request, request->nlmsg_len) < 0)
        return ErrorFromErrno(errno);
    SDumpState<Parse> state{parse};
    int result;
    // A dump may span several datagrams. MNL_CB_OK asks for more, MNL_CB_STOP marks the done
    // message, and a negative result is an error with errno set, as from an NLMSG_ERROR reply.
    do
    {
        const ssize_t n = mnl_socket_recvfrom(m_socket.get(), m_buffer.data(), m_buffer.size());
        if (n < 0)
            return ErrorFromErrno(errno);
        // Checked before libmnl sees the bytes, so a buffer with a bad length fails with
        // ERROR_GEN_FAILURE instead of being walked.
        if (!MessagesFit(m_buffer.data(), static_cast<std::size_t>(n)))
            return ERROR_GEN_FAILURE;
        result = mnl_cb_run(m_buffer.data(), static_cast<std::size_t>(n), request->nlmsg_seq,
                            m_nPortId, OnMessage<Parse>, &state);
    } while (result > MNL_CB_STOP);
    if (result < 0)
        return ErrorFromErrno(errno);
    interrupted = state.interrupted;
    return NO_ERROR;
}

template <class T, class Parse>
CResult<std::vector<T>> CNetlink::DumpAll(nlmsghdr* request, Parse parse)
{
    std::vector<T> items;
    for (int attempt = 1;; ++attempt)
    {
        // Cleared on each attempt, so a retry does not keep entries from the interrupted one.
        items.clear();
        bool interrupted = false;
        const DWORD error =
            Dump(request, [&](const nlmsghdr* message) { parse(message, items); }, interrupted);
        if (error != NO_ERROR)
            return CResult<std::vector<T>>::Failure(error);
        if (!interrupted || attempt == DUMP_ATTEMPTS)
            return items;
    }
}

CResult<std::vector<SNetlinkLink>> CNetlink::DumpLinks()
{
    const ifinfomsg header{};
    CRequest request(RTM_GETLINK, &header, sizeof header);
    request.PutU32(IFLA_EXT_MASK, RTEXT_FILTER_SKIP_STATS);
    return DumpAll<SNetlinkLink>(request.Header(),
                                 [](const nlmsghdr* message, std::vector<SNetlinkLink>& links)
                                 {
                                     if (auto link = ParseLink(message))
                                         links.push_back(std::move(*link));
                                 });
}

// Asks for one link by name instead of dumping them all; an unknown name gives an empty optional,
// not a failure. Example: a 16-character name never reaches the kernel, because IFNAMSIZ is 16
// including the NUL.
CResult<std::optional<SNetlinkLink>> CNetlink::GetLink(const std::string& name)
{
    using Result = CResult<std::optional<SNetlinkLink>>;
    // A name the kernel could not hold names no link.
    if (name.empty() || name.size() >= IFNAMSIZ)
        return std::optional<SNetlinkLink>();
    const ifinfomsg header{};
    CRequest request(RTM_GETLINK, &header, sizeof header);
    // Without NLM_F_DUMP the kernel answers with a single message or an error, so one receive
    // below is enough. The sequence is set here because Dump is not used.
    request.Header()->nlmsg_flags = NLM_F_REQUEST;
    request.Header()->nlmsg_seq = ++m_nSequence;
    request.PutU32(IFLA_EXT_MASK, RTEXT_FILTER_SKIP_STATS);
    request.PutString(IFLA_IFNAME, name);
    nlmsghdr* message = request.Header();
    if (mnl_socket_sendto(m_socket.get(), message, message->nlmsg_len) < 0)
        return Result::Failure(ErrorFromErrno(errno));
    std::optional<SNetlinkLink> link;
    const auto keep = [](const nlmsghdr* answer, void* data)
    {
        if (auto link = ParseLink(answer))
            *static_cast<std::optional<SNetlinkLink>*>(data) = std::move(link);
        return MNL_CB_OK;
    };
    const ssize_t n = mnl_socket_recvfrom(m_socket.get(), m_buffer.data(), m_buffer.size());
    if (n < 0)
        return Result::Failure(ErrorFromErrno(errno));
    if (!MessagesFit(m_buffer.data(), static_cast<std::size_t>(n)))
        return Result::Failure(ERROR_GEN_FAILURE);
    // libmnl turns the kernel's error reply into errno; ENODEV, no such device, means that no link
    // has the name.
    if (mnl_cb_run(m_buffer.data(), static_cast<std::size_t>(n), message->nlmsg_seq, m_nPortId,
                   keep, &link) < 0)
        return errno == ENODEV ? Result(std::nullopt) : Result::Failure(ErrorFromErrno(errno));
    return link;
}

// The family in the request selects which addresses the kernel sends. ParseAddress checks the
// family again and keeps nothing for one other than AF_INET or AF_INET6.
CResult<std::vector<SNetlinkAddress>> CNetlink::DumpAddresses(int family)
{
    ifaddrmsg header{};
    header.ifa_family = static_cast<std::uint8_t>(family);
    CRequest request(RTM_GETADDR, &header, sizeof header);
    return DumpAll<SNetlinkAddress>(
        request.Header(), [family](const nlmsghdr* message, std::vector<SNetlinkAddress>& into)
        { ParseAddress(message, family, into); });
}

CResult<std::vector<SNetlinkGateway>> CNetlink::DumpDefaultGateways()
{
    rtmsg header{};
    header.rtm_family = AF_INET;
    header.rtm_table = RT_TABLE_MAIN;
    CRequest request(RTM_GETROUTE, &header, sizeof header);
    return DumpAll<SNetlinkGateway>(request.Header(), ParseRoute);
}

// Parses a caller's buffer of netlink messages into links, addresses of both families and default
// gateways. Fits stays false and the reply empty when MessagesFit rejects the lengths.
SNetlinkReply ParseNetlinkReply(std::span<const std::uint8_t> bytes)
{
    SNetlinkReply reply;
    // The kernel's buffers are aligned for its headers; a copy makes any bytes so.
    // (A word more than needed rather than a rounding up that could wrap.)
    std::vector<std::uint32_t> aligned(bytes.size() / sizeof(std::uint32_t) + 1);
    if (!bytes.empty())
        std::memcpy(aligned.data(), bytes.data(), bytes.size());
    if (!MessagesFit(aligned.data(), bytes.size()))
        return reply;
    reply.Fits = true;
    const auto each = [](const nlmsghdr* message, void* data)
    {
        auto* into = static_cast<SNetlinkReply*>(data);
        if (auto link = ParseLink(message))
            into->Links.push_back(std::move(*link));
        ParseAddress(message, AF_INET, into->Addresses);
        ParseAddress(message, AF_INET6, into->Addresses);
        ParseRoute(message, into->Gateways);
        return MNL_CB_OK;
    };
    // A sequence and port id of 0 make libmnl skip both checks. Its result is ignored, so messages
    // parsed before an error or done message stay in the reply.
    mnl_cb_run(aligned.data(), bytes.size(), 0, 0, each, &reply);
    return reply;
}
