/*
 * Builds the command that has dhcpcd's tool print one link's lease, and turns that key=value
 * printout into a lease, with `obtained` passed on to complete it.
 */
#include "clients/dhcpcd/dhcpcd_lease.h"

#include "system/text.h"
#include "system/files/system_files.h"

std::vector<std::string> DhcpcdDumpCommand(const std::string& program, const SDhcpcdDaemon& daemon,
                                           const std::string& interfaceName)
{
    std::vector<std::string> command{program};
    // An empty family adds no flag, so the tool is asked about both families.
    if (!daemon.Family.empty())
        command.push_back(daemon.Family);
    command.insert(command.end(), {"-U", "--", interfaceName});
    return command;
}

std::optional<SDhcpLease> ParseDhcpcdDump(std::string_view text, std::int64_t obtained)
{
    SDhcpLease lease;
    for (std::string_view line : SplitLines(text))
    {
        // Splits at the first '=', so a value may itself hold '='; lines without one are skipped.
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        std::string_view value = line.substr(eq + 1);
        // Values with blanks come quoted when the tool thinks a shell will read them.
        if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
            value = value.substr(1, value.size() - 2);
        SetLeaseOption(lease, line.substr(0, eq), value);
    }
    // A printout that set no address gives no lease, whatever other keys it held.
    if (!lease.Address)
        return std::nullopt;
    CompleteLease(lease, obtained, std::nullopt);
    return lease;
}
