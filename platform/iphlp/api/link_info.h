// A link's state, MTU and addresses as GetAdapterLinkInfo reports them, from the same dumps
// that make the adapter records.
#pragma once

#include "kernel/netlink.h"
#include "records/records.h"

#include <optional>
#include <span>

// The IfOperStatus* constant for the kernel's IF_OPER_* (IFLA_OPERSTATE); unknown for none.
UINT OperStatus(std::optional<std::uint8_t> operState);

// addresses: the link's own, in the order they are to be reported; any family but AF_INET
// and AF_INET6 is left out.
SLinkInfoRecord LinkInfoRecord(const SNetlinkLink& link,
                               std::span<const SNetlinkAddress* const> addresses);
