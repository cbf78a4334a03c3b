#include "system/system_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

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

std::optional<std::string> CSystemFiles::Read(std::string_view absolute) const
{
    const int fd = ::open(Path(absolute).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char chunk[8192];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0)
        text.append(chunk, static_cast<std::size_t>(n));
    ::close(fd);
    if (n < 0)
        return std::nullopt;
    return text;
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
    struct stat st
    {
    };
    if (::stat(Path(absolute).c_str(), &st) != 0)
        return std::nullopt;
    return static_cast<std::int64_t>(st.st_mtime);
}

std::optional<std::string> CSystemFiles::LinkTarget(std::string_view absolute) const
{
    char target[256];
    const ssize_t n = ::readlink(Path(absolute).c_str(), target, sizeof target);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target)
        return std::nullopt;
    return std::string(target, static_cast<std::size_t>(n));
}
