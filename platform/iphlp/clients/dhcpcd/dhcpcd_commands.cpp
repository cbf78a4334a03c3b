/*
 * Builds dhcpcd command lines as argument vectors: release and renew messages, starts for one link
 * or for a manager, and the deny arguments that keep a manager off named links. Every link name is
 * placed after "--" so that a name beginning with "-" is never read as an option.
 * DhcpcdFamilyFromTitle reads back the family flag a running daemon was started with, from the
 * title shown in its arguments.
 */
#include "clients/dhcpcd/dhcpcd_commands.h"
#include "system/text.h"

#include <algorithm>
#include <optional>

namespace
{

void AddFamily(std::vector<std::string>& command, const std::string& family)
{
    // An empty family adds nothing, leaving dhcpcd on both families.
    if (!family.empty())
        command.push_back(family);
}

} // namespace

std::string DhcpcdFamilyFromTitle(const std::vector<std::string>& arguments)
{
    // The title is one argument with blanks in it, padded; its words name the families.
    bool ip4 = false, ip6 = false;
    for (const std::string& argument : arguments)
        for (const std::string_view word : SplitWords(argument))
        {
            // A title such as "dhcpcd: eth0 [ip4]" gives "-4"; both tags or neither give an empty
            // family.
            ip4 = ip4 || word == "[ip4]";
            ip6 = ip6 || word == "[ip6]";
        }
    if (ip4 && !ip6)
        return "-4";
    if (ip6 && !ip4)
        return "-6";
    return {};
}

std::vector<std::string> DhcpcdRelease(const std::string& program, const SDhcpcdDaemon& daemon,
                                       const std::string& interfaceName)
{
    // Program "/usr/sbin/dhcpcd", family "-4" and "eth0" give {"/usr/sbin/dhcpcd", "-4", "-k",
    // "--", "eth0"}.
    std::vector<std::string> command{program};
    AddFamily(command, daemon.Family);
    command.insert(command.end(), {"-k", "--", interfaceName});
    return command;
}

std::vector<std::string> DhcpcdManagerRelease(const std::string& interfaceName)
{
    // Unlike DhcpcdRelease, this carries the bare program name and no family flag.
    return {"dhcpcd", "-k", "--", interfaceName};
}

std::vector<std::string> DhcpcdRenewMessage(const std::string& interfaceName)
{
    return {"dhcpcd", "-N", "--", interfaceName};
}

std::vector<std::string> DhcpcdManagerTakeUp(const std::string& interfaceName)
{
    return {"dhcpcd", "-n", "--", interfaceName};
}

namespace
{

void AddStart(std::vector<std::string>& command, const SDhcpcdStart& start)
{
    // Order is family, then "-f" with the config file, then one "-o" per requested option; names
    // IsDhcpcdRequestableOption rejects are dropped.
    AddFamily(command, start.Family);
    if (!start.ConfigFile.empty())
        command.insert(command.end(), {"-f", start.ConfigFile});
    for (const std::string& name : start.Requested)
        if (IsDhcpcdRequestableOption(name))
            command.insert(command.end(), {"-o", name});
}

// dhcpcd reads a denied interface as a shell pattern in a comma-separated list: the pattern
// that matches the name alone, none for a name with a comma.
std::optional<std::string> DenyPattern(std::string_view name)
{
    // A comma would split the name into two list entries, so such a name gets no pattern.
    if (name.find(',') != std::string_view::npos)
        return std::nullopt;
    std::string pattern;
    for (const char c : name)
    {
        // Each shell wildcard character is escaped: "eth*" becomes "eth\*", matching only that
        // literal name.
        if (c == '*' || c == '?' || c == '[' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

} // namespace

std::vector<std::string> DhcpcdStart(const SDhcpcdStart& start, const std::string& interfaceName)
{
    std::vector<std::string> command{start.Program};
    AddStart(command, start);
    command.insert(command.end(), {"--", interfaceName});
    return command;
}

std::vector<std::string> DhcpcdManagerStart(const SDhcpcdStart& start)
{
    // "-b" and the optional "--nodev" come before the shared start flags, and no link name
    // follows.
    std::vector<std::string> command{start.Program, "-b"};
    if (start.NoDev)
        command.push_back("--nodev");
    AddStart(command, start);
    return command;
}

bool IsDhcpcdManagerStart(const std::vector<std::string>& command)
{
    // One link's start ends with "--" and the link's name (DhcpcdStart); a manager names none.
    return std::find(command.begin(), command.end(), "--") == command.end();
}

std::vector<std::string> DhcpcdDenyArguments(const std::vector<std::string>& interfaceNames)
{
    std::vector<std::string> arguments;
    // Each usable name becomes its own "-Z" pair: {"eth0", "a,b"} gives {"-Z", "eth0"}, the comma
    // name being left out.
    for (const std::string& name : interfaceNames)
        if (const auto pattern = DenyPattern(name))
            arguments.insert(arguments.end(), {"-Z", *pattern});
    return arguments;
}
