// Links this process released through a DHCP client, remembered until they are renewed.
// A released link keeps no lease and, with some clients, no daemon: without this memory
// the link would no longer count as DHCP's, and renewing would not know how to start the
// client again.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SReleasedLink
{
    int Index = 0;
    std::string Name;
    std::string Client;               // CDhcpClient::Name()
    std::vector<std::string> Restart; // the command that starts the client again; may be empty
};

void RememberRelease(SReleasedLink link);
void ForgetRelease(int index);
// The entry for the link, when its index and name both match.
std::optional<SReleasedLink> FindRelease(int index, std::string_view name);
