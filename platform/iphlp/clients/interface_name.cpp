/*
 * Accepts a link name of 1 to 15 bytes that is not "." or ".." and holds no '/' or NUL.
 */
#include "clients/dhcp_client.h"

namespace
{
constexpr std::size_t NAME_MAX_BYTES = 15; // IFNAMSIZ less the terminating zero
}

bool IsSafeInterfaceName(std::string_view name)
{
    return !name.empty() && name.size() <= NAME_MAX_BYTES && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}
