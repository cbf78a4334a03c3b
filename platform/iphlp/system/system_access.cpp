#include "system/system_access.h"
#include "system/process_table.h"
#include "system/system_error.h"

#include <linux/netlink.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

CSystemAccess::CSystemAccess(CSystemFiles files, std::shared_ptr<CSystemBus> bus,
                             std::shared_ptr<CProgramRunner> programs,
                             std::shared_ptr<CHelperRunner> helper,
                             std::shared_ptr<CKernelAccess> kernel)
    : m_files(std::move(files)), m_bus(std::move(bus)), m_programs(std::move(programs)),
      m_helper(std::move(helper)), m_kernel(std::move(kernel))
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
    DWORD Signal(int pid, int signal) override
    {
        return ::kill(pid, signal) == 0 ? NO_ERROR : ErrorFromErrno(errno);
    }
    bool Exists(int pid) override { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }
    bool IsAlive(int pid) override { return IsProcessAlive(pid); }
};

class CNoBus : public CSystemBus
{
public:
    CResult<QList<QVariant>> Call(const QDBusMessage&, Milliseconds) override
    {
        return SFailure{ERROR_NOT_SUPPORTED};
    }
    CResult<CDbusObjects> ManagedObjects(const QString&, const QString&,
                                         const QStringList&) override
    {
        return SFailure{ERROR_NOT_SUPPORTED};
    }
};

class CNoPrograms : public CProgramRunner
{
public:
    SProgramRun Run(const std::vector<std::string>&, Milliseconds) override { return {}; }
    std::optional<std::string> Find(std::span<const std::string_view>) override
    {
        return std::nullopt;
    }
    DWORD Signal(int, int) override { return ERROR_NOT_SUPPORTED; }
    bool Exists(int) override { return false; }
    bool IsAlive(int) override { return false; }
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
        CUniqueFd socket(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
        if (!socket.Valid())
            return SFailure{ErrorFromErrno(errno)};
        return socket;
    }
};

} // namespace

std::shared_ptr<CProgramRunner> LiveProgramRunner()
{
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
    return CSystemAccess(std::move(files), std::make_shared<CNoBus>(),
                         std::make_shared<CNoPrograms>(), std::make_shared<CNoHelper>(),
                         LiveKernelAccess());
}
