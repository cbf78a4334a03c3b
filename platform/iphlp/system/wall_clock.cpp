/*
 * Gives the layer one process-wide real-time clock, shared by every caller, that reads
 * time(nullptr) as whole seconds since 1970.
 */
#include "system/wall_clock.h"

#include <ctime>

namespace
{

class CLiveWallClock : public CWallClock
{
public:
    std::int64_t Now() override { return static_cast<std::int64_t>(std::time(nullptr)); }
};

} // namespace

std::shared_ptr<CWallClock> LiveWallClock()
{
    static const auto clock = std::make_shared<CLiveWallClock>();
    return clock;
}
