// Where the layer reads the system's files: below a root that tests point at a fixture tree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    // A file another process named (a daemon's -lf, a pid file): read as Read does, but only
    // when IsTrustedPath holds and the name itself is no link.
    std::optional<std::string> ReadNamed(std::string_view absolute, std::size_t limit) const;
    // Absolute, and the file and every folder on its way, as named and as its links resolve,
    // owned by root (by the owner of a fixture tree's root) and writable by no one else: no
    // other user can put another file there. A world-writable folder counts only with its
    // sticky bit (/tmp), where no one else can move or remove what root owns in it. A path
    // that does not exist is judged by the folder it would be created in.
    bool IsTrustedPath(std::string_view absolute) const;
    // Names in a folder, without "." and ".."; empty when it cannot be listed.
    std::vector<std::string> List(std::string_view absolute) const;
    // When the file was last written, in seconds since 1970; nullopt when it does not exist.
    std::optional<std::int64_t> ModifiedAt(std::string_view absolute) const;
    std::optional<std::string> LinkTarget(std::string_view absolute) const;

private:
    std::string m_strRoot; // empty or "/": the system's own files
};
