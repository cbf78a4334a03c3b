/*
 * Reads /proc through CSystemFiles to find processes by name and to judge whether a pid still runs
 * in this network namespace. The constructor notes every numeric /proc entry as visible. For each
 * one whose stat name is wanted, it keeps the name, state, NUL-split arguments and whether its
 * network namespace differs from the reader's; m_byPid indexes m_processes. IsRunningHere answers
 * from that snapshot and probes with kill only for pids the snapshot never listed.
 */
#include "platform/iphlp/process_table.h"
#include "platform/iphlp/dhcp_text.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>

namespace
{

// "pid (comm) S ..." where comm may hold blanks and parentheses.
bool ParseStat(std::string_view stat, std::string& name, char& state)
{
    // The first '(' and the last ')' bound the name, so "12 (a) b) S 1" gives name "a) b" and
    // state 'S'. The state sits two past the ')', so a stat too short to hold it is refused.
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
        // Each NUL ends one argument: "ls\0\0\0" gives "ls", "", "" before the trailing empties
        // are dropped. Text without a NUL becomes one argument.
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

CProcessTable::CProcessTable(const CSystemFiles& files, const std::vector<std::string_view>& names)
    : m_files(files)
{
    const std::vector<std::string> entries = files.List("/proc");
    const std::optional<std::string> ownNetwork = files.LinkTarget("/proc/thread-self/ns/net");
    for (const std::string& entry : entries)
    {
        // Entries that are not positive numbers, such as "self", are not processes.
        const auto pid = ParseNumber(entry);
        if (!pid || *pid <= 0)
            continue;
        // Every pid goes in, even unwanted ones or ones with an unreadable stat, so IsRunningHere
        // can tell a pid listed then from one that appeared later.
        m_visible.insert(static_cast<int>(*pid));
        const std::string dir = "/proc/" + entry;
        const std::optional<std::string> stat = files.Read(dir + "/stat");
        SProcess process;
        process.Pid = static_cast<int>(*pid);
        if (!stat || !ParseStat(*stat, process.Name, process.State) ||
            std::find(names.begin(), names.end(), process.Name) == names.end())
            continue;
        process.Arguments = SplitCommandLine(files.Read(dir + "/cmdline").value_or(""));
        const std::optional<std::string> network = files.LinkTarget(dir + "/ns/net");
        // A namespace that cannot be read on either side counts as this one.
        process.OtherNetwork = ownNetwork && network && *network != *ownNetwork;
        // The size before the push is the new element's position.
        m_byPid[process.Pid] = m_processes.size();
        m_processes.push_back(std::move(process));
    }
}

bool CProcessTable::IsRunningHere(int pid) const
{
    if (pid <= 0)
        return false;
    if (const auto found = m_byPid.find(pid); found != m_byPid.end())
    {
        const SProcess& process = m_processes[found->second];
        // Zombies ('Z'), dead processes ('X') and processes in another network namespace do not
        // count as running here.
        return process.State != 'Z' && process.State != 'X' && !process.OtherNetwork;
    }
    if (m_visible.count(pid) || !m_files.IsRealRoot())
        return false; // another program took over the pid, or a fixture tree
    // Signal 0 only tests that the pid exists; EPERM means it exists under another user.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

std::optional<int> CProcessTable::PidFromFile(std::string_view absolute) const
{
    const std::optional<std::string> text = m_files.Read(absolute);
    if (!text)
        return std::nullopt;
    const auto pid = ParseNumber(Trim(*text));
    // The pid must fit a positive 32-bit int.
    if (!pid || *pid <= 0 || *pid > 0x7FFFFFFF)
        return std::nullopt;
    return static_cast<int>(*pid);
}

// Always reads the real /proc. When stat is unreadable or unparsable, it falls back to the kill
// probe.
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
