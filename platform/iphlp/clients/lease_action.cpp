/*
 * Maps lease actions to the helper's verbs through one table, and writes and reads the helper's
 * command line. HelperArguments builds the verb, the decimal index and the name.
 * ParseHelperArguments checks the argument count, the index and the name before the verb, and any
 * failed check gives nullopt. Both directions use VERBS, so a verb added there is written and
 * accepted alike.
 */
#include "clients/lease_action.h"

#include <net/if.h>

#include <algorithm>
#include <climits>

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

std::optional<ULONG> ParseIndex(std::string_view text)
{
    // Digits only: no sign, no blanks, no leading zero; at most INT_MAX, an ifindex's range.
    if (text.empty() || text.size() > 10 || text.front() == '0')
        return std::nullopt;
    // At most ten digits stay far below unsigned long long's limit, so the loop cannot overflow;
    // "4294967296" passes the length check and is then refused by the INT_MAX test.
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
    // IF_NAMESIZE counts the terminating zero, so 16 bytes or more are refused; c <= ' ' also
    // refuses control bytes along with blanks.
    if (text.empty() || text.size() >= IF_NAMESIZE || text == "." || text == "..")
        return false;
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return c == '/' || c == ':' || c <= ' ' || c == 0x7F; });
}

} // namespace

std::string_view LeaseActionVerb(ELeaseAction action)
{
    for (const SVerbRow& row : VERBS)
        if (row.Action == action)
            return row.Verb;
    // An action with no row gives an empty verb.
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

std::optional<SHelperRequest> ParseHelperArguments(const std::vector<std::string_view>& arguments)
{
    if (arguments.size() != 2 && arguments.size() != 3)
        return std::nullopt;
    const auto index = ParseIndex(arguments[1]);
    if (!index)
        return std::nullopt;
    // With only two arguments the name stays empty, which the request reads as any name for that
    // index.
    const std::string_view name = arguments.size() == 3 ? arguments[2] : std::string_view();
    if (arguments.size() == 3 && !IsLinkName(name))
        return std::nullopt;
    const std::optional<ELeaseAction> action = LeaseActionOfVerb(arguments[0]);
    if (!action)
        return std::nullopt;
    return SHelperRequest{*action, *index, std::string(name)};
}
