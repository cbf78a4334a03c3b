// What the kernel says of a link and its addresses, as the stable keys of the JSON document
// (and the words of the text view).
#pragma once

#include "configuration.h"

#include <string>
#include <vector>

// "up", "down" (switched off), "no_carrier", "dormant", "testing", "not_present", "unknown".
std::string OperStateKey(const SAdapterFacts& adapter);

// "global", "site", "link", "host", or the number for another scope.
std::string AddressScopeKey(unsigned scope);

// "permanent", "temporary", "deprecated", "tentative", "dad_failed", "secondary",
// "noprefixroute", in that order, those that apply.
std::vector<std::string> AddressFlagKeys(const SAddressFacts& address);
