// The host's part of the configuration: names, DNS servers, NetBIOS settings, forwarding.
#pragma once

#include "platform/iphlp/backend.h"
#include "platform/iphlp/dhcp_lease.h"
#include "platform/iphlp/system_files.h"

#include <vector>

// leases: the current leases of the DHCP-managed links, in link order.
SHostRecord ReadHostRecord(const CSystemFiles& files, const std::vector<SDhcpLease>& leases);
