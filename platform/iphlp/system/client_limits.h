// How long a release or renewal may keep the caller waiting. A renewal whose server does
// not answer must fail well within 20 s, whatever the client's own retry timers say.
#pragma once

#include "system/wait_loop.h"

inline constexpr Milliseconds RELEASE_LIMIT{10000};
inline constexpr Milliseconds RENEW_LIMIT{15000};
// A command that only hands work to a daemon, or a daemon's own clean-up after it.
inline constexpr Milliseconds COMMAND_LIMIT{5000};
// Asking a running daemon for its lease: it answers at once or not at all.
inline constexpr Milliseconds DUMP_LIMIT{2000};
