// The one walk of a path another process named (a daemon's -lf, -sf, -cf, a pid file, dhcpcd's
// configuration file): opened one component at a time from the root, links followed by hand,
// every decision made on what was opened. CSystemFiles answers with it; nothing else walks.
#pragma once

#include "system/files/system_files.h"
#include "system/unique_fd.h"

#include <string>
#include <string_view>

struct SNamedPath
{
    ENamedPath Verdict = ENamedPath::Untrusted;
    CUniqueFd Opened; // Trusted: the file or folder itself, open for reading
};

// ROOT is the file root ("" or "/": the system's; otherwise a fixture tree, whose owner stands
// for root and which stands for "/" to absolute links too).
SNamedPath WalkNamedPath(const std::string& root, std::string_view absolute);
