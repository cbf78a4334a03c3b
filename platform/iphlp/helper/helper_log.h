// The privileged helper's line in the system log, one per request: who asked what of which
// link, and how it ended. The helper's command line is clients/lease_action.h's; pkexec runs
// it (system/helper_runner.h).
#pragma once

#include <wintypes.h>
#include "clients/lease_action.h"

#include <string>
#include <string_view>

// The system-log line for one request: action, link name and index, the caller's uid (from
// PKEXEC_UID; "unknown" unless it is a plain decimal number) and the result. Nothing the
// caller chose reaches the log unchecked: the name is the kernel's, with any byte outside
// printable ASCII shown as '?'.
std::string HelperLogLine(const SHelperRequest& request, std::string_view name,
                          const char* callerUid, DWORD result);
// Writes the line to the system log (LOG_AUTHPRIV), once per request.
void LogHelperAction(const SHelperRequest& request, std::string_view name, DWORD result);
