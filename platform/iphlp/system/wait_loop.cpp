#include "system/wait_loop.h"

#include <wait_hook.h>

#include <poll.h>

#include <thread>

namespace
{

// Offers the slice to the hook (a window program serves its windows), then sleeps for the
// slice, or until the watched descriptor is ready.
void Pause(Milliseconds slice, const std::function<pollfd()>* watch)
{
    CallWaitHook(slice);
    if (!watch)
    {
        std::this_thread::sleep_for(slice);
        return;
    }
    pollfd ready = (*watch)();
    ::poll(&ready, 1, static_cast<int>(slice.count()));
}

bool Wait(const std::function<bool()>& done, Milliseconds limit,
          const std::function<pollfd()>* watch)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + limit;
    while (!done())
    {
        const auto left = std::chrono::duration_cast<Milliseconds>(deadline - Clock::now());
        if (left <= Milliseconds::zero())
            return done();
        Pause(std::min(left, POLL_EVERY), watch);
    }
    return true;
}

} // namespace

bool WaitUntil(const std::function<bool()>& done, Milliseconds limit)
{
    return Wait(done, limit, nullptr);
}

bool WaitUntil(const std::function<bool()>& done, Milliseconds limit,
               const std::function<pollfd()>& watch)
{
    return Wait(done, limit, &watch);
}
