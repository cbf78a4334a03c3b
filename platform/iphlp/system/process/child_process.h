// Starting a client program: by absolute path, with an argument vector and a clean
// environment, never through a shell; waited for in the layer's wait loop.
#pragma once

#include <wintypes.h>
#include "system/wait_loop.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct SProgramRun
{
    bool Started = false;
    bool TimedOut = false; // stopped by us after the limit
    int ExitCode = -1;     // -1 when it did not exit by itself
    std::string Output;    // standard output and error together
};

enum class EEnvironment
{
    Clean,     // CLEAN_ENVIRONMENT: what a DHCP client is given
    Inherited, // ours: pkexec keeps what the desktop's authentication agent needs
};

// arguments[0] is the absolute path of the program. Standard input is /dev/null; a program
// still running at the limit is stopped (SIGTERM, then SIGKILL).
SProgramRun RunProgram(const std::vector<std::string>& arguments, Milliseconds limit,
                       EEnvironment environment = EEnvironment::Clean);

// The first of the paths that is an executable file.
std::optional<std::string> FindProgram(std::span<const std::string_view> paths);

// Everything a started program sees of our environment.
extern const char* const CLEAN_ENVIRONMENT[];

// The system error number for how a client program ended: not started, stopped after the
// limit, refused for want of privileges, or failed.
DWORD ErrorOfRun(const SProgramRun& run);
