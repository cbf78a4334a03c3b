// What a caller asks of a link's client, and how the privileged helper is asked for it: the
// command line the caller writes and the helper reads (helper/dhcp_helper.h).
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

std::string_view LeaseActionVerb(ELeaseAction action);
// nullopt for any other word.
std::optional<ELeaseAction> LeaseActionOfVerb(std::string_view verb);

// The helper's arguments for the action on the link of this index while it has this name.
std::vector<std::string> HelperArguments(ELeaseAction action, ULONG index, const std::string& name);
