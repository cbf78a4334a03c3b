#include "clients/lease_action.h"

namespace
{

struct SVerbRow
{
    std::string_view Verb;
    ELeaseAction Action;
};

const SVerbRow VERBS[] = {
    {"release", ELeaseAction::Release},
    {"renew", ELeaseAction::Renew},
};

} // namespace

std::string_view LeaseActionVerb(ELeaseAction action)
{
    for (const SVerbRow& row : VERBS)
        if (row.Action == action)
            return row.Verb;
    return {};
}

std::optional<ELeaseAction> LeaseActionOfVerb(std::string_view verb)
{
    for (const SVerbRow& row : VERBS)
        if (row.Verb == verb)
            return row.Action;
    return std::nullopt;
}

std::vector<std::string> HelperArguments(ELeaseAction action, ULONG index, const std::string& name)
{
    return {std::string(LeaseActionVerb(action)), std::to_string(index), name};
}
