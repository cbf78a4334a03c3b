// While the layer waits for a DHCP client, a window program keeps serving its events.
#include "system/wait_loop.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace
{

TEST(WaitLoop, ServesTheApplicationsEventsWhileWaiting)
{
    int argc = 1;
    char name[] = "iphlp_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    bool fired = false;
    QTimer::singleShot(20, [&] { fired = true; });
    EXPECT_TRUE(WaitUntil([&] { return fired; }, Milliseconds(2000)));
}

TEST(WaitLoop, GivesUpAtTheLimit)
{
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(WaitUntil([] { return false; }, Milliseconds(50)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, Milliseconds(1000));
}

TEST(WaitLoop, WatchesADescriptorUpToTheLimit)
{
    struct SCase
    {
        const char* What;
        bool Written; // a byte comes on the pipe after a while
        bool Expected;
    };
    const SCase cases[] = {
        {"a byte comes", true, true},
        {"nothing comes", false, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.What);
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        std::thread writer;
        if (c.Written)
            writer = std::thread(
                [&]
                {
                    std::this_thread::sleep_for(Milliseconds(30));
                    EXPECT_EQ(::write(pipeEnds[1], "x", 1), 1);
                });
        const pollfd watched{pipeEnds[0], POLLIN, 0};
        const auto start = std::chrono::steady_clock::now();
        const bool done = WaitUntil(
            [&]
            {
                pollfd ready = watched;
                return ::poll(&ready, 1, 0) > 0;
            },
            Milliseconds(300), [&] { return watched; });
        EXPECT_EQ(done, c.Expected);
        EXPECT_LT(std::chrono::steady_clock::now() - start, Milliseconds(2000));
        if (writer.joinable())
            writer.join();
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
    }
}

} // namespace
