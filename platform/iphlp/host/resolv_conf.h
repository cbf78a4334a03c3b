// resolv.conf as the C library reads it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct SResolvConf
{
    std::vector<std::string> Nameservers; // IPv4 ones, in file order
    std::vector<std::string> Search;      // `domain` or `search`, whichever comes last
};

SResolvConf ParseResolvConf(std::string_view text);

// The address systemd-resolved listens on and writes as the only nameserver.
constexpr std::string_view RESOLVED_STUB = "127.0.0.53";
