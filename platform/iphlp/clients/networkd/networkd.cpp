/*
 * Answers for systemd-networkd's links from one snapshot of Manager.Describe, taken when the
 * object is built. A link is matched by both index and name. It counts as managed when networkd
 * configures it and it has a DHCPv4 address, a lease file, or a .network file that asks for
 * DHCPv4. Leases are read from the lease file named by the index and stamped with that file's
 * modification time. Renew calls RenewLink on the bus, then waits for networkd to rewrite the
 * lease file.
 */
#include "clients/networkd/networkd.h"
#include "system/client_limits.h"
#include "system/bus/dbus_call.h"
#include "system/files/file_times.h"
#include "system/wait_loop.h"

namespace
{

const std::string SERVICE = "org.freedesktop.network1";
const std::string MANAGER_PATH = "/org/freedesktop/network1";
const std::string MANAGER = "org.freedesktop.network1.Manager";

std::string Describe(CSystemBus& bus)
{
    // Describe answers one JSON string; a failed call or a reply of another shape gives empty
    // text, which NetworkdLinks turns into no links.
    auto reply = bus.Call({SERVICE, MANAGER_PATH, MANAGER, "Describe", {}}, DBUS_READ_LIMIT);
    if (!reply.Ok() || reply.Value().size() != 1)
        return {};
    return reply.Value().front().Text();
}

} // namespace

std::string NetworkdLeaseFile(int index)
{
    return "/run/systemd/netif/leases/" + std::to_string(index);
}

CNetworkd::CNetworkd(const CSystemAccess& access) : CNetworkd(access, Describe(access.Bus())) {}

CNetworkd::CNetworkd(const CSystemAccess& access, std::string_view describe)
    : m_files(access.Files()), m_bus(access.Bus()), m_links(NetworkdLinks(describe))
{
}

const SNetworkdLink* CNetworkd::LinkOf(const SDhcpLink& link) const
{
    // Both index and name must match, so a renamed link, or a new link that was given an old
    // index, is not found in the snapshot.
    for (const SNetworkdLink& candidate : m_links)
        if (candidate.Index == link.Index && candidate.Name == link.Name)
            return &candidate;
    return nullptr;
}

bool CNetworkd::Manages(const SDhcpLink& link) const
{
    const SNetworkdLink* own = LinkOf(link);
    if (!own || !NetworkdConfigures(*own))
        return false;
    // A readable lease file counts even before the address shows in the snapshot.
    if (own->HasDhcp4Address || m_files.Read(NetworkdLeaseFile(link.Index)))
        return true;
    // Still asking, or the server is gone: the .network file and its drop-ins say whether
    // it is DHCP's.
    return NetworkWantsDhcp4(m_files, own->NetworkFile);
}

std::optional<SDhcpLease> CNetworkd::Lease(const SDhcpLink& link) const
{
    const std::string path = NetworkdLeaseFile(link.Index);
    const auto text = m_files.Read(path, LEASE_PACKET_LIMIT);
    if (!text)
        return std::nullopt;
    return NetworkdLease(*text, m_files.ModifiedAt(path));
}

DWORD CNetworkd::Renew(const SDhcpLink& link)
{
    const std::string lease = m_files.Path(NetworkdLeaseFile(link.Index));
    // To the nanosecond: a renewal within the same second as the bind still shows.
    const SFileBefore before = FileBefore(lease);
    // The call can wait on networkd's polkit check, so it gets the authorisation limit rather than
    // the read limit.
    auto reply =
        m_bus.Call({SERVICE, MANAGER_PATH, MANAGER, "RenewLink", {CBusValue::Int32(link.Index)}},
                   AUTHORISATION_LIMIT);
    if (!reply.Ok())
        return reply.Error();
    // Renew only sends the request; networkd writes the lease file when the server answers.
    if (!WaitUntil([&] { return WrittenSince(lease, before); }, RENEW_LIMIT))
        return ERROR_TIMEOUT;
    return NO_ERROR;
}

std::optional<std::vector<std::string>> CNetworkd::LeaseLinkNames() const
{
    std::vector<std::string> names;
    // Every link networkd configures is listed, whether or not DHCP runs on it; the result is
    // never nullopt.
    for (const SNetworkdLink& link : m_links)
        if (NetworkdConfigures(link))
            names.push_back(link.Name);
    return names;
}
