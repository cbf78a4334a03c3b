// The running DHCP client processes, read from /proc once per snapshot.
#pragma once

#include "system/system_access.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct SProcess
{
    int Pid = 0;
    std::string Name; // the kernel's command name
    char State = '?';
    std::vector<std::string> Arguments;
    bool OtherNetwork = false; // known to run in another network namespace
};

class CProcessTable
{
public:
    // Keeps the processes whose command name is one of names, read from the access's files;
    // a pid /proc does not show is asked of its program runner.
    CProcessTable(const CSystemAccess& access, const std::vector<std::string_view>& names);

    const std::vector<SProcess>& Processes() const { return m_processes; }

    // Whether pid is a live (not zombie) process of one of the names, in this network
    // namespace. A process /proc does not show (hidepid) counts when it exists.
    bool IsRunningHere(int pid) const;

    // The pid a pid file names.
    std::optional<int> PidFromFile(std::string_view absolute) const;

    // A process of one of the names that started after the scan, as /proc shows it now.
    std::optional<SProcess> ReadLate(int pid) const;

private:
    std::optional<SProcess> Read(int pid) const;

    const CSystemFiles& m_files;
    CProgramRunner& m_programs;
    std::vector<std::string_view> m_names;
    std::optional<std::string> m_ownNetwork;
    std::vector<SProcess> m_processes;
    std::unordered_map<int, std::size_t> m_byPid;
    std::unordered_set<int> m_visible;
};

// The arguments of a NUL-separated /proc/PID/cmdline.
std::vector<std::string> SplitCommandLine(std::string_view cmdline);

// Whether the process exists and is no zombie (a daemon that stopped may stay one for
// seconds until it is reaped).
bool IsProcessAlive(int pid);
