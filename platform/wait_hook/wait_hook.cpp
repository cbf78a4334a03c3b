/*
 * Holds the installed wait hook in one atomic pointer, so a waiting thread can read it while
 * another thread installs or clears it.
 */
#include "wait_hook.h"

#include <atomic>

namespace
{

std::atomic<WaitHook> g_hook{nullptr};

} // namespace

void SetWaitHook(WaitHook hook)
{
    g_hook.store(hook);
}

void CallWaitHook(std::chrono::milliseconds budget)
{
    if (const WaitHook hook = g_hook.load())
        hook(budget);
}
