#include "clients/released_links.h"
#include "system/client_limits.h"
#include "system/text.h"
#include "system/unique_fd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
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

// Only what root or this process's own user wrote counts, and only when no one else may
// change it: a restart command runs with the rights of whoever reads it.
bool OwnedAndClosed(const struct stat& st)
{
    return (st.st_uid == 0 || st.st_uid == ::geteuid()) && !(st.st_mode & (S_IWGRP | S_IWOTH));
}

bool Trusted(const struct stat& st)
{
    return S_ISREG(st.st_mode) && OwnedAndClosed(st) &&
           static_cast<std::size_t>(st.st_size) <= RELEASED_ENTRY_LIMIT;
}

// One folder below an open one, never through a link, and only when no one else may change
// what is in it. With create, a missing folder is made 0755 whatever the umask: the dialog
// of every user reads what the helper keeps there.
CUniqueFd OpenFolder(int parent, const std::string& name, bool create)
{
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    CUniqueFd fd(::openat(parent, name.c_str(), flags));
    if (!fd.Valid() && errno == ENOENT && create && ::mkdirat(parent, name.c_str(), 0700) == 0)
    {
        fd = CUniqueFd(::openat(parent, name.c_str(), flags));
        if (fd.Valid() && ::fchmod(fd.Get(), 0755) != 0)
            fd.Reset();
    }
    struct stat st{};
    if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0 || !S_ISDIR(st.st_mode) || !OwnedAndClosed(st))
        return CUniqueFd();
    return fd;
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
    for (const std::string& field : {link.Name, link.Client, std::to_string(link.ReleasedAt)})
        (text += field) += '\0';
    for (const std::string& argument : link.Resume)
        (text += argument) += '\0';
    return text;
}

std::optional<SReleasedLink> CReleasedLinks::Decode(int index, std::string_view text)
{
    std::vector<std::string> fields;
    for (std::size_t start = 0, end; (end = text.find('\0', start)) != std::string_view::npos;
         start = end + 1)
        fields.emplace_back(text.substr(start, end - start));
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
    // The file root is the tests' or "/"; each folder below it is checked on the way down.
    CUniqueFd folder(::open(m_files.Path("/").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const std::string path = Folder();
    for (std::size_t start = 1; folder.Valid() && start < path.size();)
    {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        folder = OpenFolder(folder.Get(), path.substr(start, slash - start), create);
        start = slash + 1;
    }
    return folder;
}

void CReleasedLinks::WriteEntry(const SReleasedLink& link) const
{
    // Who may not write the state folder (a desktop user) keeps its releases in memory alone.
    const CUniqueFd folder = OpenEntries(true);
    if (!folder.Valid())
        return;
    const std::string name = EntryName(link.Index);
    const std::string temporary = name + ".new";
    const std::string text = Encode(link);
    ::unlinkat(folder.Get(), temporary.c_str(), 0);
    CUniqueFd fd(::openat(folder.Get(), temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.Valid())
        return;
    const bool written =
        ::fchmod(fd.Get(), 0644) == 0 &&
        ::write(fd.Get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
    fd.Reset();
    if (!written || ::renameat(folder.Get(), temporary.c_str(), folder.Get(), name.c_str()) != 0)
        ::unlinkat(folder.Get(), temporary.c_str(), 0);
}

std::optional<SReleasedLink> CReleasedLinks::ReadEntry(int index) const
{
    const CUniqueFd folder = OpenEntries(false);
    if (!folder.Valid())
        return std::nullopt;
    const CUniqueFd fd(::openat(folder.Get(), EntryName(index).c_str(),
                                O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st{};
    if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0 || !Trusted(st))
        return std::nullopt;
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    if (::read(fd.Get(), text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        return std::nullopt;
    return Decode(index, text);
}

void CReleasedLinks::Remember(const SReleasedLink& link)
{
    const std::lock_guard lock(m_mutex);
    WriteEntry(link);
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
    std::unique_ptr<DIR, int (*)(DIR*)> entries(
        folder.Valid() ? ::fdopendir(folder.Get()) : nullptr, ::closedir);
    if (entries)
        (void)folder.Release();
    while (const dirent* entry = entries ? ::readdir(entries.get()) : nullptr)
        if (const auto index = ParseNumber(entry->d_name);
            index && *index > 0 && *index <= 0x7FFFFFFF)
            indexes.insert(static_cast<int>(*index));
    return indexes;
}
