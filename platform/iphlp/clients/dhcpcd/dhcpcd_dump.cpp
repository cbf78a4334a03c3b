#include "clients/dhcpcd/dhcpcd_lease.h"

#include "system/text.h"
#include "system/system_files.h"

std::vector<std::string> DhcpcdDumpCommand(const std::string& program, const SDhcpcdDaemon& daemon,
                                           const std::string& interfaceName)
{
    std::vector<std::string> command{program};
    if (!daemon.Family.empty())
        command.push_back(daemon.Family);
    command.insert(command.end(), {"-U", "--", interfaceName});
    return command;
}

std::optional<SDhcpLease> ParseDhcpcdDump(std::string_view text, std::int64_t obtained)
{
    SDhcpLease lease;
    bool bound = false;
    for (std::string_view line : SplitLines(text))
    {
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, eq);
        std::string_view value = line.substr(eq + 1);
        // Values with blanks come quoted when the tool thinks a shell will read them.
        if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
            value = value.substr(1, value.size() - 2);
        if (key == "ip_address")
        {
            lease.Address = ParseIPv4(value);
            bound = lease.Address.has_value();
        }
        else if (key == "dhcp_server_identifier")
            lease.Server = ParseIPv4(value);
        else if (key == "netbios_name_servers")
        {
            for (std::string_view word : SplitWords(value))
                if (const auto address = ParseIPv4(word))
                    lease.WinsServers.push_back(*address);
        }
        else if (key == "netbios_node_type")
        {
            if (const auto n = ParseNumber(value))
                lease.NodeType = static_cast<unsigned>(*n);
        }
        else if (key == "netbios_scope")
            lease.ScopeId = std::string(value);
        else if (key == "dhcp_lease_time")
        {
            if (const auto n = ParseNumber(value); n && *n >= 0 && *n <= DHCP_INFINITE_LEASE)
                lease.LeaseTime = static_cast<std::uint32_t>(*n);
        }
    }
    if (!bound)
        return std::nullopt;
    lease.Obtained = obtained;
    if (lease.LeaseTime && *lease.LeaseTime == DHCP_INFINITE_LEASE)
        lease.Infinite = true;
    else if (lease.LeaseTime)
        lease.Expires = obtained + *lease.LeaseTime;
    return lease;
}
