// The configuration as one JSON document, version 1: the contract scripts rely on, described
// by quorvelctl.schema.json. Fields may be added; none is removed, renamed or retyped.
#pragma once

#include "configuration.h"
#include "exit_status.h"

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

constexpr int JSON_VERSION = 1;

struct SJsonDocument
{
    const SHostFacts* Host = nullptr; // null: the host could not be read (written as null)
    std::span<const SAdapterFacts> Adapters;
    // After a release or renewal: each adapter's outcome by index.
    const std::map<DWORD, SLinkResult>* Results = nullptr;
};

// pretty: indented over lines; otherwise one line. Always valid UTF-8 and valid JSON, with
// every control character escaped. The document goes to out in pieces, an adapter at a time,
// so that one of thousands of links is never held whole; false when out fails (nothing more
// is written then).
bool WriteJson(const SJsonDocument& document, bool pretty,
               const std::function<bool(std::string_view)>& out);
