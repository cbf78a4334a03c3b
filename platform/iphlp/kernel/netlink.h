// The kernel's view of links, IPv4 and IPv6 addresses and IPv4 default routes: one rtnetlink
// dump each, in the kernel's order.
#pragma once

#include "system/result.h"
#include "system/system_access.h"

#include <linux/if_addr.h>
#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct mnl_socket;

struct SNetlinkLink
{
    int Index = 0;
    unsigned Type = 0;  // ARPHRD_*
    unsigned Flags = 0; // IFF_*
    std::string Name;
    std::vector<std::uint8_t> Address;
    std::uint32_t Mtu = 0;                 // 0: the kernel gave none
    std::optional<std::uint8_t> OperState; // IF_OPER_*
};

struct SNetlinkAddress
{
    int Index = 0;
    int Family = AF_INET;
    std::uint32_t Address = 0;               // AF_INET, network order
    std::array<std::uint8_t, 16> Address6{}; // AF_INET6
    unsigned PrefixLength = 0;
    unsigned Scope = 0;      // RT_SCOPE_*
    std::uint32_t Flags = 0; // IFA_F_*: IFA_FLAGS where given, which holds those past 8 bits
    std::optional<ifa_cacheinfo> CacheInfo;
};

// A default route of the main table through one gateway (each hop of a multipath route).
struct SNetlinkGateway
{
    int Index = 0;
    std::uint32_t Gateway = 0; // network order
    std::uint32_t Priority = 0;
};

// What one reply's bytes hold, each message read as the dumps read it: for tests and the
// fuzzer, which give the parsers bytes the kernel did not write. Fits is false (and the
// rest empty) when a message's length does not fit the bytes.
struct SNetlinkReply
{
    bool Fits = false;
    std::vector<SNetlinkLink> Links;
    std::vector<SNetlinkAddress> Addresses;
    std::vector<SNetlinkGateway> Gateways;
};
SNetlinkReply ParseNetlinkReply(std::span<const std::uint8_t> bytes);

class CNetlink
{
public:
    // A socket the kernel access opened, bound here: the live kernel's in the program.
    static CResult<CNetlink> Open(CKernelAccess& kernel);

    CResult<std::vector<SNetlinkLink>> DumpLinks();
    // One link by name; nullopt when there is none of that name.
    CResult<std::optional<SNetlinkLink>> GetLink(const std::string& name);
    // The addresses of one family, AF_INET or AF_INET6.
    CResult<std::vector<SNetlinkAddress>> DumpAddresses(int family = AF_INET);
    CResult<std::vector<SNetlinkGateway>> DumpDefaultGateways();

private:
    using SocketPtr = std::unique_ptr<mnl_socket, int (*)(mnl_socket*)>;
    explicit CNetlink(SocketPtr socket);

    // Sends the request and hands every answer to parse; returns a system error number.
    template <class Parse> DWORD Dump(struct nlmsghdr* request, Parse parse, bool& interrupted);
    // A dump the kernel marks as interrupted by a change is asked again.
    template <class T, class Parse>
    CResult<std::vector<T>> DumpAll(struct nlmsghdr* request, Parse parse);

    SocketPtr m_socket;
    unsigned m_nPortId = 0;
    unsigned m_nSequence = 0;
    std::vector<char> m_buffer;
};
