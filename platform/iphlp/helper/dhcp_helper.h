// The privileged helper that releases and renews for a desktop user whose DHCP client needs
// root. pkexec starts it after polkit agreed (action org.example.quorvel.dhcp).
#pragma once

#include <wintypes.h>
#include "system/system_access.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where the helper is installed (IPHLP_HELPER, from the build); the environment variable
// IPHLP_HELPER_ENV names (also from the build) may name another, so that tests run it from
// the build tree.
std::string DhcpHelperPath();

// Runs the helper through pkexec, waiting in the wait loop while polkit asks the user.
std::shared_ptr<CHelperRunner> PkexecHelperRunner();

// pkexec's command line for the helper.
std::vector<std::string> HelperCommand(ELeaseAction action, ULONG index);

// The helper's command line, accepted only as exactly "release INDEX" or "renew INDEX" with a
// decimal index of 1 to INT_MAX without sign or leading zero; nullopt otherwise.
struct SHelperRequest
{
    ELeaseAction Action;
    ULONG Index;
};
std::optional<SHelperRequest> ParseHelperArguments(const std::vector<std::string_view>& arguments);

// The helper's exit status for a result, and back.
int HelperExitCode(DWORD error);
DWORD ErrorFromHelperExit(int status);
