/*
 * Turns a layer error number into one link's reported outcome: a stable key, an exit status and a
 * message. LinkResult starts from "failed" with CTL_FAILED and the system's one-line text. It
 * overrides the key and status where ERRORS lists the error. For a refusal it also names the
 * polkit action of the link's client. CombinedStatus folds several links' outcomes into one exit
 * status.
 */
#include "exit_status.h"

#include "configuration.h"
#include "res/values/error_text.h"

#include <algorithm>

namespace
{

struct SErrorRow
{
    DWORD Error;
    const char* Key;
    int Status;
};

// Keys are a contract with scripts: they never change once published.
const SErrorRow ERRORS[] = {
    {ERROR_ACCESS_DENIED, "not_authorised", CTL_NOT_AUTHORISED},
    {ERROR_NOT_SUPPORTED, "not_supported", CTL_NOT_SUPPORTED},
    {ERROR_TIMEOUT, "timed_out", CTL_FAILED},
    {ERROR_NOT_FOUND, "link_gone", CTL_FAILED},
    {ERROR_SERVICE_NOT_ACTIVE, "service_failed", CTL_FAILED},
    {ERROR_INVALID_NAME, "unusable_link_name", CTL_FAILED},
    {ERROR_INVALID_OWNER, "untrusted_file", CTL_FAILED},
    {ERROR_NOT_ENOUGH_MEMORY, "out_of_memory", CTL_FAILED},
};

} // namespace

std::string OneLineSystemText(DWORD error)
{
    std::string text = SystemMessageText(error);
    // Trailing newlines, carriage returns and blanks are stripped. A text left empty becomes e.g.
    // "error 1234".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text.empty() ? "error " + std::to_string(error) : text;
}

SLinkResult LinkResult(DWORD error, UINT client)
{
    if (error == NO_ERROR)
        return {};
    SLinkResult result{false, "failed", OneLineSystemText(error), CTL_FAILED};
    // An unlisted error such as ERROR_GEN_FAILURE keeps "failed" and CTL_FAILED.
    for (const SErrorRow& row : ERRORS)
        if (row.Error == error)
        {
            result.Error = row.Key;
            result.Status = row.Status;
        }
    // The system's text speaks of the dialog's way to the rights; at a terminal the way is
    // polkit's action, which an administrator can grant.
    if (error == ERROR_ACCESS_DENIED)
        result.Message = "not authorised: polkit did not allow " + DhcpClientAction(client) +
                         " (refused, the password was not given, or no agent could ask)";
    return result;
}

SLinkResult NoDhcpResult()
{
    return {false, "no_dhcp", "DHCP is not enabled on this adapter", CTL_NOT_SUPPORTED};
}

SLinkResult NotAttemptedResult()
{
    return {false, "not_attempted", "nothing was changed: another link named cannot be",
            CTL_FAILED};
}

int CombinedStatus(int status, const SLinkResult& result)
{
    // The maximum works because graver outcomes have higher numbers: a refusal (4) on one link and
    // a plain failure (1) on another exit with 4.
    return std::max(status, result.Status);
}
