// The privileged helper that releases and renews for a desktop user whose DHCP client needs
// root. pkexec starts it after polkit agreed (action org.example.quorvel.dhcp).
#pragma once

#include <wintypes.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class ELeaseAction
{
    Release,
    Renew,
};

// Where the helper is installed; QUORVEL_DHCP_HELPER in the environment names another
// (tests run it from the build tree).
std::string DhcpHelperPath();

// Runs the helper through pkexec and waits for it: NO_ERROR or a system error number.
DWORD RunDhcpHelper(ELeaseAction action, ULONG index);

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
