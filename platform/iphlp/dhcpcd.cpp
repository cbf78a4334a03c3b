/*
 * Learns at construction which links dhcpcd runs on, from the pid files in its run folder, keeping
 * only those whose process the table reports running here, and which links have a lease file.
 * Manages and LeaseLinkNames answer from these sets. Lease reads the stored acknowledgement and
 * takes the file's modification time as the moment it was obtained.
 */
#include "platform/iphlp/dhcpcd.h"
#include "platform/iphlp/dhcp_packet.h"

namespace
{

constexpr std::string_view RUN_FOLDER = "/run/dhcpcd";
constexpr std::string_view LEASE_FOLDER = "/var/lib/dhcpcd";

std::string LeaseFile(std::string_view name)
{
    return std::string(LEASE_FOLDER) + "/" + std::string(name) + ".lease";
}

// "IFACE-4.pid" and "IFACE.pid" name IPv4 daemons; "IFACE-6.pid" does not.
std::optional<std::string> PidFileInterface(std::string_view file)
{
    // "eth0-4.pid" and "eth0.pid" give "eth0"; "eth0-6.pid", "-4.pid" and ".pid" give nothing.
    if (!file.ends_with(".pid") || file.ends_with("-6.pid"))
        return std::nullopt;
    file.remove_suffix(4);
    if (file.ends_with("-4"))
        file.remove_suffix(2);
    if (file.empty())
        return std::nullopt;
    return std::string(file);
}

} // namespace

CDhcpcd::CDhcpcd(const CSystemFiles& files, const CProcessTable& processes) : m_files(files)
{
    const std::string folder(RUN_FOLDER);
    for (const std::string& file : files.List(RUN_FOLDER))
    {
        // Only "pid" and files ending in ".pid" are read for a pid; other files in the folder are
        // skipped.
        const auto pid = file == "pid" || file.ends_with(".pid")
                             ? processes.PidFromFile(folder + "/" + file)
                             : std::nullopt;
        if (!pid || !processes.IsRunningHere(*pid))
            continue;
        if (file == "pid")
            m_bManager = true;
        else if (const auto name = PidFileInterface(file))
            m_running.insert(*name);
    }
    constexpr std::string_view suffix = ".lease";
    for (const std::string& file : files.List(LEASE_FOLDER))
        if (file.size() > suffix.size() && file.ends_with(suffix))
            m_leases.insert(file.substr(0, file.size() - suffix.size()));
}

bool CDhcpcd::Manages(const SDhcpLink& link) const
{
    // A lease file counts only while the manager daemon runs; a link with a daemon of its own
    // needs no lease file.
    return m_running.count(link.Name) || (m_bManager && m_leases.count(link.Name));
}

std::optional<std::vector<std::string>> CDhcpcd::LeaseLinkNames() const
{
    return std::vector<std::string>(m_leases.begin(), m_leases.end());
}

std::optional<SDhcpLease> CDhcpcd::Lease(const SDhcpLink& link) const
{
    if (!m_leases.count(link.Name))
        return std::nullopt;
    const std::string path = LeaseFile(link.Name);
    const auto bytes = m_files.Read(path);
    const auto written = m_files.ModifiedAt(path);
    // A file that is gone, or whose time cannot be read, gives no lease.
    if (!bytes || !written)
        return std::nullopt;
    return ParseDhcpLeasePacket(
        {reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()}, *written);
}
