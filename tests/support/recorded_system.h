// The system as a test records it: bus answers and program runs a test writes, every call
// and command line kept in order, over the files of a fixture tree. Built into a
// CSystemAccess, it lets the clients' release and renewal run without root or daemons.
//
//   CRecordedSystem system(tree.Root());
//   system.Bus->Answer = [](const SBusCall& call) { return CBusValues{}; };
//   CReleasedLinks released(system.Access.Files());
//   CNetworkManager client(system.Access, released);
//
// The kernel is this machine's, as the process sees it, unless a test sets who the process
// runs as or makes its rtnetlink sockets fail; the time is this machine's unless a test sets
// it (system.Clock->Time = 1700000000), which then stands still.
#pragma once

#include "system/system_access.h"

#include <functional>
#include <map>
#include <set>
#include <span>
#include <string_view>
#include <string>
#include <vector>

// A dictionary as a daemon's a{sv} carries it, and one of texts alone (NetworkManager's
// DHCP options).
CBusValue BusDict(std::map<std::string, CBusValue> entries);
CBusValue BusTexts(const std::map<std::string, std::string>& texts);

class CRecordedBus : public CSystemBus
{
public:
    // Answers a call; unset: every call fails ERROR_NOT_SUPPORTED.
    std::function<CResult<CBusValues>(const SBusCall&)> Answer;
    std::optional<CDbusObjects> Objects; // GetManagedObjects' answer; unset: no daemon
    // "Interface.Member path", and for Properties.Get "Get Interface.Property path".
    std::vector<std::string> Calls;
    std::vector<Milliseconds> Limits;

    CResult<CBusValues> Call(const SBusCall& call, Milliseconds limit) override;
    CResult<CDbusObjects> ManagedObjects(const std::string& service, const std::string& path,
                                         const std::vector<std::string>& interfaces) override;
};

// Processes as pids in Alive. A handle holds the process that had its pid when it was opened,
// as a pidfd does: its descriptor (a pipe whose other end the process keeps) turns readable
// when that process ends, and a signal through it reaches that process or none.
//
//   programs.Alive = {400};
//   programs.End(400);        // the daemon ends: its handles see it
//   programs.Alive = {400};   // and another process takes its pid
class CRecordedPrograms : public CProgramRunner
{
public:
    std::set<std::string> Installed; // absolute paths Find answers
    std::set<int> Alive;             // pids that exist and are no zombie; one taken out ended
    // Runs for each command line; unset: it exits 0 at once.
    std::function<SProgramRun(const std::vector<std::string>&)> OnRun;
    // Called with each signal that reached a process.
    std::function<void(int pid, int signal)> OnSignal;
    std::vector<std::vector<std::string>> Runs;
    std::vector<std::pair<int, int>> Signals; // those that reached a process: pid, signal

    // The process that has the pid now ends.
    void End(int pid);

    SProgramRun Run(const std::vector<std::string>& arguments, Milliseconds limit) override;
    std::optional<std::string> Find(std::span<const std::string_view> paths) override;
    std::optional<CProcessHandle> Open(int pid) override;
    DWORD Signal(const CProcessHandle& process, int signal) override;
    bool Exists(int pid) override { return Alive.count(pid) > 0; }
    bool IsAlive(const CProcessHandle& process) override;

private:
    // Processes taken out of Alive have ended.
    void EndGone();
    // A pipe for each held process, by pid: the end each handle reads (duplicated for it) and
    // the end the process keeps while it lives.
    struct SPipe
    {
        CUniqueFd Read;
        CUniqueFd Kept;
    };
    std::map<int, SPipe> m_held;
};

class CRecordedHelper : public CHelperRunner
{
public:
    DWORD Answer = NO_ERROR;
    std::vector<std::vector<std::string>> Runs; // the helper's arguments

    DWORD Run(const std::vector<std::string>& arguments) override
    {
        Runs.push_back(arguments);
        return Answer;
    }
};

class CRecordedKernel : public CKernelAccess
{
public:
    std::optional<uid_t> Uid;          // unset: the process's own
    DWORD RouteSocketError = NO_ERROR; // set: every rtnetlink socket fails so

    uid_t EffectiveUid() override;
    CResult<CUniqueFd> OpenRouteSocket() override;
};

class CRecordedClock : public CWallClock
{
public:
    std::optional<std::int64_t> Time; // seconds since 1970; unset: the system's clock

    std::int64_t Now() override;
};

struct CRecordedSystem
{
    explicit CRecordedSystem(std::string root);

    std::shared_ptr<CRecordedBus> Bus = std::make_shared<CRecordedBus>();
    std::shared_ptr<CRecordedPrograms> Programs = std::make_shared<CRecordedPrograms>();
    std::shared_ptr<CRecordedHelper> Helper = std::make_shared<CRecordedHelper>();
    std::shared_ptr<CRecordedKernel> Kernel = std::make_shared<CRecordedKernel>();
    std::shared_ptr<CRecordedClock> Clock = std::make_shared<CRecordedClock>();
    CSystemAccess Access;
};
