// A throw-away root folder that a test fills with system files, for the readers that take
// their paths below a root.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CFixtureTree
{
public:
    CFixtureTree();
    ~CFixtureTree();
    CFixtureTree(const CFixtureTree&) = delete;
    CFixtureTree& operator=(const CFixtureTree&) = delete;

    const std::string& Root() const { return m_strRoot; }
    // Writes text to an absolute path below the root, creating folders.
    void Write(std::string_view path, std::string_view text);
    // Copies a file of tests/fixtures to an absolute path below the root.
    void CopyFixture(std::string_view fixture, std::string_view path);
    void Link(std::string_view path, std::string_view target);
    // Sets a path's mode bits (sticky bit included); throws when it cannot.
    void Chmod(std::string_view path, unsigned mode) const;
    void SetModified(std::string_view path, std::int64_t seconds);
    // A process as /proc shows it: stat, NUL-separated cmdline, network namespace link,
    // status with its real and effective user, and the program it runs (by default root
    // running /usr/sbin/NAME).
    void Process(int pid, std::string_view name, char state, std::string_view cmdline,
                 std::string_view network = "net:[4026531840]", int uid = 0, int euid = 0,
                 std::string_view exe = {});

private:
    std::string m_strRoot;
};

// The text of a file of tests/fixtures.
std::string ReadFixture(std::string_view fixture);
