/*
 * Reads what systemd-networkd exposes. NetworkdLinks turns Describe's JSON into links through
 * helpers that give an empty array, an empty string or 0 for any missing or mistyped member, so
 * malformed input yields fewer links rather than an error. NetworkdLease reads a lease file's
 * KEY=VALUE lines. NetworkFileDhcp4 finds the last DHCP= in [Network]. NetworkWantsDhcp4 applies
 * it to the .network file and then to each drop-in from NetworkDropIns, so a later DHCP= overrides
 * an earlier one.
 */
#include "clients/networkd/networkd_files.h"
#include "system/text.h"
#include "system/files/system_files.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>

namespace
{

constexpr int AF_INET_FAMILY = 2;

// States of a link networkd has taken on: it matched a .network file and is not gone.
const std::string_view CONFIGURING_STATES[] = {"configuring", "configured", "failed"};

// systemd's boolean words, and the DHCP= values that include IPv4.
const std::string_view DHCP4_VALUES[] = {"yes", "true", "on", "1", "ipv4", "both", "v4"};

// Compared case-insensitively, so "Yes" and "IPV4" count, while "no", "ipv6" or an unknown word
// gives false.
bool IsDhcp4Value(std::string_view value)
{
    std::string lower(value);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(std::begin(DHCP4_VALUES), std::end(DHCP4_VALUES), lower) !=
           std::end(DHCP4_VALUES);
}

// networkd's configuration folders, the one that wins a file name first (systemd 252; /lib
// for a system whose /usr is not merged).
const std::string_view NETWORK_FOLDERS[] = {"/etc/systemd/network", "/run/systemd/network",
                                            "/usr/local/lib/systemd/network",
                                            "/usr/lib/systemd/network", "/lib/systemd/network"};

std::string_view BaseName(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// One shared empty array that Member returns by reference, so a missing member can be looped over
// without a copy.
const nlohmann::json NOTHING = nlohmann::json::array();

// An object's member that is an array, else an empty one.
const nlohmann::json& Member(const nlohmann::json& object, const char* name)
{
    if (!object.is_object())
        return NOTHING;
    const auto found = object.find(name);
    return found != object.end() && found->is_array() ? *found : NOTHING;
}

std::string String(const nlohmann::json& object, const char* name)
{
    if (!object.is_object())
        return {};
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// An integer member within int's range; 0 for anything else.
std::int64_t Integer(const nlohmann::json& object, const char* name)
{
    if (!object.is_object())
        return 0;
    const auto found = object.find(name);
    if (found == object.end() || !found->is_number_integer())
        return 0;
    // Unsigned values are bounded through their uint64 form; 3000000000, for example, gives 0.
    if (found->is_number_unsigned())
        return found->get<std::uint64_t>() > INT32_MAX ? 0 : found->get<std::int64_t>();
    const std::int64_t value = found->get<std::int64_t>();
    // Signed values outside int's range also give 0, so 0 stands for missing, wrong type and out
    // of range alike.
    return value < INT32_MIN || value > INT32_MAX ? 0 : value;
}

} // namespace

std::vector<SNetworkdLink> NetworkdLinks(std::string_view describe)
{
    std::vector<SNetworkdLink> links;
    // Parsed without exceptions: text that is no JSON, or not networkd's shape, describes no
    // link.
    const nlohmann::json document = nlohmann::json::parse(describe, nullptr, false);
    if (!document.is_object())
        return links;
    for (const nlohmann::json& object : Member(document, "Interfaces"))
    {
        SNetworkdLink link;
        // A missing or bad Index reads as 0, and the test below keeps only positive indexes.
        link.Index = static_cast<int>(Integer(object, "Index"));
        link.Name = String(object, "Name");
        link.AdministrativeState = String(object, "AdministrativeState");
        link.NetworkFile = String(object, "NetworkFile");
        // One IPv4 address that Describe says came from DHCPv4 is enough to mark the link.
        for (const nlohmann::json& address : Member(object, "Addresses"))
            if (Integer(address, "Family") == AF_INET_FAMILY &&
                String(address, "ConfigSource") == "DHCPv4")
                link.HasDhcp4Address = true;
        if (link.Index > 0)
            links.push_back(std::move(link));
    }
    return links;
}

bool NetworkdConfigures(const SNetworkdLink& link)
{
    return !link.NetworkFile.empty() &&
           std::find(std::begin(CONFIGURING_STATES), std::end(CONFIGURING_STATES),
                     link.AdministrativeState) != std::end(CONFIGURING_STATES);
}

SDhcpLease NetworkdLease(std::string_view text, std::optional<std::int64_t> written)
{
    SDhcpLease lease;
    for (const std::string_view line : SplitLines(text))
    {
        const std::size_t equals = line.find('=');
        // The line is split at its first '=', so a value may itself hold '='.
        if (line.starts_with('#') || equals == std::string_view::npos)
            continue;
        const std::string_view key = Trim(line.substr(0, equals));
        const std::string_view value = Trim(line.substr(equals + 1));
        if (key == "ADDRESS")
            lease.Address = ParseIPv4(value);
        else if (key == "SERVER_ADDRESS")
            lease.Server = ParseIPv4(value);
        else if (key == "LIFETIME")
        {
            // An unparsable, negative or too large LIFETIME leaves LeaseTime as it was.
            if (value == "infinity")
                lease.LeaseTime = DHCP_INFINITE_LEASE;
            else if (const auto seconds = ParseNumber(value);
                     seconds && *seconds >= 0 && *seconds <= DHCP_INFINITE_LEASE)
                lease.LeaseTime = static_cast<std::uint32_t>(*seconds);
        }
    }
    // Without a file time, only Infinite is derived from LeaseTime; with one, the rest is left to
    // CompleteLease.
    if (written)
        CompleteLease(lease, written, std::nullopt);
    else
        lease.Infinite = lease.LeaseTime == DHCP_INFINITE_LEASE;
    return lease;
}

bool NetworkFileWantsDhcp4(std::string_view text)
{
    return NetworkFileDhcp4(text).value_or(false);
}

std::optional<bool> NetworkFileDhcp4(std::string_view text)
{
    bool inNetwork = false;
    std::optional<bool> wants;
    for (std::string_view line : SplitLines(text))
    {
        line = Trim(line);
        // Lines are trimmed first; both '#' and ';' start comments here.
        if (line.empty() || line.starts_with('#') || line.starts_with(';'))
            continue;
        if (line.starts_with('['))
        {
            // Any other section header ends [Network] until [Network] appears again.
            inNetwork = line == "[Network]";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (inNetwork && equals != std::string_view::npos && Trim(line.substr(0, equals)) == "DHCP")
            wants = IsDhcp4Value(Trim(line.substr(equals + 1))); // the last one counts
    }
    return wants;
}

std::vector<std::string> NetworkDropIns(const CSystemFiles& files, std::string_view networkFile)
{
    // For example, "/etc/systemd/network/10-eth.network" gives "10-eth.network.d", which is looked
    // for in each folder.
    const std::string folderName = std::string(BaseName(networkFile)) + ".d";
    // File name -> its path in the first folder that has it.
    std::map<std::string, std::string> dropIns;
    for (const std::string_view folder : NETWORK_FOLDERS)
    {
        const std::string path = std::string(folder) + "/" + folderName;
        for (const std::string& name : files.List(path))
            if (name.size() > 5 && name.ends_with(".conf") && !name.starts_with('.'))
                dropIns.try_emplace(name, path + "/" + name);
    }
    // The map runs in file-name order, which is the order the drop-ins are applied.
    std::vector<std::string> ordered;
    for (auto& [name, path] : dropIns)
        ordered.push_back(std::move(path));
    return ordered;
}

bool NetworkWantsDhcp4(const CSystemFiles& files, std::string_view networkFile)
{
    bool wants = false;
    // An unreadable .network file means no DHCPv4, whatever its drop-ins say; a readable file
    // without DHCP= starts from false.
    if (const auto text = files.Read(networkFile))
        wants = NetworkFileDhcp4(*text).value_or(false);
    else
        return false;
    // A drop-in that is empty or a link to /dev/null reads as nothing and changes nothing.
    for (const std::string& dropIn : NetworkDropIns(files, networkFile))
        if (const auto text = files.Read(dropIn))
            wants = NetworkFileDhcp4(*text).value_or(wants);
    return wants;
}
