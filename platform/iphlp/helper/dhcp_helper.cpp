#include "helper/dhcp_helper.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#ifndef QUORVEL_DHCP_HELPER_PATH
#define QUORVEL_DHCP_HELPER_PATH "/usr/local/libexec/quorvel/quorvel-dhcp-helper"
#endif

extern char** environ;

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

} // namespace

std::string DhcpHelperPath()
{
    if (const char* path = std::getenv("QUORVEL_DHCP_HELPER"); path && *path == '/')
        return path;
    return QUORVEL_DHCP_HELPER_PATH;
}

std::optional<SHelperRequest> ParseHelperArguments(const std::vector<std::string_view>& arguments)
{
    if (arguments.size() != 2)
        return std::nullopt;
    const auto index = ParseIndex(arguments[1]);
    if (!index)
        return std::nullopt;
    for (const SVerbRow& row : VERBS)
        if (arguments[0] == row.Verb)
            return SHelperRequest{row.Action, *index};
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

DWORD RunDhcpHelper(ELeaseAction action, ULONG index)
{
    const std::string helper = DhcpHelperPath();
    const std::string verb(action == ELeaseAction::Release ? VERBS[0].Verb : VERBS[1].Verb);
    const std::string number = std::to_string(index);
    char* const argv[] = {const_cast<char*>(PKEXEC), const_cast<char*>(helper.c_str()),
                          const_cast<char*>(verb.c_str()), const_cast<char*>(number.c_str()),
                          nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, PKEXEC, nullptr, nullptr, argv, environ) != 0)
        return ERROR_ACCESS_DENIED; // no pkexec: no way to the rights it takes
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return ERROR_GEN_FAILURE;
    if (!WIFEXITED(status))
        return ERROR_GEN_FAILURE;
    return ErrorFromHelperExit(WEXITSTATUS(status));
}
