// What a release changed, as the kernel shows it now.
#pragma once

#include "system/system_access.h"

#include <cstdint>
#include <optional>

// Whether the link holds the IPv4 address (network order); nullopt when netlink fails.
std::optional<bool> LinkHasAddress(CKernelAccess& kernel, int index, std::uint32_t address);
