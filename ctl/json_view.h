// The configuration as one JSON document, version 1: the contract scripts rely on, described
// by quorvelctl.schema.json. Fields may be added; none is removed, renamed or retyped.
#pragma once

#include "configuration.h"
#include "exit_status.h"

#include <map>
#include <string>
#include <vector>

constexpr int JSON_VERSION = 1;

struct SJsonDocument
{
    const SHostFacts* Host = nullptr; // null: the host could not be read (written as null)
    std::vector<SAdapterFacts> Adapters;
    // After a release or renewal: each adapter's outcome by index.
    const std::map<DWORD, SLinkResult>* Results = nullptr;
};

// pretty: indented over lines; otherwise one line. Always valid UTF-8 and valid JSON, with
// every control character escaped.
std::string JsonView(const SJsonDocument& document, bool pretty);
