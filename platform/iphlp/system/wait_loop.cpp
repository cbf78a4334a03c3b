#include "system/wait_loop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <thread>

namespace
{

void Pause(Milliseconds slice)
{
    // Events are only for the thread that owns the application object.
    QCoreApplication* app = QCoreApplication::instance();
    if (app && app->thread() == QThread::currentThread())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents,
                                        static_cast<int>(slice.count()));
    std::this_thread::sleep_for(slice);
}

} // namespace

bool WaitUntil(const std::function<bool()>& done, Milliseconds limit)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + limit;
    while (!done())
    {
        const auto left = std::chrono::duration_cast<Milliseconds>(deadline - Clock::now());
        if (left <= Milliseconds::zero())
            return done();
        Pause(std::min(left, POLL_EVERY));
    }
    return true;
}
