// The running DHCP client processes, read from /proc once per snapshot.
#pragma once

#include "system/system_access.h"

#include <sys/types.h>

#include <memory>
#include <optional>
#include <span>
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
    int Parent = 0;
    std::vector<std::string> Arguments;
    bool OtherNetwork = false; // known to run in another network namespace
};

// A DHCP client program as /proc shows it running: its command name, where its package
// installs it, and the system user it may drop to (dhcpcd's privilege separation runs the
// process of its pid file as that user; root started it, and no one else can be it).
struct SProcessKind
{
    std::string_view Name;
    std::span<const std::string_view> Programs;
    std::string_view SystemUser = {};
};

class CProcessTable
{
public:
    // Keeps the processes of those kinds that run as root (real and effective user; or as
    // the kind's system user) from their installed program, read from the access's files; a
    // pid /proc does not show is asked of its program runner. Anyone can start a program
    // called "dhclient" with a command line of their choosing; what it says is not the
    // system's and is not read, nor acted on.
    CProcessTable(const CSystemAccess& access, const std::vector<SProcessKind>& kinds);

    const std::vector<SProcess>& Processes() const { return m_processes; }

    // Whether pid is a live (not zombie) process of one of the names, in this network
    // namespace. A process /proc does not show (hidepid) counts when it exists.
    bool IsRunningHere(int pid) const;

    // The pid a pid file names, when only root can have written it.
    std::optional<int> PidFromFile(std::string_view absolute) const;

    // A process of one of the names that started after the scan, as /proc shows it now.
    std::optional<SProcess> ReadLate(int pid) const;

    // The process at pid held from now on, when it is, once held, a live process of one of
    // the kinds in this network namespace as /proc shows it now (not as the scan saw it):
    // whatever goes through the handle reaches that process or none. Null when there is
    // none, or when the program runner can hold no process (a fixture tree read alone).
    std::shared_ptr<const CProcessHandle> Hold(int pid) const;

    // Whether the process at pid acts for the held one: it is that process, or a live process
    // of one of the kinds that the held process started and that runs as root or the kind's
    // system user. dhcpcd's privilege separation serves the control socket from such a
    // child; a process that took a pid once the held process ended is neither.
    bool ActsFor(int pid, const CProcessHandle& held) const;

    // Whether uid is the system user one of the kinds may drop root for.
    bool IsSystemUser(uid_t uid) const;

private:
    std::optional<SProcess> Read(int pid) const;
    // Whether the process's name is one of the kinds': a desktop runs hundreds of processes,
    // and its name alone is much cheaper for the kernel to give than the whole stat line.
    bool MayBeOfAKind(int pid) const;
    // IsRunningHere for a process /proc shows now, or hides.
    bool IsRunningNow(int pid) const;
    bool IsTrusted(const std::string& dir, const SProcessKind& kind) const;

    const CSystemFiles& m_files;
    CProgramRunner& m_programs;
    std::vector<SProcessKind> m_kinds;
    std::optional<std::string> m_ownNetwork;
    std::vector<SProcess> m_processes;
    std::unordered_map<int, std::size_t> m_byPid;
    std::unordered_set<int> m_visible;
};

// The arguments of a NUL-separated /proc/PID/cmdline.
std::vector<std::string> SplitCommandLine(std::string_view cmdline);

// Whether a /proc/PID/status says the process runs as the user: real and effective.
bool StatusRunsAs(std::string_view status, unsigned uid);
