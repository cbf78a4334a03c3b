// The privileged helper that releases and renews for a desktop user whose DHCP client needs
// root: the command line it accepts and the log line it leaves. pkexec starts it after polkit
// agreed (system/helper_runner.h runs it; clients/lease_action.h writes its arguments).
#pragma once

#include <wintypes.h>
#include "clients/lease_action.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The helper's command line, accepted only as exactly "release INDEX [NAME]" or "renew INDEX
// [NAME]" with a decimal index of 1 to INT_MAX without sign or leading zero and a name the
// kernel could give a link; nullopt otherwise. With a name the helper acts only while the
// link of that index still has it: the password dialog may stay open long enough for the
// link to be renamed, or deleted and its index given to another.
struct SHelperRequest
{
    ELeaseAction Action;
    ULONG Index;
    std::string Name{}; // empty: whatever the link of the index is called
};
std::optional<SHelperRequest> ParseHelperArguments(const std::vector<std::string_view>& arguments);

// The system-log line for one request: action, link name and index, the caller's uid (from
// PKEXEC_UID; "unknown" unless it is a plain decimal number) and the result. Nothing the
// caller chose reaches the log unchecked: the name is the kernel's, with any byte outside
// printable ASCII shown as '?'.
std::string HelperLogLine(const SHelperRequest& request, std::string_view name,
                          const char* callerUid, DWORD result);
// Writes the line to the system log (LOG_AUTHPRIV), once per request.
void LogHelperAction(const SHelperRequest& request, std::string_view name, DWORD result);
