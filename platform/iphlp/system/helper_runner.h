// The privileged helper as its caller runs it: through pkexec, which asks polkit (for the
// action the build names, IPHLP_HELPER_ACTION), and what its exit status means. Its command
// line is clients/lease_action.h's; its log line helper/helper_log.h's.
#pragma once

#include <wintypes.h>
#include "system/system_access.h"

#include <memory>
#include <string>
#include <vector>

// Where the helper is installed (IPHLP_HELPER, from the build). In a test build alone
// (IPHLP_TEST_OVERRIDES) the environment variable IPHLP_HELPER_ENV names may name another,
// so that tests run it from the build tree; the package's program runs no other.
std::string DhcpHelperPath();

// pkexec's command line for the helper with these arguments.
std::vector<std::string> PkexecHelperCommand(const std::vector<std::string>& arguments);

// Runs the helper through pkexec, waiting in the wait loop while polkit asks the user.
std::shared_ptr<CHelperRunner> PkexecHelperRunner();

// The helper's exit status for a result, and back (pkexec's own refusals included).
int HelperExitCode(DWORD error);
DWORD ErrorFromHelperExit(int status);
