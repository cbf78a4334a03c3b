// quorvelctl's exit statuses and what each release or renewal came to: a contract with
// scripts, in the sense of the systemd tools and LSB. Documented in quorvelctl(1).
#pragma once

#include <iphlpapi.h>

#include <string>

constexpr int CTL_SUCCESS = 0;
constexpr int CTL_FAILED = 1;        // failed for another reason: the message says which
constexpr int CTL_USAGE = 2;         // a command line we do not take, or a link that does not exist
constexpr int CTL_NOT_SUPPORTED = 3; // the link's client cannot do this (or it has none)
constexpr int CTL_NOT_AUTHORISED = 4; // polkit refused, the password was dismissed, or no agent

// The outcome of one link's release or renewal.
struct SLinkResult
{
    bool Ok = true;
    std::string Error;   // a stable key for scripts ("not_authorised", ...); empty when Ok
    std::string Message; // for a person, in the user's language
    int Status = CTL_SUCCESS;
};

// A layer's error number as a result; the message is the system's text, or quorvelctl's
// own where it knows more (the polkit action a refusal came from).
SLinkResult LinkResult(DWORD error, UINT client);

// A link the command cannot act on at all: it has no DHCP.
SLinkResult NoDhcpResult();
// A link left alone because another one named with it cannot be changed.
SLinkResult NotAttemptedResult();

// Several links failing differently: the highest status wins.
int CombinedStatus(int status, const SLinkResult& result);

// The system's text for an error number on one line (FormatMessageA in the user's
// language); "error N" when there is none.
std::string OneLineSystemText(DWORD error);
