/*
 * Reads the WINS and DNS proxy settings from the [global] section of an smb.conf text. The text is
 * first joined into logical lines at trailing backslashes. Section headers then switch whether the
 * parameters that follow count, and names and values are compared after Normalize. A value that is
 * not a recognised boolean leaves the setting as it was, and a later line overrides an earlier
 * one.
 */
#include "host/host_record.h"
#include "system/text.h"

#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace
{

// Samba compares names without case and without any blanks.
std::string Normalize(std::string_view text)
{
    std::string normal;
    for (const char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            normal += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return normal;
}

std::optional<bool> ParseBool(std::string_view value)
{
    const std::string normal = Normalize(value);
    // Only these words count: " Yes" normalizes to "yes", but "enabled" gives nullopt.
    if (normal == "yes" || normal == "true" || normal == "on" || normal == "1")
        return true;
    if (normal == "no" || normal == "false" || normal == "off" || normal == "0")
        return false;
    return std::nullopt;
}

// Lines, with a trailing backslash joining a line to the next.
std::vector<std::string> LogicalLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::string pending;
    for (std::string_view line : SplitLines(text))
    {
        std::string_view trimmed = Trim(line);
        // The lines "wins \" and "proxy = yes" join as "wins  proxy = yes". A backslash on the
        // last line still yields its text.
        if (!trimmed.empty() && trimmed.back() == '\\')
        {
            pending.append(trimmed.substr(0, trimmed.size() - 1));
            pending += ' ';
            continue;
        }
        pending.append(trimmed);
        lines.push_back(std::move(pending));
        pending.clear();
    }
    if (!pending.empty())
        lines.push_back(std::move(pending));
    return lines;
}

} // namespace

SSambaSettings ParseSmbConf(std::string_view text)
{
    SSambaSettings settings;
    bool global = true; // parameters before any section belong to [global]
    for (const std::string& logical : LogicalLines(text))
    {
        const std::string_view line = Trim(logical);
        if (line.empty() || line.front() == '#' || line.front() == ';')
            continue;
        if (line.front() == '[')
        {
            const std::size_t close = line.find(']');
            // Without a closing bracket the rest of the line is the name; "[ Global ]" normalizes
            // to "global".
            global =
                Normalize(line.substr(1, close == std::string_view::npos ? close : close - 1)) ==
                "global";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!global || equals == std::string_view::npos)
            continue;
        // "WINS Proxy = Yes" gives the name "winsproxy" and the value true.
        const std::string name = Normalize(line.substr(0, equals));
        const std::optional<bool> value = ParseBool(line.substr(equals + 1));
        if (!value)
            continue;
        if (name == "winsproxy")
            settings.WinsProxy = *value;
        else if (name == "dnsproxy")
            settings.DnsProxy = *value;
    }
    return settings;
}
