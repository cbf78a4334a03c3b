// The one place the layer waits for the system: bounded, and offering the time between its
// looks to the wait hook (platform/wait_hook), through which a window program keeps its
// display alive meanwhile (repaints and the window manager's requests are served; clicks
// and keys wait until the call returns).
#pragma once

#include "system/client_limits.h"

#include <functional>

struct pollfd;

// Polls done until it answers true or limit has passed; false on timeout. done is asked
// once more at the end, so a change that lands on the deadline still counts.
bool WaitUntil(const std::function<bool()>& done, Milliseconds limit);

// The same for what a descriptor brings: between looks the thread sleeps in poll(2) on the
// descriptor and events watch() names (asked before each sleep, as they may change), so
// an answer is seen the moment it comes rather than at the next slice.
bool WaitUntil(const std::function<bool()>& done, Milliseconds limit,
               const std::function<pollfd()>& watch);
