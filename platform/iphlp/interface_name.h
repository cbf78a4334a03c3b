// Interface names as they may reach a DHCP client's command line or its file names.
#pragma once

#include <string_view>

// Not empty, at most 15 bytes, no "/" and not "." or "..": a name that cannot lead out of
// a client's own folders when it becomes part of a path.
bool IsSafeInterfaceName(std::string_view name);
