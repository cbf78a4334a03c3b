/*
 * Opens a route socket, dumps addresses and reports whether any entry has both the index and the
 * IPv4 address; a failure to open or to dump gives nullopt rather than false.
 */
#include "kernel/link_state.h"
#include "kernel/netlink.h"

#include <algorithm>

std::optional<bool> LinkHasAddress(CKernelAccess& kernel, int index, std::uint32_t address)
{
    CResult<CNetlink> netlink = CNetlink::Open(kernel);
    if (!netlink.Ok())
        return std::nullopt;
    const auto addresses = netlink.Value().DumpAddresses();
    if (!addresses.Ok())
        return std::nullopt;
    return std::any_of(addresses.Value().begin(), addresses.Value().end(),
                       [&](const SNetlinkAddress& held)
                       { return held.Index == index && held.Address == address; });
}
