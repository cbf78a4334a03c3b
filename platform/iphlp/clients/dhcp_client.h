// One DHCP client program as the layer sees it: whether it manages a link, and the lease
// it holds for it. Each client lives in a file of its own and is built once per snapshot,
// reading then whatever it shares between links (processes, folders, lease files).
#pragma once

#include <wintypes.h>
#include "clients/dhcp_lease.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SDhcpLink
{
    int Index = 0;
    std::string Name;
    bool Broadcast = false;
};

class CDhcpClient
{
public:
    virtual ~CDhcpClient() = default;

    virtual std::string_view Name() const = 0;
    // Also after the lease was given back, as long as the client still answers for the link.
    virtual bool Manages(const SDhcpLink& link) const = 0;
    virtual std::optional<SDhcpLease> Lease(const SDhcpLink& link) const = 0;
    // The names of the links the client may hold a lease for (a superset will do), so that
    // a reader after leases alone need not look at every link; nullopt: any link may have one.
    virtual std::optional<std::vector<std::string>> LeaseLinkNames() const { return std::nullopt; }

    // Whether changing the client's leases needs root, which a desktop user gets through the
    // privileged helper (the daemons on the bus ask polkit themselves).
    virtual bool NeedsRoot() const { return false; }

    // Give back and ask again for the link's lease; a system error number.
    virtual DWORD Release(const SDhcpLink& link) { return ERROR_NOT_SUPPORTED; }
    virtual DWORD Renew(const SDhcpLink& link) { return ERROR_NOT_SUPPORTED; }
};

// The client's lease of the link; none when reading it ran out of memory (a file or an
// answer of someone else's making): one link's lease is not worth the whole snapshot.
std::optional<SDhcpLease> LeaseOf(const CDhcpClient& client, const SDhcpLink& link);

// Interface names as they may reach a DHCP client's command line or its file names: not
// empty, at most 15 bytes, no "/" and not "." or "..", so that a name cannot lead out of a
// client's own folders when it becomes part of a path.
bool IsSafeInterfaceName(std::string_view name);
