#include "system/process_table.h"
#include "system/text.h"
#include "system/client_limits.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace
{

// "pid (comm) S ppid ..." where comm may hold blanks and parentheses.
bool ParseStat(std::string_view stat, SProcess& process)
{
    const std::size_t open = stat.find('(');
    const std::size_t close = stat.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open ||
        close + 2 >= stat.size())
        return false;
    process.Name = stat.substr(open + 1, close - open - 1);
    process.State = stat[close + 2];
    const auto fields = SplitWords(stat.substr(close + 2));
    const auto parent = fields.size() > 1 ? ParseNumber(fields[1]) : std::nullopt;
    process.Parent = parent && *parent > 0 && *parent <= 0x7FFFFFFF ? static_cast<int>(*parent) : 0;
    return true;
}

bool IsLive(const SProcess& process)
{
    return process.State != 'Z' && process.State != 'X' && !process.OtherNetwork;
}

// A program replaced by an upgrade while it runs shows as "PATH (deleted)".
constexpr std::string_view DELETED = " (deleted)";

} // namespace

bool StatusRunsAs(std::string_view status, unsigned uid)
{
    const std::string id = std::to_string(uid);
    for (const std::string_view line : SplitLines(status))
        if (line.starts_with("Uid:"))
        {
            // Real, effective, saved, file system.
            const auto ids = SplitWords(line.substr(4));
            return ids.size() >= 2 && ids[0] == id && ids[1] == id;
        }
    return false;
}

namespace
{

std::optional<unsigned> SystemUserId(std::string_view name)
{
    if (name.empty())
        return std::nullopt;
    struct passwd entry{};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwnam_r(std::string(name).c_str(), &entry, buffer, sizeof buffer, &found) != 0 ||
        !found || found->pw_uid == 0)
        return std::nullopt;
    return found->pw_uid;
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

CProcessTable::CProcessTable(const CSystemAccess& access, const std::vector<SProcessKind>& kinds)
    : m_files(access.Files()), m_programs(access.Programs()), m_kinds(kinds),
      m_ownNetwork(m_files.LinkTarget("/proc/thread-self/ns/net"))
{
    for (const std::string& entry : m_files.List("/proc"))
    {
        const auto pid = ParseNumber(entry);
        if (!pid || *pid <= 0)
            continue;
        m_visible.insert(static_cast<int>(*pid));
        if (!MayBeOfAKind(static_cast<int>(*pid)))
            continue;
        if (std::optional<SProcess> process = Read(static_cast<int>(*pid)))
        {
            m_byPid[process->Pid] = m_processes.size();
            m_processes.push_back(std::move(*process));
        }
    }
}

bool CProcessTable::MayBeOfAKind(int pid) const
{
    // The name as stat shows it, and as Read judges it again from there.
    const std::optional<std::string> comm =
        m_files.Read("/proc/" + std::to_string(pid) + "/comm", PROC_FILE_LIMIT);
    if (!comm)
        return false;
    std::string_view name = *comm;
    if (name.ends_with('\n'))
        name.remove_suffix(1);
    return std::any_of(m_kinds.begin(), m_kinds.end(),
                       [&](const SProcessKind& kind) { return kind.Name == name; });
}

std::optional<SProcess> CProcessTable::Read(int pid) const
{
    const std::string dir = "/proc/" + std::to_string(pid);
    const std::optional<std::string> stat = m_files.Read(dir + "/stat", PROC_FILE_LIMIT);
    SProcess process;
    process.Pid = pid;
    if (!stat || !ParseStat(*stat, process))
        return std::nullopt;
    const auto kind = std::find_if(m_kinds.begin(), m_kinds.end(),
                                   [&](const SProcessKind& k) { return k.Name == process.Name; });
    if (kind == m_kinds.end() || !IsTrusted(dir, *kind))
        return std::nullopt;
    const std::optional<std::string> cmdline = m_files.Read(dir + "/cmdline", PROC_FILE_LIMIT);
    if (!cmdline)
        return std::nullopt;
    process.Arguments = SplitCommandLine(*cmdline);
    const std::optional<std::string> network = m_files.LinkTarget(dir + "/ns/net");
    process.OtherNetwork = m_ownNetwork && network && *network != *m_ownNetwork;
    return process;
}

bool CProcessTable::IsTrusted(const std::string& dir, const SProcessKind& kind) const
{
    const std::optional<std::string> status = m_files.Read(dir + "/status", PROC_FILE_LIMIT);
    if (!status)
        return false;
    const std::optional<unsigned> systemUser = SystemUserId(kind.SystemUser);
    if (!StatusRunsAs(*status, 0) && !(systemUser && StatusRunsAs(*status, *systemUser)))
        return false;
    char target[256];
    const ssize_t n = ::readlink(m_files.Path(dir + "/exe").c_str(), target, sizeof target);
    if (n < 0)
    {
        // The kernel shows a root process's program to root alone. A desktop user's reading
        // rests on the user ids, which no user can give a process of theirs; whatever acts
        // as root (the helper) sees the program and checks it.
        return errno == EACCES && ::geteuid() != 0;
    }
    if (static_cast<std::size_t>(n) >= sizeof target)
        return false;
    std::string_view program(target, static_cast<std::size_t>(n));
    if (program.ends_with(DELETED))
        program.remove_suffix(DELETED.size());
    return std::find(kind.Programs.begin(), kind.Programs.end(), program) != kind.Programs.end();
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
        return IsLive(m_processes[found->second]);
    // Started after the scan: judge it by what /proc shows of it now.
    if (m_visible.count(pid))
    {
        const std::optional<SProcess> now = Read(pid);
        return now && IsLive(*now);
    }
    return IsRunningNow(pid);
}

bool CProcessTable::IsRunningNow(int pid) const
{
    if (const std::optional<SProcess> now = Read(pid))
        return IsLive(*now);
    // Only a process that /proc hides (hidepid) is taken on the word of the kernel that it
    // exists.
    if (m_files.Read("/proc/" + std::to_string(pid) + "/stat"))
        return false; // another program has the pid
    return m_programs.Exists(pid);
}

std::shared_ptr<const CProcessHandle> CProcessTable::Hold(int pid) const
{
    if (pid <= 0)
        return nullptr;
    std::optional<CProcessHandle> held = m_programs.Open(pid);
    // Judged after it is held, and seen alive after that: the pid was the held process's
    // throughout, so the judgement was of the held process.
    if (!held || !IsRunningNow(pid) || !m_programs.IsAlive(*held))
        return nullptr;
    return std::make_shared<const CProcessHandle>(std::move(*held));
}

bool CProcessTable::ActsFor(int pid, const CProcessHandle& held) const
{
    if (pid <= 0)
        return false;
    const std::optional<SProcess> now = Read(pid);
    if (!now || !IsLive(*now) || (pid != held.Pid() && now->Parent != held.Pid()))
        return false;
    // The held process still alive: its pid, and the parent that /proc named, were its own.
    return m_programs.IsAlive(held);
}

bool CProcessTable::IsSystemUser(uid_t uid) const
{
    return std::any_of(m_kinds.begin(), m_kinds.end(), [&](const SProcessKind& kind)
                       { return SystemUserId(kind.SystemUser) == uid; });
}

std::optional<int> CProcessTable::PidFromFile(std::string_view absolute) const
{
    const std::optional<std::string> text = m_files.ReadNamed(absolute, PID_FILE_LIMIT);
    if (!text)
        return std::nullopt;
    const auto pid = ParseNumber(Trim(*text));
    if (!pid || *pid <= 0 || *pid > 0x7FFFFFFF)
        return std::nullopt;
    return static_cast<int>(*pid);
}
