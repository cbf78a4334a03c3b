/*
 * Parses resolv.conf text. Nameserver lines keep only IPv4 addresses, reformatted, in file order.
 * Each domain or search line replaces the whole search list, so the last one wins.
 */
#include "platform/iphlp/resolv_conf.h"
#include "platform/iphlp/dhcp_text.h"
#include "platform/iphlp/system_files.h"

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
            if (const auto address = ParseIPv4(words[1]))
                conf.Nameservers.push_back(FormatIPv4(*address));
        }
        else if (words[0] == "domain")
            conf.Search.assign(1, std::string(words[1]));
        else if (words[0] == "search")
        {
            conf.Search.clear();
            // A word starting with '#' ends the list: "search a b #c" gives a and b.
            for (std::size_t i = 1; i < words.size() && !words[i].starts_with('#'); ++i)
                conf.Search.emplace_back(words[i]);
        }
    }
    return conf;
}
