#include "recorded_system.h"

CResult<QList<QVariant>> CRecordedBus::Call(const QDBusMessage& call, Milliseconds limit)
{
    std::string entry = (call.interface() + "." + call.member() + " " + call.path()).toStdString();
    if (call.member() == QLatin1String("Get") && call.arguments().size() == 2)
        entry = ("Get " + call.arguments()[0].toString() + "." + call.arguments()[1].toString() +
                 " " + call.path())
                    .toStdString();
    Calls.push_back(entry);
    Limits.push_back(limit);
    if (!Answer)
        return SFailure{ERROR_NOT_SUPPORTED};
    return Answer(call);
}

CResult<CDbusObjects> CRecordedBus::ManagedObjects(const QString&, const QString&,
                                                   const QStringList&)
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
    SProgramRun run;
    run.Started = true;
    run.ExitCode = 0;
    return run;
}

std::optional<std::string> CRecordedPrograms::Find(std::span<const std::string_view> paths)
{
    for (const std::string_view path : paths)
        if (Installed.count(std::string(path)))
            return std::string(path);
    return std::nullopt;
}

DWORD CRecordedPrograms::Signal(int pid, int signal)
{
    Signals.emplace_back(pid, signal);
    if (!Alive.count(pid))
        return ERROR_NOT_FOUND;
    if (OnSignal)
        OnSignal(pid, signal);
    return NO_ERROR;
}

CRecordedSystem::CRecordedSystem(std::string root)
    : Access(CSystemFiles(std::move(root)), Bus, Programs, Helper, Kernel)
{
}

uid_t CRecordedKernel::EffectiveUid()
{
    return Uid ? *Uid : LiveKernelAccess()->EffectiveUid();
}

CResult<CUniqueFd> CRecordedKernel::OpenRouteSocket()
{
    if (RouteSocketError != NO_ERROR)
        return SFailure{RouteSocketError};
    return LiveKernelAccess()->OpenRouteSocket();
}
