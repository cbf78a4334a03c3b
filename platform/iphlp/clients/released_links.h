// Links this process released through a DHCP client, remembered until they are renewed.
// A released link keeps no lease and, with some clients, no daemon: without this memory
// the link would no longer count as DHCP's, and renewing would not know how to start the
// client again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

struct SReleasedLink
{
    int Index = 0;
    std::string Name;
    std::string Client;               // CDhcpClient::Name()
    std::vector<std::string> Restart; // the command that starts the client again; may be empty
    std::int64_t ReleasedAt = 0;      // seconds since 1970; set when remembered
};

void RememberRelease(SReleasedLink link);
void ForgetRelease(int index);
// The entry for the link, when its index and name both match.
std::optional<SReleasedLink> FindRelease(int index, std::string_view name);
// The indexes of every link remembered as released, read at once: a snapshot asks this
// rather than FindRelease for each of its links.
std::unordered_set<int> ReleasedIndexes();
