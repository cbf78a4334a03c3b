// While the layer waits for a DHCP client, a window program keeps serving its events.
#include "system/wait_loop.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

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

} // namespace
