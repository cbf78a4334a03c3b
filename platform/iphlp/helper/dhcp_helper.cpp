/*
 * Checks the privileged helper's command line, then builds and writes its log line.
 * ParseHelperArguments accepts a verb, an index and an optional name, and refuses anything
 * malformed. HelperLogLine builds one line from the request, the name and the caller's uid, and
 * LogHelperAction sends that line to syslog.
 */
#include "helper/dhcp_helper.h"

#include <net/if.h>
#include <syslog.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

namespace
{

std::optional<ULONG> ParseIndex(std::string_view text)
{
    // Digits only: no sign, no blanks, no leading zero; at most INT_MAX, an ifindex's range.
    if (text.empty() || text.size() > 10 || text.front() == '0')
        return std::nullopt;
    // At most ten digits fit in unsigned long long without overflow, so the INT_MAX check after
    // the loop is enough: "2147483647" passes and "2147483648" is refused.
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
    // IF_NAMESIZE counts the closing NUL, so names of 1 to IF_NAMESIZE-1 bytes pass.
    if (text.empty() || text.size() >= IF_NAMESIZE || text == "." || text == "..")
        return false;
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return c == '/' || c == ':' || c <= ' ' || c == 0x7F; });
}

} // namespace

std::optional<SHelperRequest> ParseHelperArguments(const std::vector<std::string_view>& arguments)
{
    if (arguments.size() != 2 && arguments.size() != 3)
        return std::nullopt;
    const auto index = ParseIndex(arguments[1]);
    if (!index)
        return std::nullopt;
    // With two arguments the name stays empty, meaning whatever the link is called.
    const std::string_view name = arguments.size() == 3 ? arguments[2] : std::string_view();
    if (arguments.size() == 3 && !IsLinkName(name))
        return std::nullopt;
    const std::optional<ELeaseAction> action = LeaseActionOfVerb(arguments[0]);
    if (!action)
        return std::nullopt;
    return SHelperRequest{*action, *index, std::string(name)};
}

std::string HelperLogLine(const SHelperRequest& request, std::string_view name,
                          const char* callerUid, DWORD result)
{
    const std::string_view uid = callerUid ? callerUid : "";
    // The uid is accepted only as 1 to 10 digits; anything else is logged as "unknown".
    const bool plainUid =
        !uid.empty() && uid.size() <= 10 &&
        std::all_of(uid.begin(), uid.end(), [](char c) { return c >= '0' && c <= '9'; });
    std::string link;
    // At most 64 bytes of the name are logged, and each byte outside 0x21-0x7E becomes '?': "eth
    // 0" logs as "eth?0". An empty name logs as "?".
    for (const char c : name.substr(0, 64))
        link += c > ' ' && c < 0x7F ? c : '?';
    std::string line(LeaseActionVerb(request.Action));
    line += " link " + (link.empty() ? std::string("?") : link);
    line += " index " + std::to_string(request.Index);
    line += " uid " + (plainUid ? std::string(uid) : std::string("unknown"));
    // For example, the line reads "VERB link eth0 index 2 uid 1000 result ok", where VERB is what
    // LeaseActionVerb returns; on failure the end is "result error" followed by the code in
    // decimal.
    line +=
        result == NO_ERROR ? std::string(" result ok") : " result error " + std::to_string(result);
    return line;
}

void LogHelperAction(const SHelperRequest& request, std::string_view name, DWORD result)
{
    // The log is opened and closed around this one message under LOG_AUTHPRIV; success logs at
    // notice and failure at warning.
    const std::string line = HelperLogLine(request, name, std::getenv("PKEXEC_UID"), result);
    ::openlog("quorvel-dhcp-helper", LOG_PID, LOG_AUTHPRIV);
    ::syslog(result == NO_ERROR ? LOG_NOTICE : LOG_WARNING, "%s", line.c_str());
    ::closelog();
}
