#include "system/process_table.h"
#include "system/text.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>

namespace
{

// "pid (comm) S ..." where comm may hold blanks and parentheses.
bool ParseStat(std::string_view stat, std::string& name, char& state)
{
    const std::size_t open = stat.find('(');
    const std::size_t close = stat.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open ||
        close + 2 >= stat.size())
        return false;
    name = stat.substr(open + 1, close - open - 1);
    state = stat[close + 2];
    return true;
}

} // namespace

std::vector<std::string> SplitCommandLine(std::string_view cmdline)
{
    std::vector<std::string> arguments;
    while (!cmdline.empty())
    {
        const std::size_t end = cmdline.find('\0');
        arguments.emplace_back(cmdline.substr(0, end));
        if (end == std::string_view::npos)
            break;
        cmdline.remove_prefix(end + 1);
    }
    // A program that rewrote its title leaves NUL padding behind.
    while (!arguments.empty() && arguments.back().empty())
        arguments.pop_back();
    return arguments;
}

CProcessTable::CProcessTable(const CSystemAccess& access,
                             const std::vector<std::string_view>& names)
    : m_files(access.Files()), m_programs(access.Programs()), m_names(names),
      m_ownNetwork(m_files.LinkTarget("/proc/thread-self/ns/net"))
{
    for (const std::string& entry : m_files.List("/proc"))
    {
        const auto pid = ParseNumber(entry);
        if (!pid || *pid <= 0)
            continue;
        m_visible.insert(static_cast<int>(*pid));
        if (std::optional<SProcess> process = Read(static_cast<int>(*pid)))
        {
            m_byPid[process->Pid] = m_processes.size();
            m_processes.push_back(std::move(*process));
        }
    }
}

std::optional<SProcess> CProcessTable::Read(int pid) const
{
    const std::string dir = "/proc/" + std::to_string(pid);
    const std::optional<std::string> stat = m_files.Read(dir + "/stat");
    SProcess process;
    process.Pid = pid;
    if (!stat || !ParseStat(*stat, process.Name, process.State) ||
        std::find(m_names.begin(), m_names.end(), process.Name) == m_names.end())
        return std::nullopt;
    process.Arguments = SplitCommandLine(m_files.Read(dir + "/cmdline").value_or(""));
    const std::optional<std::string> network = m_files.LinkTarget(dir + "/ns/net");
    process.OtherNetwork = m_ownNetwork && network && *network != *m_ownNetwork;
    return process;
}

std::optional<SProcess> CProcessTable::ReadLate(int pid) const
{
    if (pid <= 0 || m_byPid.count(pid))
        return std::nullopt;
    return Read(pid);
}

bool CProcessTable::IsRunningHere(int pid) const
{
    if (pid <= 0)
        return false;
    if (const auto found = m_byPid.find(pid); found != m_byPid.end())
    {
        const SProcess& process = m_processes[found->second];
        return process.State != 'Z' && process.State != 'X' && !process.OtherNetwork;
    }
    // Started after the scan: judge it by what /proc shows of it now. Only a process that
    // /proc hides (hidepid) is taken on the word of the kernel that it exists.
    if (const std::optional<SProcess> late = Read(pid))
        return late->State != 'Z' && late->State != 'X' && !late->OtherNetwork;
    if (m_visible.count(pid) || m_files.Read("/proc/" + std::to_string(pid) + "/stat"))
        return false; // another program has the pid
    return m_programs.Exists(pid);
}

std::optional<int> CProcessTable::PidFromFile(std::string_view absolute) const
{
    const std::optional<std::string> text = m_files.Read(absolute);
    if (!text)
        return std::nullopt;
    const auto pid = ParseNumber(Trim(*text));
    if (!pid || *pid <= 0 || *pid > 0x7FFFFFFF)
        return std::nullopt;
    return static_cast<int>(*pid);
}

bool IsProcessAlive(int pid)
{
    if (pid <= 0)
        return false;
    const std::optional<std::string> stat =
        CSystemFiles().Read("/proc/" + std::to_string(pid) + "/stat");
    std::string name;
    char state = '?';
    if (!stat || !ParseStat(*stat, name, state))
        return ::kill(pid, 0) == 0 || errno == EPERM;
    return state != 'Z' && state != 'X';
}
