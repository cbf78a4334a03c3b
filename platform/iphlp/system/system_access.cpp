#include "system/system_access.h"
#include "system/system_error.h"

#include <linux/netlink.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

CSystemAccess::CSystemAccess(CSystemFiles files, std::shared_ptr<CSystemBus> bus,
                             std::shared_ptr<CProgramRunner> programs,
                             std::shared_ptr<CHelperRunner> helper,
                             std::shared_ptr<CKernelAccess> kernel,
                             std::shared_ptr<CWallClock> clock)
    : m_files(std::move(files)), m_bus(std::move(bus)), m_programs(std::move(programs)),
      m_helper(std::move(helper)), m_kernel(std::move(kernel)), m_clock(std::move(clock))
{
}

namespace
{

class CLiveProgramRunner : public CProgramRunner
{
public:
    SProgramRun Run(const std::vector<std::string>& arguments, Milliseconds limit) override
    {
        return RunProgram(arguments, limit);
    }
    std::optional<std::string> Find(std::span<const std::string_view> paths) override
    {
        return FindProgram(paths);
    }
    std::optional<CProcessHandle> Open(int pid) override
    {
        // Zero and negative pids name no single process, so they are refused before the system
        // call.
        if (pid <= 0)
            return std::nullopt;
        // By the system call: glibc 2.36's declaration of the wrapper lacks C linkage.
        CUniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
        if (!pidfd.Valid())
            return std::nullopt;
        return CProcessHandle(pid, std::move(pidfd));
    }
    DWORD Signal(const CProcessHandle& process, int signal) override
    {
        // A held process that has ended makes the call fail with ESRCH, which is not in
        // ERRNO_ERRORS, so the result is ERROR_GEN_FAILURE.
        return ::syscall(SYS_pidfd_send_signal, process.Descriptor(), signal, nullptr, 0) == 0
                   ? NO_ERROR
                   : ErrorFromErrno(errno);
    }
    // Signal 0 sends nothing and only checks the pid; EPERM still means the process is there.
    bool Exists(int pid) override { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }
    bool IsAlive(const CProcessHandle& process) override
    {
        // A pidfd turns readable once its process ends, so a zero-timeout poll that finds nothing
        // ready means it still runs; the descriptor check comes first because poll skips a
        // negative descriptor and would report it as running.
        pollfd ended{process.Descriptor(), POLLIN, 0};
        return process.Descriptor() >= 0 && ::poll(&ended, 1, 0) == 0;
    }
};

class CNoBus : public CSystemBus
{
public:
    CResult<CBusValues> Call(const SBusCall&, Milliseconds) override
    {
        return SFailure{ERROR_NOT_SUPPORTED};
    }
    CResult<CDbusObjects> ManagedObjects(const std::string&, const std::string&,
                                         const std::vector<std::string>&) override
    {
        return SFailure{ERROR_NOT_SUPPORTED};
    }
};

class CNoPrograms : public CProgramRunner
{
public:
    // A default result, with no program started.
    SProgramRun Run(const std::vector<std::string>&, Milliseconds) override { return {}; }
    std::optional<std::string> Find(std::span<const std::string_view>) override
    {
        return std::nullopt;
    }
    std::optional<CProcessHandle> Open(int) override { return std::nullopt; }
    DWORD Signal(const CProcessHandle&, int) override { return ERROR_NOT_SUPPORTED; }
    bool Exists(int) override { return false; }
    bool IsAlive(const CProcessHandle&) override { return false; }
};

class CNoHelper : public CHelperRunner
{
public:
    DWORD Run(const std::vector<std::string>&) override { return ERROR_ACCESS_DENIED; }
};

class CLiveKernelAccess : public CKernelAccess
{
public:
    uid_t EffectiveUid() override { return ::geteuid(); }
    CResult<CUniqueFd> OpenRouteSocket() override
    {
        // Close-on-exec keeps the socket out of any program this process starts later.
        CUniqueFd socket(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
        if (!socket.Valid())
            return SFailure{ErrorFromErrno(errno)};
        return socket;
    }
};

} // namespace

std::shared_ptr<CProgramRunner> LiveProgramRunner()
{
    // A function-local static is built once, on the first call and thread-safely, so every caller
    // gets the same instance.
    static const auto runner = std::make_shared<CLiveProgramRunner>();
    return runner;
}

std::shared_ptr<CKernelAccess> LiveKernelAccess()
{
    static const auto kernel = std::make_shared<CLiveKernelAccess>();
    return kernel;
}

CSystemAccess FilesOnlyAccess(CSystemFiles files)
{
    // The kernel and clock stay live, so links and times are this machine's even when the files
    // are another's.
    return CSystemAccess(std::move(files), std::make_shared<CNoBus>(),
                         std::make_shared<CNoPrograms>(), std::make_shared<CNoHelper>(),
                         LiveKernelAccess(), LiveWallClock());
}
