#include "helper/dhcp_helper.h"
#include "system/client_limits.h"

#include <net/if.h>
#include <syslog.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#if !defined(IPHLP_HELPER) || !defined(IPHLP_HELPER_ENV)
#error "IPHLP_HELPER, IPHLP_HELPER_ENV: the helper's path and its override, set by the build"
#endif

namespace
{

constexpr const char* PKEXEC = "/usr/bin/pkexec";

// pkexec's own answers: the user dismissed the authentication, or was not authorised (also
// when pkexec or the helper cannot be run at all).
constexpr int PKEXEC_DISMISSED = 126;
constexpr int PKEXEC_NOT_AUTHORISED = 127;

constexpr int EXIT_USAGE = 2;

struct SExitRow
{
    int Code;
    DWORD Error;
};

// Below pkexec's own codes, so that the two never meet.
const SExitRow EXIT_CODES[] = {
    {0, NO_ERROR},
    {EXIT_USAGE, ERROR_INVALID_PARAMETER},
    {10, ERROR_ACCESS_DENIED},
    {11, ERROR_NOT_SUPPORTED},
    {12, ERROR_TIMEOUT},
    {13, ERROR_NOT_FOUND},
    {14, ERROR_FILE_NOT_FOUND},
    {15, ERROR_NOT_ENOUGH_MEMORY},
    {16, ERROR_INVALID_NAME}, // a link whose name a client would read as an option
    {1, ERROR_GEN_FAILURE},
};

struct SVerbRow
{
    std::string_view Verb;
    ELeaseAction Action;
};

const SVerbRow VERBS[] = {
    {"release", ELeaseAction::Release},
    {"renew", ELeaseAction::Renew},
};

std::optional<ULONG> ParseIndex(std::string_view text)
{
    // Digits only: no sign, no blanks, no leading zero; at most INT_MAX, an ifindex's range.
    if (text.empty() || text.size() > 10 || text.front() == '0')
        return std::nullopt;
    unsigned long long value = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > INT_MAX)
        return std::nullopt;
    return static_cast<ULONG>(value);
}

// As the kernel accepts a link name: 1 to 15 bytes, no '/', ':' or blank, not "." or "..".
bool IsLinkName(std::string_view text)
{
    if (text.empty() || text.size() >= IF_NAMESIZE || text == "." || text == "..")
        return false;
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return c == '/' || c == ':' || c <= ' ' || c == 0x7F; });
}

} // namespace

std::string DhcpHelperPath()
{
    if (const char* path = std::getenv(IPHLP_HELPER_ENV); path && *path == '/')
        return path;
    return IPHLP_HELPER;
}

std::optional<SHelperRequest> ParseHelperArguments(const std::vector<std::string_view>& arguments)
{
    if (arguments.size() != 2 && arguments.size() != 3)
        return std::nullopt;
    const auto index = ParseIndex(arguments[1]);
    if (!index)
        return std::nullopt;
    const std::string_view name = arguments.size() == 3 ? arguments[2] : std::string_view();
    if (arguments.size() == 3 && !IsLinkName(name))
        return std::nullopt;
    for (const SVerbRow& row : VERBS)
        if (arguments[0] == row.Verb)
            return SHelperRequest{row.Action, *index, std::string(name)};
    return std::nullopt;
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

std::vector<std::string> HelperCommand(ELeaseAction action, ULONG index, const std::string& name)
{
    const std::string_view verb = action == ELeaseAction::Release ? VERBS[0].Verb : VERBS[1].Verb;
    return {PKEXEC, DhcpHelperPath(), std::string(verb), std::to_string(index), name};
}

namespace
{

class CPkexecHelper : public CHelperRunner
{
public:
    DWORD Run(ELeaseAction action, ULONG index, const std::string& name) override
    {
        // pkexec keeps our environment for the authentication agent it may start.
        const SProgramRun run = RunProgram(HelperCommand(action, index, name), AUTHORISATION_LIMIT,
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

std::shared_ptr<CHelperRunner> PkexecHelperRunner()
{
    static const auto runner = std::make_shared<CPkexecHelper>();
    return runner;
}

std::string HelperLogLine(const SHelperRequest& request, std::string_view name,
                          const char* callerUid, DWORD result)
{
    const std::string_view uid = callerUid ? callerUid : "";
    const bool plainUid =
        !uid.empty() && uid.size() <= 10 &&
        std::all_of(uid.begin(), uid.end(), [](char c) { return c >= '0' && c <= '9'; });
    std::string link;
    for (const char c : name.substr(0, 64))
        link += c > ' ' && c < 0x7F ? c : '?';
    std::string line = request.Action == ELeaseAction::Release ? "release" : "renew";
    line += " link " + (link.empty() ? std::string("?") : link);
    line += " index " + std::to_string(request.Index);
    line += " uid " + (plainUid ? std::string(uid) : std::string("unknown"));
    line +=
        result == NO_ERROR ? std::string(" result ok") : " result error " + std::to_string(result);
    return line;
}

void LogHelperAction(const SHelperRequest& request, std::string_view name, DWORD result)
{
    const std::string line = HelperLogLine(request, name, std::getenv("PKEXEC_UID"), result);
    ::openlog("quorvel-dhcp-helper", LOG_PID, LOG_AUTHPRIV);
    ::syslog(result == NO_ERROR ? LOG_NOTICE : LOG_WARNING, "%s", line.c_str());
    ::closelog();
}
