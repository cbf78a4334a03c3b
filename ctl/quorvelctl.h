// quorvelctl: the dialog's IP configuration, Release and Renew from a terminal, through the
// same IP Helper calls.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

constexpr int CTL_SUCCESS = 0;
constexpr int CTL_FAILED = 1; // an action or a read failed
constexpr int CTL_USAGE = 2;  // a command line we do not take, or a link that does not exist

struct SCtlStreams
{
    // Standard output; false when it could not be written (the caller says why).
    std::function<bool(std::string_view)> Out;
    std::function<void(std::string_view)> Err;
    bool Colour = false;
    // A progress line while a client works: only on a terminal.
    bool ProgressOnTerminal = false;
    // polkit's agent may ask for a password below the progress line: it is then ended, not
    // erased.
    bool ProgressAsksBelow = false;
    // Called once before the first release or renew (an authentication agent, say).
    std::function<void()> BeforeActions;
};

// arguments without the program's name; returns the exit status.
int RunCtl(const std::vector<std::string>& arguments, const SCtlStreams& io);

// The system's text for an error number, as the dialog gets it (FormatMessageA in the
// user's language); "error N" when there is none.
std::string SystemErrorText(unsigned long error);
