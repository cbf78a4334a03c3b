// quorvelctl: the dialog's IP configuration, Release and Renew from a terminal, through the
// same IP Helper calls.
#pragma once

#include "exit_status.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct SCtlStreams
{
    // Standard output; false when it could not be written (the caller says why).
    std::function<bool(std::string_view)> Out;
    std::function<void(std::string_view)> Err;
    bool Colour = false;
    // Standard output is a terminal: --json alone is then indented for a person.
    bool OutOnTerminal = false;
    // A progress line while a client works: only on a terminal.
    bool ProgressOnTerminal = false;
    // polkit's agent may ask for a password below the progress line: it is then ended, not
    // erased.
    bool ProgressAsksBelow = false;
    // Called once before the first release or renew when the user may be asked for a
    // password (an authentication agent, say).
    std::function<void()> BeforeActions;
    // Seconds since 1970, for how long a lease has left; the system clock when unset.
    std::function<std::int64_t()> Now;
};

// arguments without the program's name; returns the exit status.
int RunCtl(const std::vector<std::string>& arguments, const SCtlStreams& io);
