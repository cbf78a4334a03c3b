#include "clients/released_links.h"
#include "system/client_limits.h"
#include "system/text.h"
#include "system/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#ifndef IPHLP_STATE_DIR
#error "IPHLP_STATE_DIR: the program's state folder, set by its build"
#endif

namespace
{

std::string EntryName(int index)
{
    return "/" + std::to_string(index);
}

// Only what root or this process's own user wrote counts, and only when no one else may
// change it: a restart command runs with the rights of whoever reads it.
bool Trusted(const struct stat& st)
{
    return S_ISREG(st.st_mode) && (st.st_uid == 0 || st.st_uid == ::geteuid()) &&
           !(st.st_mode & (S_IWGRP | S_IWOTH)) &&
           static_cast<std::size_t>(st.st_size) <= RELEASED_ENTRY_LIMIT;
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

void CReleasedLinks::WriteEntry(const SReleasedLink& link) const
{
    // Who may not write the state folder (a desktop user) keeps its releases in memory alone.
    const std::string folder = Folder();
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1))
        ::mkdir(m_files.Path(folder.substr(0, slash)).c_str(), 0755);
    ::mkdir(m_files.Path(folder).c_str(), 0755);
    const std::string path = m_files.Path(folder) + EntryName(link.Index);
    const std::string temporary = path + ".new";
    const std::string text = Encode(link);
    CUniqueFd fd(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!fd.Valid())
        return;
    const bool written =
        ::write(fd.Get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
    fd.Reset();
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0)
        ::unlink(temporary.c_str());
}

std::optional<SReleasedLink> CReleasedLinks::ReadEntry(int index) const
{
    const std::string path = m_files.Path(Folder() + EntryName(index));
    const CUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st
    {
    };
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
    const auto found =
        std::find_if(m_links.begin(), m_links.end(),
                     [&](const SReleasedLink& own) { return own.Index == link.Index; });
    if (found != m_links.end())
        *found = link;
    else
        m_links.push_back(link);
}

void CReleasedLinks::Forget(int index)
{
    const std::lock_guard lock(m_mutex);
    ::unlink(m_files.Path(Folder() + EntryName(index)).c_str());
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

std::unordered_set<int> CReleasedLinks::Indexes() const
{
    std::unordered_set<int> indexes;
    const std::lock_guard lock(m_mutex);
    for (const SReleasedLink& link : m_links)
        indexes.insert(link.Index);
    for (const std::string& entry : m_files.List(Folder()))
        if (const auto index = ParseNumber(entry); index && *index > 0 && *index <= 0x7FFFFFFF)
            indexes.insert(static_cast<int>(*index));
    return indexes;
}
