#include "clients/dhclient/dhclient_commands.h"

#include <algorithm>

namespace
{

const std::string_view VALUE_OPTIONS[] = {
    "-p",
    "-s",
    "-g",
    "-cf",
    "-lf",
    "-pf",
    "-sf",
    "-e",
    "-df",
    "-D",
    "--dad-wait-time",
    "--prefix-len-hint",
    "--decline-wait-time",
    "--address-prefix-len",
};

// How a daemon runs or what a one-off command does: never repeated to another command.
const std::string_view MODE_OPTIONS[] = {"-1", "-nw", "-d", "-r", "-x"};

template <class Range> bool Contains(const Range& range, std::string_view value)
{
    return std::find(std::begin(range), std::end(range), value) != std::end(range);
}

std::vector<std::string> Command(const std::string& program, std::string_view mode,
                                 const std::vector<std::string>& options)
{
    std::vector<std::string> command{program, std::string(mode)};
    command.insert(command.end(), options.begin(), options.end());
    return command;
}

} // namespace

bool DhclientTakesValue(std::string_view option)
{
    return Contains(VALUE_OPTIONS, option);
}

bool IsDhclientSafeName(std::string_view name)
{
    return !name.empty() && name.front() != '-';
}

std::vector<std::string> DhclientOptions(const std::vector<std::string>& arguments)
{
    std::vector<std::string> options;
    for (std::size_t i = 1; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        if (DhclientTakesValue(argument) && i + 1 < arguments.size())
        {
            options.push_back(argument);
            options.push_back(arguments[++i]);
        }
        else if (argument.starts_with("-") && !Contains(MODE_OPTIONS, argument))
            options.push_back(argument);
    }
    return options;
}

std::string DhclientPidFile(const std::vector<std::string>& options)
{
    std::string file(DHCLIENT_DEFAULT_PID_FILE);
    for (std::size_t i = 0; i + 1 < options.size(); ++i)
        if (options[i] == "-pf")
            file = options[i + 1];
    return file;
}

std::vector<std::string> DhclientFileOptions(std::string_view interfaceName)
{
    if (interfaceName.empty())
        return {};
    const std::string name(interfaceName);
    return {"-pf", "/run/dhclient." + name + ".pid", "-lf",
            "/var/lib/dhcp/dhclient." + name + ".leases"};
}

std::vector<std::string> DhclientRelease(const std::string& program,
                                         const std::vector<std::string>& options,
                                         const std::string& interfaceName)
{
    std::vector<std::string> command = Command(program, "-r", options);
    command.push_back(interfaceName);
    return command;
}

std::vector<std::string> DhclientStop(const std::string& program,
                                      const std::vector<std::string>& options)
{
    return Command(program, "-x", options);
}

std::vector<std::string> DhclientStart(const std::string& program,
                                       const std::vector<std::string>& options,
                                       const std::vector<std::string>& interfaces)
{
    std::vector<std::string> command = Command(program, "-nw", options);
    command.insert(command.end(), interfaces.begin(), interfaces.end());
    return command;
}

std::string DhclientLeaseFile(const std::vector<std::string>& options)
{
    std::string file(DHCLIENT_DEFAULT_LEASE_FILE);
    for (std::size_t i = 0; i + 1 < options.size(); ++i)
        if (options[i] == "-lf" && options[i + 1].starts_with("/"))
            file = options[i + 1];
    return file;
}
