/*
 * Finds the domain on the host's own line of an /etc/hosts text, matching names without regard to
 * ASCII case.
 */
#include "host/host_record.h"
#include "system/text.h"

#include <algorithm>
#include <cctype>

namespace
{

bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y)
                      { return std::tolower(x) == std::tolower(y); });
}

// The host is named by its short name or by any name of which it is the first label.
bool NamesHost(std::string_view name, std::string_view hostName)
{
    // "Alpha.example.com" names "alpha"; "alphabet" does not, because the character after the
    // short name must be a dot.
    return SameName(name, hostName) ||
           (name.size() > hostName.size() && name[hostName.size()] == '.' &&
            SameName(name.substr(0, hostName.size()), hostName));
}

} // namespace

std::optional<std::string> DomainFromHosts(std::string_view text, std::string_view hostName)
{
    if (hostName.empty())
        return std::nullopt;
    for (std::string_view line : SplitLines(text))
    {
        // Everything from '#' on is a comment, and a line needs an address and at least one name.
        line = line.substr(0, line.find('#'));
        const auto words = SplitWords(line);
        if (words.size() < 2)
            continue;
        if (std::none_of(words.begin() + 1, words.end(),
                         [&](std::string_view name) { return NamesHost(name, hostName); }))
            continue;
        const std::string_view canonical = words[1];
        const std::size_t dot = canonical.find('.');
        return dot == std::string_view::npos ? std::string()
                                             : std::string(canonical.substr(dot + 1));
    }
    return std::nullopt;
}
