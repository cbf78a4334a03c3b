// The time of day the layer writes down: when a link was released, the moment a renewed lease
// must be newer than, lease times worked out from the kernel's address lifetimes, and the
// name of a transient service. Seconds since 1970, as the clients' lease files have them.
// Waits do not read it (they count on the monotonic clock, system/wait_loop.h), nor does the
// check whether a file was written since a moment (system/files/file_times.h), which must
// read the clock the file system stamps with.
#pragma once

#include <cstdint>
#include <memory>

class CWallClock
{
public:
    virtual ~CWallClock() = default;
    // Seconds since 1970.
    virtual std::int64_t Now() = 0;
};

// The system's real-time clock.
std::shared_ptr<CWallClock> LiveWallClock();
