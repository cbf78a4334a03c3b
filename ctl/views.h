// The configuration as text, aligned for a terminal, and as one JSON document.
#pragma once

#include "configuration.h"

#include <cstdint>
#include <string>
#include <vector>

// A time in local time, as the dialog shows it ("2026-12-14 22:30:00") and as ISO 8601 with
// the offset from UTC ("2026-12-14T22:30:00+01:00").
std::string DialogTime(std::int64_t seconds);
std::string IsoTime(std::int64_t seconds);

// Names come from whoever made the link: no byte of them may steer the terminal.
std::string Printable(std::string text);

struct SViewOptions
{
    bool Colour = false;
};

// host: null leaves the host block out (after a renewal, only the adapters are asked for).
std::string TextView(const SHostFacts* host, const std::vector<SAdapterFacts>& adapters,
                     const SViewOptions& options);
std::string JsonView(const SHostFacts* host, const std::vector<SAdapterFacts>& adapters);
