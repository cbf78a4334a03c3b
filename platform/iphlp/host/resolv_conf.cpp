/*
 * Parses resolv.conf text into its IPv4 nameservers and its search domains.
 */
#include "host/resolv_conf.h"
#include "system/text.h"
#include "system/files/system_files.h"

namespace
{

// "example.test." and "example.test" are one domain; "." (systemd's "no search") is none.
std::string_view Domain(std::string_view word)
{
    while (!word.empty() && word.back() == '.')
        word.remove_suffix(1);
    return word;
}

} // namespace

SResolvConf ParseResolvConf(std::string_view text)
{
    SResolvConf conf;
    for (std::string_view line : SplitLines(text))
    {
        const auto words = SplitWords(line);
        if (words.size() < 2 || words[0].starts_with('#') || words[0].starts_with(';'))
            continue;
        if (words[0] == "nameserver")
        {
            // Servers that are not IPv4 are dropped, and the kept ones are rewritten by
            // FormatIPv4.
            if (const auto address = ParseIPv4(words[1]))
                conf.Nameservers.push_back(FormatIPv4(*address));
        }
        else if (words[0] == "domain" || words[0] == "search")
        {
            // Each domain or search line replaces the list, so the last one wins. A word starting
            // with '#' ends the list, and Domain trims "example.test." to "example.test" and "."
            // to nothing.
            conf.Search.clear();
            for (std::size_t i = 1; i < words.size() && !words[i].starts_with('#'); ++i)
                if (const std::string_view domain = Domain(words[i]); !domain.empty())
                    conf.Search.emplace_back(domain);
        }
    }
    return conf;
}
