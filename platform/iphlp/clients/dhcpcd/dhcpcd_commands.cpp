#include "clients/dhcpcd/dhcpcd_commands.h"
#include "system/text.h"

namespace
{

void AddFamily(std::vector<std::string>& command, const std::string& family)
{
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
    std::vector<std::string> command{program};
    AddFamily(command, daemon.Family);
    command.insert(command.end(), {"-k", "--", interfaceName});
    return command;
}

std::vector<std::string> DhcpcdManagerRelease(const std::string& interfaceName)
{
    return {"dhcpcd", "-k", "--", interfaceName};
}

std::vector<std::string> DhcpcdRebindMessage(const std::string& interfaceName)
{
    return {"dhcpcd", "-n", "--", interfaceName};
}

std::vector<std::string> DhcpcdStart(const std::string& program, const std::string& family,
                                     const std::string& configFile,
                                     const std::string& interfaceName)
{
    std::vector<std::string> command{program};
    AddFamily(command, family);
    if (!configFile.empty())
        command.insert(command.end(), {"-f", configFile});
    command.insert(command.end(), {"--", interfaceName});
    return command;
}
