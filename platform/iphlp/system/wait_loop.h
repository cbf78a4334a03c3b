// The one place the layer waits for the system: bounded, and keeping a window program's
// display alive meanwhile (repaints and the window manager's requests are served; clicks
// and keys wait until the call returns).
#pragma once

#include "system/client_limits.h"

#include <functional>

struct pollfd;
class QDBusConnection;
class QDBusMessage;

// Polls done until it answers true or limit has passed; false on timeout. done is asked
// once more at the end, so a change that lands on the deadline still counts.
bool WaitUntil(const std::function<bool()>& done, Milliseconds limit);

// The same for what a descriptor brings: between looks the thread sleeps in poll(2) on the
// descriptor and events watch() names (asked before each sleep, as they may change), so
// an answer is seen the moment it comes rather than at the next slice.
bool WaitUntil(const std::function<bool()>& done, Milliseconds limit,
               const std::function<pollfd()>& watch);

// Sends a call on a bus connection and waits at most limit for its reply, given in reply;
// false when none came in time. The connection is given the same bound and answers a call
// left without a reply then with a NoReply error. Nothing is polled, so a reply that comes
// in a fraction of a millisecond costs no more: in the application's thread the window is
// served as above and the reply, posted to this thread as an event, ends the wait at once;
// any other thread has nothing to serve and sleeps until the reply or that error.
bool WaitForReply(QDBusConnection& bus, const QDBusMessage& call, Milliseconds limit,
                  QDBusMessage& reply);
