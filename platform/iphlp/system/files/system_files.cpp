/*
 * Reads the system's files below a root that Path prefixes, each read bounded by a limit. Read
 * opens the plain path and follows links. ReadNamed and JudgeNamed go through WalkNamedPath, and
 * ReadNamed reads the very descriptor the walk opened, so the file judged is the file read.
 */
#include "system/files/system_files.h"
#include "system/files/file_times.h"
#include "system/client_limits.h"
#include "system/files/path_trust.h"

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
    // One trailing slash of the root is dropped: root "/tmp/t/" with "/etc/hosts" gives
    // "/tmp/t/etc/hosts".
    if (path.back() == '/')
        path.pop_back();
    path += absolute;
    return path;
}

namespace
{

std::optional<std::string> ReadBounded(const CUniqueFd& fd, std::size_t limit)
{
    struct stat st{};
    if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<std::uint64_t>(st.st_size) > limit)
        return std::nullopt;
    try
    {
        // /proc's files say size 0 and have text; a file may also grow while it is read.
        // One byte past the limit tells a file that is too long.
        std::string text;
        // The buffer starts one byte past the smaller of size and limit, then doubles (to at least
        // 4096 bytes) up to limit + 1. With limit 100 and a /proc file of size 0 it is 1 byte,
        // then 101; filling all 101 means too long.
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
            // Interrupted reads are retried; any other error gives nullopt.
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

} // namespace

std::optional<std::string> CSystemFiles::Read(std::string_view absolute) const
{
    return Read(absolute, SYSTEM_FILE_LIMIT);
}

std::optional<std::string> CSystemFiles::Read(std::string_view absolute, std::size_t limit) const
{
    // Non-blocking: opening a FIFO that no one writes must not wait for a writer.
    return ReadBounded(CUniqueFd(::open(Path(absolute).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)),
                       limit);
}

std::optional<std::string> CSystemFiles::ReadNamed(std::string_view absolute,
                                                   std::size_t limit) const
{
    const SNamedPath named = WalkNamedPath(m_strRoot, absolute);
    if (named.Verdict != ENamedPath::Trusted)
        return std::nullopt;
    // A folder the walk trusted is still refused here, since ReadBounded takes regular files only.
    return ReadBounded(named.Opened, limit);
}

ENamedPath CSystemFiles::JudgeNamed(std::string_view absolute) const
{
    return WalkNamedPath(m_strRoot, absolute).Verdict;
}

std::vector<std::string> CSystemFiles::List(std::string_view absolute) const
{
    std::vector<std::string> names;
    // Links are followed, and closedir closes the folder on every return. A readdir error ends the
    // list with the names read so far.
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
    // Integer division truncates toward zero, so one is taken off for a negative remainder:
    // -1500000000 ns gives -1 with a negative remainder, hence -2.
    return *nanoseconds / SECOND - (*nanoseconds % SECOND < 0 ? 1 : 0);
}

std::optional<std::string> CSystemFiles::LinkTarget(std::string_view absolute) const
{
    char target[256];
    const ssize_t n = ::readlink(Path(absolute).c_str(), target, sizeof target);
    // readlink does not terminate the text. A result filling all 256 bytes may be cut short and
    // gives nullopt, as does an error or a name that is not a link.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target)
        return std::nullopt;
    return std::string(target, static_cast<std::size_t>(n));
}
