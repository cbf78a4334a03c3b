#include "system/system_files.h"
#include "system/file_times.h"
#include "system/client_limits.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>

std::string CSystemFiles::Path(std::string_view absolute) const
{
    if (m_strRoot.empty() || m_strRoot == "/")
        return std::string(absolute);
    std::string path = m_strRoot;
    if (path.back() == '/')
        path.pop_back();
    path += absolute;
    return path;
}

namespace
{

class CFileDescriptor
{
public:
    explicit CFileDescriptor(int fd) : m_fd(fd) {}
    ~CFileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// Non-blocking: opening a FIFO that no one writes must not wait for a writer.
std::optional<std::string> ReadBounded(const std::string& path, int flags, std::size_t limit)
{
    const CFileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | flags));
    struct stat st{};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<std::uint64_t>(st.st_size) > limit)
        return std::nullopt;
    try
    {
        // /proc's files say size 0 and have text; a file may also grow while it is read.
        // One byte past the limit tells a file that is too long.
        std::string text;
        text.resize(std::min<std::size_t>(static_cast<std::size_t>(st.st_size), limit) + 1);
        std::size_t used = 0;
        for (;;)
        {
            if (used == text.size())
            {
                if (text.size() > limit)
                    return std::nullopt;
                text.resize(std::min(limit + 1, std::max<std::size_t>(text.size() * 2, 4096)));
            }
            const ssize_t n = ::read(fd.Get(), text.data() + used, text.size() - used);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return std::nullopt;
            if (n == 0)
                break;
            used += static_cast<std::size_t>(n);
        }
        if (used > limit)
            return std::nullopt;
        text.resize(used);
        return text;
    }
    catch (const std::bad_alloc&)
    {
        return std::nullopt;
    }
}

using CMallocText = std::unique_ptr<char, decltype(&std::free)>;

bool IsTrustedEntry(const struct stat& st, uid_t owner)
{
    if (st.st_uid != owner)
        return false;
    if (S_ISLNK(st.st_mode))
        return true; // a link has no rights of its own; its folder says who made it
    // In a folder with the sticky bit no one but the owner moves or removes an entry.
    const bool sticky = S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX);
    return sticky || !(st.st_mode & (S_IWGRP | S_IWOTH));
}

// Each folder from top down to the end of rest, and that end itself, one entry at a time.
bool IsTrustedWalk(const std::string& top, uid_t owner, std::string_view rest)
{
    std::string path = top;
    for (;;)
    {
        struct stat st{};
        if (::lstat(path.c_str(), &st) != 0 || !IsTrustedEntry(st, owner))
            return false;
        while (rest.starts_with('/'))
            rest.remove_prefix(1);
        if (rest.empty())
            return true;
        const std::size_t slash = rest.find('/');
        if (path.back() != '/')
            path += '/';
        path += rest.substr(0, slash);
        rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash);
    }
}

} // namespace

std::optional<std::string> CSystemFiles::Read(std::string_view absolute) const
{
    return Read(absolute, SYSTEM_FILE_LIMIT);
}

std::optional<std::string> CSystemFiles::Read(std::string_view absolute, std::size_t limit) const
{
    return ReadBounded(Path(absolute), 0, limit);
}

std::optional<std::string> CSystemFiles::ReadNamed(std::string_view absolute,
                                                   std::size_t limit) const
{
    if (!IsTrustedPath(absolute))
        return std::nullopt;
    return ReadBounded(Path(absolute), O_NOFOLLOW, limit);
}

bool CSystemFiles::IsTrustedPath(std::string_view absolute) const
{
    if (!absolute.starts_with('/') || absolute.find('\0') != std::string_view::npos)
        return false;
    // Under a fixture tree, the tree's owner stands for root and the tree for "/".
    const bool fixtureTree = !m_strRoot.empty() && m_strRoot != "/";
    std::string top = "/";
    uid_t owner = 0;
    if (fixtureTree)
    {
        const CMallocText root(::realpath(m_strRoot.c_str(), nullptr), std::free);
        struct stat st{};
        if (!root || ::stat(root.get(), &st) != 0)
            return false;
        top = root.get();
        owner = st.st_uid;
    }
    const std::string full = Path(absolute);
    struct stat st{};
    if (::lstat(full.c_str(), &st) != 0)
    {
        // Not there (yet): whoever may create it is whoever may write its folder.
        const std::size_t slash = absolute.find_last_not_of('/');
        if (errno != ENOENT || slash == std::string_view::npos)
            return false;
        const std::size_t parent = absolute.rfind('/', slash);
        return IsTrustedPath(parent == 0 ? "/" : absolute.substr(0, parent));
    }
    // The path as named (a link on the way is the choice of whoever owns it and its
    // folder), and the path it resolves to: both are what an open would meet.
    const CMallocText real(::realpath(full.c_str(), nullptr), std::free);
    if (!real)
        return false;
    std::string_view resolved = real.get();
    if (top != "/")
    {
        if (!resolved.starts_with(top) ||
            (resolved.size() > top.size() && resolved[top.size()] != '/'))
            return false; // a link led out of the tree
        resolved.remove_prefix(top.size());
    }
    return IsTrustedWalk(fixtureTree ? m_strRoot : "/", owner, absolute) &&
           IsTrustedWalk(top, owner, resolved);
}

std::vector<std::string> CSystemFiles::List(std::string_view absolute) const
{
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(Path(absolute).c_str()), ::closedir);
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir.get()))
    {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    return names;
}

std::optional<std::int64_t> CSystemFiles::ModifiedAt(std::string_view absolute) const
{
    const std::optional<std::int64_t> nanoseconds = ModifiedNanoseconds(Path(absolute));
    if (!nanoseconds)
        return std::nullopt;
    // Whole seconds, rounded down as the file system's own seconds are.
    constexpr std::int64_t SECOND = 1000000000;
    return *nanoseconds / SECOND - (*nanoseconds % SECOND < 0 ? 1 : 0);
}

std::optional<std::string> CSystemFiles::LinkTarget(std::string_view absolute) const
{
    char target[256];
    const ssize_t n = ::readlink(Path(absolute).c_str(), target, sizeof target);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target)
        return std::nullopt;
    return std::string(target, static_cast<std::size_t>(n));
}
