#include "system/files/path_trust.h"
#include "system/client_limits.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace
{

// Only root (the fixture tree's owner) can have put it there or change it. A world-writable
// folder counts for nothing, sticky or not: its owner cannot keep another user from creating
// the name before root does.
bool IsRootsAlone(const struct stat& st, uid_t owner)
{
    return st.st_uid == owner && !(st.st_mode & (S_IWGRP | S_IWOTH)) &&
           (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode));
}

// The names of a path, in order; "" and "." say nothing.
void PushFront(std::deque<std::string>& names, std::string_view path)
{
    std::vector<std::string> found;
    while (!path.empty())
    {
        const std::size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        if (!name.empty() && name != ".")
            found.emplace_back(name);
        path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    }
    names.insert(names.begin(), found.begin(), found.end());
}

std::optional<std::string> ReadLinkAt(int folder, const std::string& name)
{
    char target[PATH_MAX];
    const ssize_t n = ::readlinkat(folder, name.c_str(), target, sizeof target);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target)
        return std::nullopt;
    return std::string(target, static_cast<std::size_t>(n));
}

SNamedPath Judged(ENamedPath verdict, CUniqueFd opened = CUniqueFd())
{
    SNamedPath named;
    named.Verdict = verdict;
    named.Opened = std::move(opened);
    return named;
}

} // namespace

SNamedPath WalkNamedPath(const std::string& root, std::string_view absolute)
{
    if (!absolute.starts_with('/') || absolute.find('\0') != std::string_view::npos)
        return Judged(ENamedPath::Untrusted);
    // The root itself is opened by its name: a fixture tree's path is the test's own.
    const bool fixtureTree = !root.empty() && root != "/";
    CUniqueFd top(::open(fixtureTree ? root.c_str() : "/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st{};
    if (!top.Valid() || ::fstat(top.Get(), &st) != 0)
        return Judged(ENamedPath::Untrusted);
    const uid_t owner = fixtureTree ? st.st_uid : 0;
    if (!IsRootsAlone(st, owner))
        return Judged(ENamedPath::Untrusted);

    // Every folder opened on the way down, the root first: ".." goes back one, never above
    // the root.
    std::vector<CUniqueFd> folders;
    folders.push_back(std::move(top));
    std::deque<std::string> names;
    PushFront(names, absolute);
    int links = 0;
    while (!names.empty())
    {
        const std::string name = std::move(names.front());
        names.pop_front();
        if (name == "..")
        {
            if (folders.size() > 1)
                folders.pop_back();
            continue;
        }
        const int folder = folders.back().Get();
        struct stat entry{};
        if (::fstatat(folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
            return Judged(errno == ENOENT ? ENamedPath::Missing : ENamedPath::Untrusted);
        if (S_ISLNK(entry.st_mode))
        {
            // A link in a folder only root writes is root's choice: where it leads is walked
            // as if it had been named, absolute from the root, relative from its folder.
            const std::optional<std::string> target = ReadLinkAt(folder, name);
            if (!target || ++links > NAMED_PATH_LINK_LIMIT)
                return Judged(ENamedPath::Untrusted);
            if (target->starts_with('/'))
                folders.resize(1);
            PushFront(names, *target);
            continue;
        }
        // Looked at before it is opened, so that a device or FIFO is never opened; what
        // counts is what the open gave.
        const bool last = names.empty();
        if (!IsRootsAlone(entry, owner) || (!last && !S_ISDIR(entry.st_mode)))
            return Judged(ENamedPath::Untrusted);
        CUniqueFd opened(::openat(folder, name.c_str(),
                                  O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY |
                                      (last ? O_NONBLOCK : O_DIRECTORY)));
        if (!opened.Valid() || ::fstat(opened.Get(), &st) != 0 || !IsRootsAlone(st, owner))
            return Judged(ENamedPath::Untrusted);
        if (last)
            return Judged(ENamedPath::Trusted, std::move(opened));
        folders.push_back(std::move(opened));
    }
    // The path ended in a folder ("/", "/run/..").
    return Judged(ENamedPath::Trusted, std::move(folders.back()));
}
