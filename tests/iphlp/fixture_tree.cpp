/*
 * Builds a throw-away root folder under the system temp directory and fills it with files,
 * symbolic links and fake /proc process entries, so readers that take their paths below a root see
 * a system the test controls. Every path argument is an absolute path appended to the root, and
 * Write and Link create any missing parent folders first. The destructor removes the whole tree
 * and ignores errors. ReadFixture reads checked-in fixture files from the folder named by
 * QUORVEL_FIXTURES.
 */
#include "fixture_tree.h"

#include <sys/stat.h>
#include <sys/time.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

CFixtureTree::CFixtureTree()
{
    // mkdtemp replaces the trailing XXXXXX in place, so after a successful call pattern holds the
    // created folder's name; a failure throws, so no test runs without a root.
    std::string pattern = (fs::temp_directory_path() / "iphlp-tree-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_strRoot = pattern;
}

CFixtureTree::~CFixtureTree()
{
    std::error_code ignored;
    fs::remove_all(m_strRoot, ignored);
}

void CFixtureTree::Write(std::string_view path, std::string_view text)
{
    // Plain string concatenation, not the path / operator: an absolute path on the right of /
    // would replace the root and write outside the tree.
    const fs::path full = m_strRoot + std::string(path);
    fs::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << text;
}

void CFixtureTree::CopyFixture(std::string_view fixture, std::string_view path)
{
    Write(path, ReadFixture(fixture));
}

void CFixtureTree::Link(std::string_view path, std::string_view target)
{
    const fs::path full = m_strRoot + std::string(path);
    fs::create_directories(full.parent_path());
    fs::create_symlink(std::string(target), full);
}

void CFixtureTree::Chmod(std::string_view path, unsigned mode) const
{
    const std::string full = m_strRoot + std::string(path);
    if (::chmod(full.c_str(), mode) != 0)
        throw std::system_error(errno, std::generic_category(), "chmod " + full);
}

void CFixtureTree::SetModified(std::string_view path, std::int64_t seconds)
{
    const std::string full = m_strRoot + std::string(path);
    // Both the access and the modification time are set to the same whole seconds.
    const timeval times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    ::utimes(full.c_str(), times);
}

void CFixtureTree::Process(int pid, std::string_view name, char state, std::string_view cmdline,
                           std::string_view network, int uid, int euid, std::string_view exe)
{
    const std::string dir = "/proc/" + std::to_string(pid);
    // The stat line names the process in parentheses and gives 1 as its parent pid.
    Write(dir + "/stat", std::to_string(pid) + " (" + std::string(name) + ") " + state +
                             " 1 1 1 0 -1 4194560 0 0 0 0\n");
    Write(dir + "/comm", std::string(name) + "\n");
    Write(dir + "/cmdline", cmdline);
    Link(dir + "/ns/net", network);
    // The uid pair is written twice, so the Uid line of status lists real, effective, then the
    // same two values again.
    const std::string ids = std::to_string(uid) + "\t" + std::to_string(euid) + "\t";
    Write(dir + "/status", "Name:\t" + std::string(name) + "\nUmask:\t0022\nState:\t" + state +
                               "\nUid:\t" + ids + ids + "\nGid:\t0\t0\t0\t0\n");
    // With no exe given, the link points at /usr/sbin/NAME, e.g. /usr/sbin/dhcpcd.
    Link(dir + "/exe", exe.empty() ? "/usr/sbin/" + std::string(name) : std::string(exe));
}

std::string ReadFixture(std::string_view fixture)
{
    const std::string path = std::string(QUORVEL_FIXTURES) + "/" + std::string(fixture);
    std::ifstream in(path, std::ios::binary);
    // A missing fixture throws rather than returning empty text, so a test cannot silently compare
    // against nothing.
    if (!in)
        throw std::runtime_error("missing fixture " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
