#include "system/helper_runner.h"
#include "system/client_limits.h"
#include "system/interaction.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#if !defined(IPHLP_HELPER) || (defined(IPHLP_TEST_OVERRIDES) && !defined(IPHLP_HELPER_ENV))
#error "IPHLP_HELPER, IPHLP_HELPER_ENV: the helper's path and its override, set by the build"
#endif

namespace
{

constexpr const char* PKEXEC = "/usr/bin/pkexec";
constexpr const char* PKCHECK = "/usr/bin/pkcheck";
#ifndef IPHLP_HELPER_ACTION
#error "IPHLP_HELPER_ACTION: the helper's polkit action, set by the build from its policy"
#endif

// "PID,START_TIME": polkit names a process by both, so that a process given our pid later is
// never taken for us.
std::string ThisProcess()
{
    std::ifstream stat("/proc/self/stat");
    std::string line;
    std::getline(stat, line);
    const std::string pid = std::to_string(::getpid());
    // The start time is the 20th field after the command's closing parenthesis.
    std::size_t at = line.rfind(')');
    for (int field = 0; at != std::string::npos && field < 20; ++field)
        at = line.find(' ', at + 1);
    if (at == std::string::npos)
        return pid;
    const std::size_t end = line.find(' ', at + 1);
    return pid + "," + line.substr(at + 1, end - at - 1);
}

// Without user interaction polkit answers at once: authorised (0), or a password or refusal
// (anything else). pkexec itself always allows interaction, so the desktop's agent would ask.
bool AuthorisedWithoutAsking()
{
    const SProgramRun run =
        RunProgram({PKCHECK, "--action-id", IPHLP_HELPER_ACTION, "--process", ThisProcess()},
                   AUTHORISATION_LIMIT);
    return run.Started && run.ExitCode == 0;
}

// pkexec's own answers: the user dismissed the authentication, or was not authorised (also
// when pkexec or the helper cannot be run at all).
constexpr int PKEXEC_DISMISSED = 126;
constexpr int PKEXEC_NOT_AUTHORISED = 127;

struct SExitRow
{
    int Code;
    DWORD Error;
};

// Below pkexec's own codes, so that the two never meet.
const SExitRow EXIT_CODES[] = {
    {0, NO_ERROR},
    {2, ERROR_INVALID_PARAMETER}, // a command line the helper does not take
    {10, ERROR_ACCESS_DENIED},
    {11, ERROR_NOT_SUPPORTED},
    {12, ERROR_TIMEOUT},
    {13, ERROR_NOT_FOUND},
    {14, ERROR_FILE_NOT_FOUND},
    {15, ERROR_NOT_ENOUGH_MEMORY},
    {16, ERROR_INVALID_NAME},       // a link whose name a client would read as an option
    {17, ERROR_INVALID_OWNER},      // a client's restart command names a file not root's alone
    {18, ERROR_SERVICE_NOT_ACTIVE}, // the client's service did not come up again
    {1, ERROR_GEN_FAILURE},
};

class CPkexecHelper : public CHelperRunner
{
public:
    DWORD Run(const std::vector<std::string>& arguments) override
    {
        if (!AuthenticationMayAsk() && !AuthorisedWithoutAsking())
            return ERROR_ACCESS_DENIED;
        // pkexec keeps our environment for the authentication agent it may start.
        const SProgramRun run = RunProgram(PkexecHelperCommand(arguments), AUTHORISATION_LIMIT,
                                           EEnvironment::Inherited);
        if (!run.Started)
            return ERROR_ACCESS_DENIED; // no pkexec: no way to the rights it takes
        if (run.TimedOut)
            return ERROR_TIMEOUT;
        if (run.ExitCode < 0)
            return ERROR_GEN_FAILURE;
        return ErrorFromHelperExit(run.ExitCode);
    }
};

} // namespace

std::string DhcpHelperPath()
{
#ifdef IPHLP_TEST_OVERRIDES
    if (const char* path = std::getenv(IPHLP_HELPER_ENV); path && *path == '/')
        return path;
#endif
    return IPHLP_HELPER;
}

std::vector<std::string> PkexecHelperCommand(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = {PKEXEC};
    // pkexec's own text agent would ask on the terminal.
    if (!AuthenticationMayAsk())
        command.push_back("--disable-internal-agent");
    command.push_back(DhcpHelperPath());
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

std::shared_ptr<CHelperRunner> PkexecHelperRunner()
{
    static const auto runner = std::make_shared<CPkexecHelper>();
    return runner;
}

int HelperExitCode(DWORD error)
{
    for (const SExitRow& row : EXIT_CODES)
        if (row.Error == error)
            return row.Code;
    return 1;
}

DWORD ErrorFromHelperExit(int status)
{
    if (status == PKEXEC_DISMISSED || status == PKEXEC_NOT_AUTHORISED)
        return ERROR_ACCESS_DENIED;
    for (const SExitRow& row : EXIT_CODES)
        if (row.Code == status)
            return row.Error;
    return ERROR_GEN_FAILURE;
}
