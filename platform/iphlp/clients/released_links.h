// The links released through a DHCP client, remembered until they are renewed. A released
// link keeps no lease and, with some clients, no daemon: without this memory the link would
// no longer count as DHCP's, and renewing would not know how to take it up again.
//
// One store per back end. It keeps what this process released, and reads and writes one
// file per link in the layer's state folder (IPHLP_STATE_DIR, from the build) below the
// back end's file root: a release through the privileged helper happens in a process of its
// own, and root keeps there what the dialog that asked for it, and the helper that renews
// later, find. The state folder lives in /run, which empties at boot.
#pragma once

#include "system/files/system_files.h"
#include "system/unique_fd.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

struct SReleasedLink
{
    int Index = 0;
    std::string Name;
    std::string Client;              // CDhcpClient::Name()
    std::int64_t ReleasedAt = 0;     // seconds since 1970; 0: not known
    std::vector<std::string> Resume; // how the client takes the link up again: the command
                                     // that starts it, or NetworkManager's device and
                                     // connection; may be empty
};

class CReleasedLinks
{
public:
    explicit CReleasedLinks(CSystemFiles files);

    void Remember(const SReleasedLink& link);
    void Forget(int index);
    // The entry for the link, when its index and name both match: an index the kernel gave
    // to a new link says nothing of the old one.
    std::optional<SReleasedLink> Find(int index, std::string_view name) const;
    // The indexes of every link remembered as released, read at once: a snapshot asks this
    // rather than Find for each of its links.
    std::unordered_set<int> Indexes() const;
    // Every entry, read at once (a daemon started again must leave the others alone).
    std::vector<SReleasedLink> All() const;

    // The folder of the entries, below the file root.
    static std::string Folder();
    // An entry's file: fields ended by NUL (name, client, released-at, then Resume).
    static std::string Encode(const SReleasedLink& link);
    static std::optional<SReleasedLink> Decode(int index, std::string_view text);

private:
    // The entries' folder, opened without following links and checked at every step below the
    // file root; made (0755) when create and missing. Invalid when any step breaks a rule.
    CUniqueFd OpenEntries(bool create) const;
    std::optional<SReleasedLink> ReadEntry(int index) const;
    void WriteEntry(const SReleasedLink& link) const;

    CSystemFiles m_files;
    mutable std::mutex m_mutex;
    std::vector<SReleasedLink> m_links; // released by this process
};
