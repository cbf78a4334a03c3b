/*
 * Keeps released links in one process-wide vector guarded by g_mutex, with at most one entry per
 * index. RememberRelease replaces an entry of the same index, ForgetRelease removes it, and
 * FindRelease returns a copy only when the name matches too.
 */
#include "platform/iphlp/released_links.h"

#include <algorithm>
#include <mutex>

namespace
{

std::mutex g_mutex;
std::vector<SReleasedLink> g_links;

// Callers must hold g_mutex; the iterator is valid only under it.
auto Find(int index)
{
    return std::find_if(g_links.begin(), g_links.end(),
                        [index](const SReleasedLink& link) { return link.Index == index; });
}

} // namespace

void RememberRelease(SReleasedLink link)
{
    const std::lock_guard lock(g_mutex);
    if (const auto found = Find(link.Index); found != g_links.end())
        *found = std::move(link);
    else
        g_links.push_back(std::move(link));
}

void ForgetRelease(int index)
{
    const std::lock_guard lock(g_mutex);
    if (const auto found = Find(index); found != g_links.end())
        g_links.erase(found);
}

std::optional<SReleasedLink> FindRelease(int index, std::string_view name)
{
    const std::lock_guard lock(g_mutex);
    const auto found = Find(index);
    // An index the kernel gave to a new link says nothing of the old one.
    if (found == g_links.end() || found->Name != name)
        return std::nullopt;
    // A copy, so the caller keeps it after the lock is released.
    return *found;
}
