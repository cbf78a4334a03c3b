// While the layer waits for a DHCP client, a window program keeps serving its events: the
// wait offers its time between looks to the installed hook.
#include "system/wait_loop.h"

#include <wait_hook.h>

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{

std::atomic<int> g_hookCalls{0};
std::atomic<long> g_budgetSum{0};

void CountingHook(std::chrono::milliseconds budget)
{
    ++g_hookCalls;
    g_budgetSum += budget.count();
}

TEST(WaitLoop, OffersTheTimeBetweenLooksToTheHook)
{
    struct SCase
    {
        const char* What;
        bool Watched; // waits on a descriptor that never turns ready
    };
    for (const SCase& c : {SCase{"polling", false}, SCase{"on a descriptor", true}})
    {
        SCOPED_TRACE(c.What);
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        const pollfd watched{pipeEnds[0], POLLIN, 0};
        g_hookCalls = 0;
        g_budgetSum = 0;
        SetWaitHook(&CountingHook);
        const auto start = std::chrono::steady_clock::now();
        const bool done =
            c.Watched ? WaitUntil([] { return false; }, Milliseconds(300), [&] { return watched; })
                      : WaitUntil([] { return false; }, Milliseconds(300));
        const auto took = std::chrono::steady_clock::now() - start;
        SetWaitHook(nullptr);
        EXPECT_FALSE(done);
        // A slice at a time: the window is served many times in a wait, never given more
        // than the wait has left.
        EXPECT_GE(g_hookCalls.load(), 10);
        EXPECT_LE(g_budgetSum.load(), 300 + POLL_EVERY.count());
        EXPECT_LT(took, Milliseconds(1000));
        // A wait whose answer comes at once offers nothing.
        SetWaitHook(&CountingHook);
        g_hookCalls = 0;
        EXPECT_TRUE(WaitUntil([] { return true; }, Milliseconds(300)));
        SetWaitHook(nullptr);
        EXPECT_EQ(g_hookCalls.load(), 0);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
    }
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
