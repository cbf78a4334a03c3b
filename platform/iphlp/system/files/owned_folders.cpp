/*
 * Opens folders and files below the file root one component at a time, without following links.
 * Each is judged by what fstat says of the descriptor actually opened. OpenOwnedFolder chains
 * OpenFolderAt from the root down, and the folder handle it returns is what ReplaceFileAt and
 * ReadAt take.
 */
#include "system/files/owned_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace
{

// One folder below an open one, never through a link.
CUniqueFd OpenFolderAt(int parent, const std::string& name, bool create)
{
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    CUniqueFd fd(::openat(parent, name.c_str(), flags));
    // Only a missing name is created. The folder is made 0700, opened again, then set to 0755 by
    // fchmod, which the umask does not touch; a failed fchmod gives an invalid handle.
    if (!fd.Valid() && errno == ENOENT && create && ::mkdirat(parent, name.c_str(), 0700) == 0)
    {
        fd = CUniqueFd(::openat(parent, name.c_str(), flags));
        if (fd.Valid() && ::fchmod(fd.Get(), 0755) != 0)
            fd.Reset();
    }
    struct stat st{};
    if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0 || !S_ISDIR(st.st_mode) || !IsOwnedAndClosed(st))
        return CUniqueFd();
    return fd;
}

} // namespace

bool IsOwnedAndClosed(const struct stat& st)
{
    return (st.st_uid == 0 || st.st_uid == ::geteuid()) && !(st.st_mode & (S_IWGRP | S_IWOTH));
}

CUniqueFd OpenOwnedFolder(const CSystemFiles& files, std::string_view absolute, bool create)
{
    // The file root is the tests' or "/"; each folder below it is checked on the way down.
    CUniqueFd folder(::open(files.Path("/").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const std::string path(absolute);
    // Empty components from doubled slashes are skipped, and an invalid step ends the loop as the
    // result. For "/run/x" the names are "run" (1 to 4), then "x" (5 to the end).
    for (std::size_t start = 1; folder.Valid() && start < path.size();)
    {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start)
            folder = OpenFolderAt(folder.Get(), path.substr(start, slash - start), create);
        start = slash + 1;
    }
    return folder;
}

bool ReplaceFileAt(int folder, const std::string& name, std::string_view text)
{
    const std::string temporary = name + ".new";
    ::unlinkat(folder, temporary.c_str(), 0);
    CUniqueFd fd(::openat(folder, temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.Valid())
        return false;
    const bool written =
        ::fchmod(fd.Get(), 0644) == 0 &&
        ::write(fd.Get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // Closed before the rename. A short write counts as failure, and the temporary is then
    // removed.
    fd.Reset();
    if (written && ::renameat(folder, temporary.c_str(), folder, name.c_str()) == 0)
        return true;
    ::unlinkat(folder, temporary.c_str(), 0);
    return false;
}

std::optional<std::string> ReadAt(int folder, const std::string& name, std::size_t limit)
{
    const CUniqueFd fd(
        ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st{};
    if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        !IsOwnedAndClosed(st) || static_cast<std::size_t>(st.st_size) > limit)
        return std::nullopt;
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    // One read must return the whole size fstat gave; a short read gives nullopt.
    if (::read(fd.Get(), text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        return std::nullopt;
    return text;
}
