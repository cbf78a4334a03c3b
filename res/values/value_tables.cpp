/*
 * Two fixed tables map record values to a string id and a key. The lookups scan them in order and
 * return the first matching row. An unknown node type yields null, and an unknown adapter type
 * falls back to the table's last row.
 */
#include "res/values/value_tables.h"

#include "res/resource.h"

namespace
{

// Keys are a contract with scripts (quorvelctl's JSON): they never change once published.
const SValueName NODE_TYPES[] = {
    {BROADCAST_NODETYPE, IDS_NODE_BROADCAST, "broadcast"},
    {PEER_TO_PEER_NODETYPE, IDS_NODE_PEER_TO_PEER, "peer_to_peer"},
    {MIXED_NODETYPE, IDS_NODE_MIXED, "mixed"},
    {HYBRID_NODETYPE, IDS_NODE_HYBRID, "hybrid"},
};

const SValueName ADAPTER_TYPES[] = {
    {MIB_IF_TYPE_ETHERNET, IDS_TYPE_ETHERNET, "ethernet"},
    {MIB_IF_TYPE_TOKENRING, IDS_TYPE_TOKEN_RING, "token_ring"},
    {MIB_IF_TYPE_FDDI, IDS_TYPE_FDDI, "fddi"},
    {MIB_IF_TYPE_PPP, IDS_TYPE_PPP, "ppp"},
    {MIB_IF_TYPE_LOOPBACK, IDS_TYPE_LOOPBACK, "loopback"},
    {MIB_IF_TYPE_SLIP, IDS_TYPE_SLIP, "slip"},
    {MIB_IF_TYPE_OTHER, IDS_TYPE_OTHER, "other"},
};

} // namespace

// Hands out the whole table, for example to list every key.
std::span<const SValueName> NodeTypeNames()
{
    return NODE_TYPES;
}

std::span<const SValueName> AdapterTypeNames()
{
    return ADAPTER_TYPES;
}

// A linear scan, because the table has four rows.
const SValueName* FindNodeType(UINT nodeType)
{
    for (const SValueName& row : NODE_TYPES)
        if (row.Value == nodeType)
            return &row;
    return nullptr;
}

const SValueName& FindAdapterType(UINT adapterType)
{
    for (const SValueName& row : ADAPTER_TYPES)
        if (row.Value == adapterType)
            return row;
    // Every unmatched type lands on the last row, so MIB_IF_TYPE_OTHER must stay at the end of
    // ADAPTER_TYPES.
    return ADAPTER_TYPES[std::size(ADAPTER_TYPES) - 1];
}
