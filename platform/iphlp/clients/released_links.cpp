/*
 * Keeps released-link entries both in memory (m_links) and as one file per interface index in the
 * state folder, each file named by the decimal index and holding NUL-ended fields. Remember writes
 * the file and then updates memory; Forget unlinks the file and erases the entry. Find, All and
 * Indexes prefer the in-memory entry and fall back to the file, so entries written by another
 * process are seen too. Every public member takes m_mutex, and when the folder cannot be opened
 * the state stays in memory only.
 */
#include "clients/released_links.h"
#include "system/client_limits.h"
#include "system/files/owned_folders.h"
#include "system/text.h"
#include "system/unique_fd.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#ifndef IPHLP_STATE_DIR
#error "IPHLP_STATE_DIR: the program's state folder, set by its build"
#endif

namespace
{

std::string EntryName(int index)
{
    return std::to_string(index);
}

} // namespace

CReleasedLinks::CReleasedLinks(CSystemFiles files) : m_files(std::move(files)) {}

std::string CReleasedLinks::Folder()
{
    return std::string(IPHLP_STATE_DIR) + "/released";
}

std::string CReleasedLinks::Encode(const SReleasedLink& link)
{
    std::string text;
    // Every field, the last included, is followed by a NUL: name "eth0", client "dhcpcd", time 0
    // and no Resume give "eth0", NUL, "dhcpcd", NUL, "0", NUL.
    for (const std::string& field : {link.Name, link.Client, std::to_string(link.ReleasedAt)})
        (text += field) += '\0';
    for (const std::string& argument : link.Resume)
        (text += argument) += '\0';
    return text;
}

std::optional<SReleasedLink> CReleasedLinks::Decode(int index, std::string_view text)
{
    std::vector<std::string> fields;
    // Only text up to the last NUL counts; trailing bytes with no NUL after them are dropped.
    for (std::size_t start = 0, end; (end = text.find('\0', start)) != std::string_view::npos;
         start = end + 1)
        fields.emplace_back(text.substr(start, end - start));
    // The name and client must not be empty and the time must be a non-negative whole number; a
    // cut-short or foreign file reads as no entry. Fields past the third become Resume.
    if (fields.size() < 3 || fields[0].empty() || fields[1].empty())
        return std::nullopt;
    const std::optional<std::int64_t> releasedAt = ParseNumber(fields[2]);
    if (!releasedAt || *releasedAt < 0)
        return std::nullopt;
    SReleasedLink link{index, fields[0], fields[1], *releasedAt, {}};
    link.Resume.assign(fields.begin() + 3, fields.end());
    return link;
}

CUniqueFd CReleasedLinks::OpenEntries(bool create) const
{
    return OpenOwnedFolder(m_files, Folder(), create);
}

void CReleasedLinks::WriteEntry(const SReleasedLink& link) const
{
    // Who may not write the state folder (a desktop user) keeps its releases in memory alone.
    const CUniqueFd folder = OpenEntries(true);
    if (!folder.Valid())
        return;
    // The file is named by the index, so a second release of the same index replaces the first
    // entry.
    ReplaceFileAt(folder.Get(), EntryName(link.Index), Encode(link));
}

std::optional<SReleasedLink> CReleasedLinks::ReadEntry(int index) const
{
    const CUniqueFd folder = OpenEntries(false);
    if (!folder.Valid())
        return std::nullopt;
    const std::optional<std::string> text =
        ReadAt(folder.Get(), EntryName(index), RELEASED_ENTRY_LIMIT);
    if (!text)
        return std::nullopt;
    return Decode(index, *text);
}

void CReleasedLinks::Remember(const SReleasedLink& link)
{
    const std::lock_guard lock(m_mutex);
    WriteEntry(link);
    // Memory keeps at most one entry per index, as the folder keeps one file per index.
    const auto found = std::find_if(m_links.begin(), m_links.end(), [&](const SReleasedLink& own)
                                    { return own.Index == link.Index; });
    if (found != m_links.end())
        *found = link;
    else
        m_links.push_back(link);
}

void CReleasedLinks::Forget(int index)
{
    const std::lock_guard lock(m_mutex);
    // The file is removed only when the folder opens, and a failed unlink is ignored; the memory
    // entry goes either way.
    if (const CUniqueFd folder = OpenEntries(false); folder.Valid())
        ::unlinkat(folder.Get(), EntryName(index).c_str(), 0);
    std::erase_if(m_links, [index](const SReleasedLink& own) { return own.Index == index; });
}

std::optional<SReleasedLink> CReleasedLinks::Find(int index, std::string_view name) const
{
    const std::lock_guard lock(m_mutex);
    const auto found =
        std::find_if(m_links.begin(), m_links.end(),
                     [index](const SReleasedLink& own) { return own.Index == index; });
    std::optional<SReleasedLink> link =
        found != m_links.end() ? std::optional(*found) : ReadEntry(index);
    if (!link || link->Name != name)
        return std::nullopt;
    return link;
}

std::vector<SReleasedLink> CReleasedLinks::All() const
{
    std::vector<SReleasedLink> links;
    // Indexes takes and drops the lock itself; it is taken again here per index because std::mutex
    // is not recursive, and holding it around Indexes would deadlock.
    for (const int index : Indexes())
    {
        const std::lock_guard lock(m_mutex);
        const auto own =
            std::find_if(m_links.begin(), m_links.end(),
                         [index](const SReleasedLink& link) { return link.Index == index; });
        if (auto link = own != m_links.end() ? std::optional(*own) : ReadEntry(index))
            links.push_back(std::move(*link));
    }
    return links;
}

std::unordered_set<int> CReleasedLinks::Indexes() const
{
    std::unordered_set<int> indexes;
    const std::lock_guard lock(m_mutex);
    for (const SReleasedLink& link : m_links)
        indexes.insert(link.Index);
    CUniqueFd folder = OpenEntries(false);
    // On success fdopendir takes over the descriptor, so the CUniqueFd gives it up and closedir
    // alone closes it; on failure the CUniqueFd still owns it.
    std::unique_ptr<DIR, int (*)(DIR*)> entries(
        folder.Valid() ? ::fdopendir(folder.Get()) : nullptr, ::closedir);
    if (entries)
        (void)folder.Release();
    // Only names that parse whole as numbers in 1..0x7FFFFFFF count, so ".", "..", "0", "-3" and
    // stray files are skipped.
    while (const dirent* entry = entries ? ::readdir(entries.get()) : nullptr)
        if (const auto index = ParseNumber(entry->d_name);
            index && *index > 0 && *index <= 0x7FFFFFFF)
            indexes.insert(static_cast<int>(*index));
    return indexes;
}
