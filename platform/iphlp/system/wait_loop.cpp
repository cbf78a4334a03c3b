#include "system/wait_loop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <poll.h>

#include <thread>

namespace
{

// Events are only for the thread that owns the application object.
bool InApplicationThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && app->thread() == QThread::currentThread();
}

// Serves the window, then sleeps for the slice, or until the watched descriptor is ready.
void Pause(Milliseconds slice, const std::function<pollfd()>* watch)
{
    if (InApplicationThread())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents,
                                        static_cast<int>(slice.count()));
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
