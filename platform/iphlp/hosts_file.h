// The host's own entry in /etc/hosts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The domain of the canonical name on the first line that names hostName: "example.com"
// for "127.0.1.1 alpha.example.com alpha". Empty when that name has no domain part;
// nullopt when no line names the host.
std::optional<std::string> DomainFromHosts(std::string_view text, std::string_view hostName);
