// The one place the layer waits for the system: bounded, polling, and keeping a window
// program's display alive meanwhile (repaints and the window manager's requests are
// served; clicks and keys wait until the call returns).
#pragma once

#include "system/client_limits.h"

#include <functional>

// Polls done until it answers true or limit has passed; false on timeout. done is asked
// once more at the end, so a change that lands on the deadline still counts.
bool WaitUntil(const std::function<bool()>& done, Milliseconds limit);
