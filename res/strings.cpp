// The string table.
#include "res/strings.h"

#include "res/resource.h"

// Each row pairs an IDS_ id from res/resource.h with its text. An '&' inside the brackets marks
// the access-key letter of a menu entry.
const AFX_STRINGENTRY kStringTable[] = {
    {IDS_ABOUTBOX, "[&A]关于 Quorvel..."},
    {IDS_SOCKETS_INIT_FAILED, "Windows sockets initialization failed."},
    {IDS_ALWAYS_ON_TOP, "总在最顶层[ &T]"},
    {IDS_NODE_BROADCAST, "Broadcast"},
    {IDS_NODE_PEER_TO_PEER, "Peer to Peer"},
    {IDS_NODE_MIXED, "Mixed"},
    {IDS_NODE_HYBRID, "Hybrid"},
    {IDS_TYPE_ETHERNET, "Ethernet"},
    {IDS_TYPE_TOKEN_RING, "Token Ring"},
    {IDS_TYPE_FDDI, "FDDI"},
    {IDS_TYPE_PPP, "PPP"},
    {IDS_TYPE_LOOPBACK, "Loopback"},
    {IDS_TYPE_SLIP, "SLIP"},
    {IDS_TYPE_OTHER, "Other"},
};
// Taken from the table itself, so the count res/module.cpp passes always matches the rows.
const std::size_t kStringCount = std::size(kStringTable);
