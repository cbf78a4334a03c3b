#include "kernel/link_state.h"
#include "kernel/netlink.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>

std::optional<bool> LinkHasAddress(int index, std::uint32_t address)
{
    CResult<CNetlink> netlink = CNetlink::Open();
    if (!netlink.Ok())
        return std::nullopt;
    const auto addresses = netlink.Value().DumpAddresses();
    if (!addresses.Ok())
        return std::nullopt;
    return std::any_of(addresses.Value().begin(), addresses.Value().end(),
                       [&](const SNetlinkAddress& held)
                       { return held.Index == index && held.Address == address; });
}

std::optional<std::int64_t> ModifiedNanoseconds(const std::string& path)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

std::int64_t NowNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}
