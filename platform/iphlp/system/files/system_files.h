// Where the layer reads the system's files: below a root that tests point at a fixture tree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class ENamedPath
{
    Untrusted,
    Missing, // only root could create it
    Trusted,
};

class CSystemFiles
{
public:
    explicit CSystemFiles(std::string root = {}) : m_strRoot(std::move(root)) {}

    // The path of an absolute path below the root.
    std::string Path(std::string_view absolute) const;

    // A regular file read in one bounded pass: nullopt for anything else (a FIFO, a device,
    // a folder), for a file past the limit (SYSTEM_FILE_LIMIT unless given) and when memory
    // runs out. Links are followed: the system's own paths use them (resolv.conf).
    std::optional<std::string> Read(std::string_view absolute) const;
    std::optional<std::string> Read(std::string_view absolute, std::size_t limit) const;
    // A file another process named (a daemon's -lf, a pid file): read only when IsTrustedPath
    // holds, from the descriptor that check opened, as Read does otherwise.
    std::optional<std::string> ReadNamed(std::string_view absolute, std::size_t limit) const;
    // What a path another process named is, judged on what opening it one component at a
    // time (path_trust.h) gave: Trusted when it is a regular file or a folder, absolute, and
    // it and every folder on its way, links followed, is root's (the owner's of a fixture
    // tree's root) and writable by no one else; Missing when a name on the way is not there
    // in such a folder; Untrusted otherwise, also under any world-writable folder (/tmp).
    ENamedPath JudgeNamed(std::string_view absolute) const;
    bool IsTrustedPath(std::string_view absolute) const
    {
        return JudgeNamed(absolute) == ENamedPath::Trusted;
    }
    // Names in a folder, without "." and ".."; empty when it cannot be listed.
    std::vector<std::string> List(std::string_view absolute) const;
    // When the file was last written, in seconds since 1970; nullopt when it does not exist.
    std::optional<std::int64_t> ModifiedAt(std::string_view absolute) const;
    std::optional<std::string> LinkTarget(std::string_view absolute) const;

private:
    std::string m_strRoot; // empty or "/": the system's own files
};
