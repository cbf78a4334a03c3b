// What a caller asks of a link's client, and how the privileged helper is asked for it: the
// helper's command line, written by its caller and read by the helper, in one place.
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

// The helper's command line, accepted only as exactly "release INDEX [NAME]" or "renew INDEX
// [NAME]" with a decimal index of 1 to INT_MAX without sign or leading zero and a name the
// kernel could give a link; nullopt otherwise. With a name the helper acts only while the
// link of that index still has it: the password dialog may stay open long enough for the
// link to be renamed, or deleted and its index given to another.
struct SHelperRequest
{
    ELeaseAction Action;
    ULONG Index;
    std::string Name{}; // empty: whatever the link of the index is called
};
std::optional<SHelperRequest> ParseHelperArguments(const std::vector<std::string_view>& arguments);
