#include "clients/dhclient/dhclient_commands.h"

#include <algorithm>
#include <functional>
#include <optional>

#ifndef IPHLP_STATE_DIR
#error "IPHLP_STATE_DIR: the program's state folder, set by its build"
#endif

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

// What the layer repeats of a daemon's command line, so that every command meets the same
// files and the same client identity (-i, -I: the DUID as client identifier, which a
// server's lease is keyed on). Nothing else is: a command line is what someone typed, and
// root must not run another's -e variables, -s server or -p port.
const std::string_view KEPT_FLAGS[] = {"-4", "-i", "-I", "-v", "-q"};
// Files dhclient reads and writes as root; a path must be one root alone could have chosen.
const std::string_view FILE_OPTIONS[] = {"-pf", "-lf", "-cf", "-df"};
// Of those, the ones dhclient writes or does without: root's folder is enough.
const std::string_view MAY_BE_MISSING[] = {"-pf", "-df"};
// The script dhclient runs as root at every step. One no one but root can change is kept;
// any other is left out, and dhclient runs its own.
constexpr std::string_view SCRIPT_OPTION = "-sf";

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
        if (DhclientTakesValue(argument))
        {
            if (i + 1 < arguments.size() &&
                (Contains(FILE_OPTIONS, argument) || argument == SCRIPT_OPTION))
                options.insert(options.end(), {argument, arguments[i + 1]});
            ++i;
        }
        else if (Contains(KEPT_FLAGS, argument))
            options.push_back(argument);
    }
    return options;
}

bool DhclientFileStands(std::string_view option, std::string_view path, const DhclientJudge& judge)
{
    if (!path.starts_with('/'))
        return false;
    const ENamedPath verdict = judge(path);
    return verdict == ENamedPath::Trusted ||
           (verdict == ENamedPath::Missing && Contains(MAY_BE_MISSING, option));
}

std::optional<std::string> DhclientUntrustedFile(const std::vector<std::string>& options,
                                                 const DhclientJudge& judge)
{
    for (std::size_t i = 0; i + 1 < options.size(); ++i)
        if (DhclientTakesValue(options[i]))
        {
            const bool file = Contains(FILE_OPTIONS, options[i]) || options[i] == SCRIPT_OPTION;
            if (file && !DhclientFileStands(options[i], options[i + 1], judge))
                return options[i + 1];
            ++i;
        }
    return std::nullopt;
}

std::optional<std::vector<std::string>>
DhclientTrustedArguments(const std::vector<std::string>& arguments, const DhclientJudge& judge)
{
    if (arguments.empty())
        return std::nullopt;
    std::vector<std::string> kept{arguments[0]};
    for (std::size_t i = 1; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        if (!DhclientTakesValue(argument))
        {
            kept.push_back(argument);
            continue;
        }
        if (i + 1 >= arguments.size())
            return std::nullopt; // dhclient itself would not have started
        const std::string& value = arguments[++i];
        const bool stands = (Contains(FILE_OPTIONS, argument) || argument == SCRIPT_OPTION) &&
                            DhclientFileStands(argument, value, judge);
        // A daemon whose own files another user could have chosen or can change is not
        // the system's: no command to it would be sure to meet the right daemon.
        if (Contains(FILE_OPTIONS, argument) && !stands)
            return std::nullopt;
        if (argument == SCRIPT_OPTION && !stands)
            continue;
        kept.insert(kept.end(), {argument, value});
    }
    return kept;
}

std::string DhclientPidFile(const std::vector<std::string>& options)
{
    std::string file(DHCLIENT_DEFAULT_PID_FILE);
    for (std::size_t i = 0; i + 1 < options.size(); ++i)
        if (options[i] == "-pf")
            file = options[i + 1];
    return file;
}

std::string DhclientCommandPidFile()
{
    return std::string(IPHLP_STATE_DIR) + "/dhclient-command.pid";
}

std::vector<std::string> DhclientWithPidFile(const std::vector<std::string>& options,
                                             const std::string& pidFile)
{
    std::vector<std::string> replaced;
    for (std::size_t i = 0; i < options.size(); ++i)
    {
        if (options[i] == "-pf" && i + 1 < options.size())
        {
            ++i;
            continue;
        }
        replaced.push_back(options[i]);
    }
    replaced.insert(replaced.end(), {"-pf", pidFile});
    return replaced;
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
