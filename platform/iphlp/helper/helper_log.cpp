/*
 * Builds and writes the privileged helper's one syslog line per request, tagged with the helper's
 * name that the build sets.
 */
#include "helper/helper_log.h"

#include <syslog.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#ifndef IPHLP_HELPER_NAME
#error "IPHLP_HELPER_NAME: the helper's name, set by its build"
#endif

std::string HelperLogLine(const SHelperRequest& request, std::string_view name,
                          const char* callerUid, DWORD result)
{
    const std::string_view uid = callerUid ? callerUid : "";
    // The uid counts only as 1 to 10 decimal digits; otherwise the line says "unknown".
    const bool plainUid =
        !uid.empty() && uid.size() <= 10 &&
        std::all_of(uid.begin(), uid.end(), [](char c) { return c >= '0' && c <= '9'; });
    std::string link;
    // Only the first 64 bytes of the name are kept, with each byte outside printable ASCII shown
    // as '?'.
    for (const char c : name.substr(0, 64))
        link += c > ' ' && c < 0x7F ? c : '?';
    std::string line(LeaseActionVerb(request.Action));
    line += " link " + (link.empty() ? std::string("?") : link);
    line += " index " + std::to_string(request.Index);
    line += " uid " + (plainUid ? std::string(uid) : std::string("unknown"));
    // An error is written as its decimal code after "result error".
    line +=
        result == NO_ERROR ? std::string(" result ok") : " result error " + std::to_string(result);
    return line;
}

void LogHelperAction(const SHelperRequest& request, std::string_view name, DWORD result)
{
    // openlog and closelog bracket this single message; success goes out at notice and failure at
    // warning.
    const std::string line = HelperLogLine(request, name, std::getenv("PKEXEC_UID"), result);
    ::openlog(IPHLP_HELPER_NAME, LOG_PID, LOG_AUTHPRIV);
    ::syslog(result == NO_ERROR ? LOG_NOTICE : LOG_WARNING, "%s", line.c_str());
    ::closelog();
}
