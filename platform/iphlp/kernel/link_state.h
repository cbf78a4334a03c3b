// What a release or renewal changed, as the kernel and the file system see it now.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Whether the link holds the IPv4 address (network order); nullopt when netlink fails.
std::optional<bool> LinkHasAddress(int index, std::uint32_t address);

// A file's modification time in nanoseconds since 1970; nullopt when it does not exist.
std::optional<std::int64_t> ModifiedNanoseconds(const std::string& path);

// Now, on the clock file systems stamp files with: the coarse clock, up to a tick behind the
// precise one. A file written right after this call is never stamped before it.
std::int64_t NowNanoseconds();
