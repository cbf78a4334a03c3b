// While the IP Helper layer waits for the system (polkit asking for a password, a client
// started again, a lease), it offers the time between its looks to a hook: the window layer
// installs one that serves its windows then (repaints, the window manager's pings), so the
// dialog stays alive while neither layer knows the other. A hook returns within the budget
// and takes no user input; it is called from whichever thread waits and decides itself
// whether that thread has anything to serve.
#pragma once

#include <chrono>

using WaitHook = void (*)(std::chrono::milliseconds budget);

// Installs the hook (null: none); the window layer does so once at start-up.
void SetWaitHook(WaitHook hook);

// Calls the installed hook, if any.
void CallWaitHook(std::chrono::milliseconds budget);
