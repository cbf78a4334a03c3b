#include "clients/released_links.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace
{

std::mutex g_mutex;
std::vector<SReleasedLink> g_links;

// A release through the privileged helper happens in a process of its own: root keeps what it
// released where the dialog that asked for it, and the helper that renews later, find it.
// /run empties at boot, and an index reused by another link does not match its name.
constexpr const char* SHARED_FOLDER = "/run/quorvel";
constexpr const char* SHARED_RELEASED = "/run/quorvel/released";

std::string SharedFile(int index)
{
    return std::string(SHARED_RELEASED) + "/" + std::to_string(index);
}

// Fields separated by NUL: name, client, then the restart command's arguments.
void WriteShared(const SReleasedLink& link)
{
    if (::geteuid() != 0)
        return;
    ::mkdir(SHARED_FOLDER, 0755);
    ::mkdir(SHARED_RELEASED, 0755);
    std::string text = link.Name + '\0' + link.Client + '\0';
    for (const std::string& argument : link.Restart)
        (text += argument) += '\0';
    const std::string path = SharedFile(link.Index);
    const std::string temporary = path + ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0)
        ::unlink(temporary.c_str());
}

void RemoveShared(int index)
{
    if (::geteuid() == 0)
        ::unlink(SharedFile(index).c_str());
}

// Only what root wrote counts: a restart command is run as root.
std::optional<SReleasedLink> ReadShared(int index)
{
    const int fd = ::open(SharedFile(index).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    struct stat st
    {
    };
    std::string text;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == 0 &&
        !(st.st_mode & (S_IWGRP | S_IWOTH)) && st.st_size < 65536)
    {
        char chunk[4096];
        ssize_t n;
        while ((n = ::read(fd, chunk, sizeof chunk)) > 0)
            text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    std::vector<std::string> fields;
    for (std::size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos;
         start = end + 1)
        fields.push_back(text.substr(start, end - start));
    if (fields.size() < 2)
        return std::nullopt;
    SReleasedLink link{index, fields[0], fields[1], {}};
    link.Restart.assign(fields.begin() + 2, fields.end());
    link.ReleasedAt = static_cast<std::int64_t>(st.st_mtime); // written when it was released
    return link;
}

auto Find(int index)
{
    return std::find_if(g_links.begin(), g_links.end(),
                        [index](const SReleasedLink& link) { return link.Index == index; });
}

} // namespace

void RememberRelease(SReleasedLink link)
{
    if (link.ReleasedAt == 0)
        link.ReleasedAt = static_cast<std::int64_t>(std::time(nullptr));
    const std::lock_guard lock(g_mutex);
    WriteShared(link);
    if (const auto found = Find(link.Index); found != g_links.end())
        *found = std::move(link);
    else
        g_links.push_back(std::move(link));
}

void ForgetRelease(int index)
{
    const std::lock_guard lock(g_mutex);
    RemoveShared(index);
    if (const auto found = Find(index); found != g_links.end())
        g_links.erase(found);
}

std::optional<SReleasedLink> FindRelease(int index, std::string_view name)
{
    const std::lock_guard lock(g_mutex);
    const auto found = Find(index);
    std::optional<SReleasedLink> link =
        found != g_links.end() ? std::optional(*found) : ReadShared(index);
    // An index the kernel gave to a new link says nothing of the old one.
    if (!link || link->Name != name)
        return std::nullopt;
    return link;
}

std::unordered_set<int> ReleasedIndexes()
{
    std::unordered_set<int> indexes;
    {
        const std::lock_guard lock(g_mutex);
        for (const SReleasedLink& link : g_links)
            indexes.insert(link.Index);
    }
    if (DIR* dir = ::opendir(SHARED_RELEASED))
    {
        while (const dirent* entry = ::readdir(dir))
        {
            char* end = nullptr;
            const long index = std::strtol(entry->d_name, &end, 10);
            if (end != entry->d_name && *end == '\0' && index > 0 && index <= 0x7FFFFFFF)
                indexes.insert(static_cast<int>(index));
        }
        ::closedir(dir);
    }
    return indexes;
}
