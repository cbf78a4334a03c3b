// The window layer's wait hook: while the IP Helper layer waits (polkit asking for a password),
// the application's thread serves its windows; a wait in any other thread serves nothing.
#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <wait_hook.h>

#include <chrono>
#include <thread>

#include "platform/afx/qt/waithook.h"

namespace
{

TEST(WaitHook, ServesTheApplicationsThreadAlone)
{
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    AfxInstallWaitHook();
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });

    std::thread([] { CallWaitHook(std::chrono::milliseconds(50)); }).join();
    EXPECT_FALSE(fired) << "another thread ran the application's events";

    CallWaitHook(std::chrono::milliseconds(50));
    EXPECT_TRUE(fired) << "the application's events waited for the wait";
    SetWaitHook(nullptr);
}

} // namespace
