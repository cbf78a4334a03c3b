// The floor for reading the network: one rtnetlink dump each of links, IPv4 addresses and
// IPv4 routes of the main table with libmnl, every attribute walked and nothing kept. The
// requests are the cheapest the kernel answers (no link statistics, routes filtered by the
// kernel), as the layer asks them.
//
// Usage: netlink-floor [--repeat N]   prints "floor MILLISECONDS" per run.
#include "bench/timing.h"

#include <libmnl/libmnl.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{

// Running totals that the callbacks add to across all three dumps of one run.
struct SCount
{
    unsigned Messages = 0;
    unsigned Attributes = 0;
};

// Called by mnl_attr_parse for each attribute of a message; returning MNL_CB_OK keeps the walk
// going.
int CountAttribute(const nlattr*, void* data)
{
    ++static_cast<SCount*>(data)->Attributes;
    return MNL_CB_OK;
}

// Called by mnl_cb_run for each data message. Header is the family header (ifinfomsg, ifaddrmsg or
// rtmsg), whose size is skipped before the attributes begin; a parse error from mnl_attr_parse
// stops the dump.
template <class Header> int OnMessage(const nlmsghdr* message, void* data)
{
    ++static_cast<SCount*>(data)->Messages;
    return mnl_attr_parse(message, sizeof(Header), CountAttribute, data);
}

// Sends one dump request and reads replies until the kernel's done message. Returns false on a
// send, receive or callback error; sequence must differ per dump so mnl_cb_run can reject replies
// to another request.
template <class Header>
bool Dump(mnl_socket* socket, std::uint16_t type, const Header& header, unsigned sequence,
          std::vector<char>& buffer, SCount& count)
{
    char request[MNL_SOCKET_BUFFER_SIZE];
    nlmsghdr* message = mnl_nlmsg_put_header(request);
    message->nlmsg_type = type;
    message->nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message->nlmsg_seq = sequence;
    // The family header goes right after nlmsghdr and carries the family and table the kernel
    // filters on.
    std::memcpy(mnl_nlmsg_put_extra_header(message, sizeof header), &header, sizeof header);
    // Without this mask the kernel adds the statistics blocks to every link message.
    if (type == RTM_GETLINK)
        mnl_attr_put_u32(message, IFLA_EXT_MASK, RTEXT_FILTER_SKIP_STATS);
    if (mnl_socket_sendto(socket, message, message->nlmsg_len) < 0)
        return false;
    const unsigned port = mnl_socket_get_portid(socket);
    int result;
    // mnl_cb_run returns MNL_CB_OK (1) while more messages are due, MNL_CB_STOP (0) on the done
    // message and MNL_CB_ERROR (-1) on an error message or a failing callback, so reading goes on
    // only while the result is above STOP.
    do
    {
        const ssize_t n = mnl_socket_recvfrom(socket, buffer.data(), buffer.size());
        if (n < 0)
            return false;
        result = mnl_cb_run(buffer.data(), static_cast<std::size_t>(n), sequence, port,
                            OnMessage<Header>, &count);
    } while (result > MNL_CB_STOP);
    return result >= 0;
}

} // namespace

int main(int argc, char** argv)
{
    const long repeat = bench::RepeatCount(argc, argv, 20);
    if (repeat == 0 || argc != 1)
    {
        std::fprintf(stderr, "usage: netlink-floor [--repeat N]\n");
        return 2;
    }
    // One receive buffer, reused by every dump of every run.
    std::vector<char> buffer(32768);
    // Grows across all runs, so every dump gets its own sequence number.
    unsigned sequence = 0;
    // A zeroed ifinfomsg has family AF_UNSPEC, which asks for every link.
    const ifinfomsg links{};
    ifaddrmsg addresses{};
    addresses.ifa_family = AF_INET;
    rtmsg routes{};
    routes.rtm_family = AF_INET;
    routes.rtm_table = RT_TABLE_MAIN;
    int on = 1;
    for (long i = 0; i < repeat; ++i)
    {
        // The clock starts before the socket opens, so each run pays for a fresh socket, bind and
        // option.
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<mnl_socket, int (*)(mnl_socket*)> socket(
            mnl_socket_open2(NETLINK_ROUTE, SOCK_CLOEXEC), mnl_socket_close);
        SCount count;
        // Each step runs only if the one before succeeded. Strict checking makes the kernel apply
        // the request headers' filters, such as the main table of the route request, instead of
        // returning everything.
        const bool ok =
            socket && mnl_socket_bind(socket.get(), 0, MNL_SOCKET_AUTOPID) == 0 &&
            mnl_socket_setsockopt(socket.get(), NETLINK_GET_STRICT_CHK, &on, sizeof on) == 0 &&
            Dump(socket.get(), RTM_GETLINK, links, ++sequence, buffer, count) &&
            Dump(socket.get(), RTM_GETADDR, addresses, ++sequence, buffer, count) &&
            Dump(socket.get(), RTM_GETROUTE, routes, ++sequence, buffer, count);
        const double ms = bench::MillisecondsSince(start);
        if (!ok)
        {
            // Reports errno as the last failing call left it.
            std::perror("netlink-floor");
            return 1;
        }
        bench::PrintSample("floor", ms);
    }
    return 0;
}
