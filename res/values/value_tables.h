// The record values the dialog names: node types and adapter types, each with the string
// the dialog shows (an IDS_ id of the string table) and a stable key for machines.
#pragma once

#include <iphlpapi.h>

#include <span>

struct SValueName
{
    UINT Value;
    UINT StringId; // IDS_...
    const char* Key;
};

std::span<const SValueName> NodeTypeNames();
std::span<const SValueName> AdapterTypeNames();

// The row for a node type; null for a value the system has no name for (the dialog then
// shows its number, see UnknownNodeTypeText).
const SValueName* FindNodeType(UINT nodeType);
// The row for an adapter type; every unnamed type is "Other".
const SValueName& FindAdapterType(UINT adapterType);

// Key of a node type without a row.
constexpr const char* UNKNOWN_NODE_TYPE_KEY = "unknown";
// How the dialog shows a node type without a row: its number rather than nothing.
constexpr const char* UNKNOWN_NODE_TYPE_FORMAT = "Unknown (%u)";
