// The DHCP options a restarted dhcpcd is asked to request again, by dhcpcd's own names.
#include "clients/dhcpcd/dhcpcd_commands.h"
#include "system/text.h"

#include <algorithm>

namespace
{

struct SRequestable
{
    std::uint8_t Code;
    std::string_view Name; // as dhcpcd-definitions.conf names it
};

// Options a command line asks for on the desktop systems the layer serves: the ones the
// dialog shows (NetBIOS name servers, node type, scope) and Debian's own request list. An
// option off this list is not requested again after a restart, which loses nothing the
// dialog shows.
constexpr SRequestable REQUESTABLE[] = {
    {6, "domain_name_servers"}, {12, "host_name"},
    {15, "domain_name"},        {26, "interface_mtu"},
    {42, "ntp_servers"},        {44, "netbios_name_servers"},
    {46, "netbios_node_type"},  {47, "netbios_scope"},
    {119, "domain_search"},     {121, "classless_static_routes"},
};

void AddOnce(std::vector<std::string>& names, std::string_view name)
{
    if (IsDhcpcdRequestableOption(name) &&
        std::find(names.begin(), names.end(), name) == names.end())
        names.emplace_back(name);
}

void AddList(std::vector<std::string>& names, std::string_view list)
{
    while (!list.empty())
    {
        const std::size_t comma = list.find(',');
        AddOnce(names, Trim(list.substr(0, comma)));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
}

} // namespace

bool IsDhcpcdRequestableOption(std::string_view name)
{
    return std::any_of(std::begin(REQUESTABLE), std::end(REQUESTABLE),
                       [name](const SRequestable& option) { return option.Name == name; });
}

std::string_view DhcpcdOptionName(std::uint8_t code)
{
    for (const SRequestable& option : REQUESTABLE)
        if (option.Code == code)
            return option.Name;
    return {};
}

std::vector<std::string> DhcpcdRequestedOptions(const std::vector<std::string>& arguments)
{
    std::vector<std::string> names;
    for (std::size_t i = 1; i < arguments.size(); ++i)
    {
        const std::string_view argument = arguments[i];
        if (argument == "--")
            break;
        if ((argument == "-o" || argument == "--option") && i + 1 < arguments.size())
            AddList(names, arguments[++i]);
        else if (argument.starts_with("--option="))
            AddList(names, argument.substr(9));
        else if (argument.starts_with("-o") && !argument.starts_with("--"))
            AddList(names, argument.substr(2));
    }
    return names;
}

std::vector<std::string> DhcpcdOptionsOfCodes(const std::vector<std::uint8_t>& codes)
{
    std::vector<std::string> names;
    for (const std::uint8_t code : codes)
        AddOnce(names, DhcpcdOptionName(code));
    return names;
}
