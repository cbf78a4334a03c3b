// When files were written, and whether one was written after a moment: how the layer sees
// that a client wrote the lease a command asked for. Times are nanoseconds since 1970.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A file's modification time; nullopt when it does not exist.
std::optional<std::int64_t> ModifiedNanoseconds(const std::string& path);

// Now, on the clock file systems stamp files with: the coarse clock, up to a tick behind the
// precise one. A file written right after this call is never stamped before it.
std::int64_t NowNanoseconds();

// A file as it was before a command that should write it: the moment, and its stamp then.
struct SFileBefore
{
    std::int64_t Since = 0;
    std::optional<std::int64_t> Stamp;
};
SFileBefore FileBefore(const std::string& path);

// Written since: stamped no earlier than the moment, and not the file that was there before
// (one written in the same clock tick carries the same stamp).
bool WrittenSince(const std::string& path, const SFileBefore& before);
