/*
 * Implements the recorded system parts. The bus and program runner log every call, then answer
 * through the test's callbacks or a default. Process handles are modelled with one pipe per held
 * pid: each handle gets its own duplicate of the read end while m_held keeps the write end, and
 * dropping the pipe leaves every handle's descriptor at end of file, which IsAlive reads as ended.
 * EndGone drops pipes for pids no longer in Alive, so a pid put back into Alive later gets a new
 * pipe while old handles stay ended. Kernel and clock fall back to the live ones unless set.
 */
#include "recorded_system.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

CBusValue BusDict(std::map<std::string, CBusValue> entries)
{
    // "s" and "v" are the key and value signatures of an a{sv} dictionary.
    return CBusValue::Dict("s", "v", std::move(entries));
}

CBusValue BusTexts(const std::map<std::string, std::string>& texts)
{
    std::map<std::string, CBusValue> entries;
    for (const auto& [name, text] : texts)
        entries[name] = CBusValue::String(text);
    return BusDict(std::move(entries));
}

CResult<CBusValues> CRecordedBus::Call(const SBusCall& call, Milliseconds limit)
{
    std::string entry = call.Interface + "." + call.Member + " " + call.Path;
    // A two-argument Get is logged with its interface and property so tests can tell which
    // property was read.
    if (call.Member == "Get" && call.Arguments.size() == 2)
        entry =
            "Get " + call.Arguments[0].Text() + "." + call.Arguments[1].Text() + " " + call.Path;
    Calls.push_back(entry);
    Limits.push_back(limit);
    // The call is logged before this check, so failing calls still appear in Calls and Limits.
    if (!Answer)
        return SFailure{ERROR_NOT_SUPPORTED};
    return Answer(call);
}

CResult<CDbusObjects> CRecordedBus::ManagedObjects(const std::string&, const std::string&,
                                                   const std::vector<std::string>&)
{
    Calls.push_back("org.freedesktop.DBus.ObjectManager.GetManagedObjects");
    if (!Objects)
        return SFailure{ERROR_NOT_SUPPORTED};
    return *Objects;
}

SProgramRun CRecordedPrograms::Run(const std::vector<std::string>& arguments, Milliseconds)
{
    Runs.push_back(arguments);
    if (OnRun)
        return OnRun(arguments);
    // With no OnRun, each run reports started with exit code 0.
    SProgramRun run;
    run.Started = true;
    run.ExitCode = 0;
    return run;
}

std::optional<std::string> CRecordedPrograms::Find(std::span<const std::string_view> paths)
{
    // Returns the first listed path that is in Installed, in the caller's order.
    for (const std::string_view path : paths)
        if (Installed.count(std::string(path)))
            return std::string(path);
    return std::nullopt;
}

void CRecordedPrograms::End(int pid)
{
    Alive.erase(pid);
    // Dropping the pipe closes the kept end, so every open handle for this pid turns readable.
    m_held.erase(pid);
}

void CRecordedPrograms::EndGone()
{
    // Catches pids a test took out of Alive directly instead of calling End.
    std::erase_if(m_held, [&](const auto& held) { return !Alive.count(held.first); });
}

std::optional<CProcessHandle> CRecordedPrograms::Open(int pid)
{
    EndGone();
    if (!Alive.count(pid))
        return std::nullopt;
    auto held = m_held.find(pid);
    if (held == m_held.end())
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return std::nullopt;
        // One pipe per pid, so all handles opened while the process lives share its kept end.
        held = m_held.emplace(pid, SPipe{CUniqueFd(ends[0]), CUniqueFd(ends[1])}).first;
    }
    // Each handle gets its own duplicate, so closing one handle leaves the others working.
    CUniqueFd descriptor(::fcntl(held->second.Read.Get(), F_DUPFD_CLOEXEC, 0));
    if (!descriptor.Valid())
        return std::nullopt;
    return CProcessHandle(pid, std::move(descriptor));
}

bool CRecordedPrograms::IsAlive(const CProcessHandle& process)
{
    EndGone();
    pollfd ended{process.Descriptor(), POLLIN, 0};
    // A zero timeout makes this a check, not a wait; 0 ready descriptors means the kept end is
    // still open.
    return ::poll(&ended, 1, 0) == 0;
}

DWORD CRecordedPrograms::Signal(const CProcessHandle& process, int signal)
{
    if (!IsAlive(process))
        return ERROR_GEN_FAILURE; // what pidfd_send_signal's ESRCH becomes
    Signals.emplace_back(process.Pid(), signal);
    if (OnSignal)
        OnSignal(process.Pid(), signal);
    return NO_ERROR;
}

// Bus, Programs, Helper, Kernel and Clock are declared before Access, so they exist when it is
// built from them.
CRecordedSystem::CRecordedSystem(std::string root)
    : Access(CSystemFiles(std::move(root)), Bus, Programs, Helper, Kernel, Clock)
{
}

uid_t CRecordedKernel::EffectiveUid()
{
    // Unset, the live kernel answers with the process's real effective uid.
    return Uid ? *Uid : LiveKernelAccess()->EffectiveUid();
}

CResult<CUniqueFd> CRecordedKernel::OpenRouteSocket()
{
    if (RouteSocketError != NO_ERROR)
        return SFailure{RouteSocketError};
    // Only the error is recorded; otherwise a real rtnetlink socket is opened.
    return LiveKernelAccess()->OpenRouteSocket();
}

std::int64_t CRecordedClock::Now()
{
    return Time ? *Time : LiveWallClock()->Now();
}
