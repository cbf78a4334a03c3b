// The configuration as text aligned for a terminal: the dialog's fields under its labels,
// then what the kernel says of the link.
#pragma once

#include "configuration.h"

#include <cstdint>
#include <string>
#include <vector>

struct SViewOptions
{
    bool Colour = false;
    std::int64_t Now = 0; // seconds since 1970, for how long a lease has left
};

// host: null leaves the host block out (named links are looked at alone).
std::string TextView(const SHostFacts* host, const std::vector<SAdapterFacts>& adapters,
                     const SViewOptions& options);
