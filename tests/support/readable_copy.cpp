/*
 * Makes a fresh folder under /tmp with mkdtemp, opens it and a copy of the program to read and
 * execute for group and others, and sets the path only if every step succeeded. The destructor
 * removes the folder and everything in it whenever the folder was made, even if the copy failed.
 */
#include "readable_copy.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

CReadableCopy::CReadableCopy(const std::string& program)
{
    // /tmp, not TMPDIR: the one folder every user can reach, whatever the caller's TMPDIR is.
    std::string pattern = "/tmp/quorvel-readable.XXXXXX";
    // mkdtemp rewrites the X's in place, so it needs a writable, NUL-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr)
        return;
    m_folder = name.data();
    const fs::path copy = fs::path(m_folder) / fs::path(program).filename();
    const fs::perms open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
    std::error_code error;
    // mkdtemp creates the folder for its owner alone, so others could not reach the copy without
    // this.
    fs::permissions(m_folder, open, error);
    if (!error)
        fs::copy_file(program, copy, error);
    if (!error)
        fs::permissions(copy, open, error);
    if (!error)
        m_path = copy.string();
}

CReadableCopy::~CReadableCopy()
{
    if (m_folder.empty())
        return;
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
}
