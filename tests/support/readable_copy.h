#pragma once
// A copy of a built program that any user can run, for tests that start it as an
// unprivileged user: a checkout in a home folder (mode 0700, as Debian 13 makes them) leaves
// the build readable by its owner alone, and exec then fails with "Permission denied".
#include <string>

class CReadableCopy
{
public:
    explicit CReadableCopy(const std::string& program);
    ~CReadableCopy();
    CReadableCopy(const CReadableCopy&) = delete;
    CReadableCopy& operator=(const CReadableCopy&) = delete;

    // The copy's path, under the program's own name; empty when it could not be made.
    const std::string& Path() const { return m_path; }

private:
    std::string m_folder;
    std::string m_path;
};
