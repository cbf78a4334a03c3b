// Everything the layer does to the system beyond reading files, in one object the back end
// is built with: the files below their root, the system bus, the programs it starts and the
// processes it signals, the privileged helper, what it asks the kernel directly (who it
// runs as, its rtnetlink sockets) and the time of day it writes down. The program gets the
// live system; a test gets files of a fixture tree with recorded bus answers and command
// lines, so nothing decides from a path whether the real daemons are there.
#pragma once

#include <wintypes.h>
#include "system/process/child_process.h"
#include "system/bus/dbus_call.h"
#include "system/process/process_handle.h"
#include "system/result.h"
#include "system/files/system_files.h"
#include "system/unique_fd.h"
#include "system/wall_clock.h"

#include <sys/types.h>

#include <memory>
#include <span>
#include <string_view>

class CProgramRunner
{
public:
    virtual ~CProgramRunner() = default;
    // arguments[0] is the absolute path of the program.
    virtual SProgramRun Run(const std::vector<std::string>& arguments, Milliseconds limit) = 0;
    // The first of the paths that is an executable file.
    virtual std::optional<std::string> Find(std::span<const std::string_view> paths) = 0;
    // The process that has the pid now, held; nullopt when there is none. Whoever holds it
    // checks afterwards that it is the process meant, and that it is still alive then: only
    // a live process keeps its pid, so what was checked was the held process.
    virtual std::optional<CProcessHandle> Open(int pid) = 0;
    // NO_ERROR once the signal is sent to the held process; a process that has ended gets
    // nothing, and neither does any other that took its pid since.
    virtual DWORD Signal(const CProcessHandle& process, int signal) = 0;
    // Whether a process with the pid exists, also one we may not signal.
    virtual bool Exists(int pid) = 0;
    // Whether the held process has not ended (a zombie has).
    virtual bool IsAlive(const CProcessHandle& process) = 0;
};

class CHelperRunner
{
public:
    virtual ~CHelperRunner() = default;
    // Runs the privileged helper with these arguments (its protocol:
    // clients/lease_action.h): NO_ERROR or a system error number.
    virtual DWORD Run(const std::vector<std::string>& arguments) = 0;
};

class CKernelAccess
{
public:
    virtual ~CKernelAccess() = default;
    // Who the process acts as: root changes leases itself, anyone else through the helper.
    virtual uid_t EffectiveUid() = 0;
    // A rtnetlink (NETLINK_ROUTE) socket, not yet bound; the system error number when none
    // can be opened.
    virtual CResult<CUniqueFd> OpenRouteSocket() = 0;
};

class CSystemAccess
{
public:
    CSystemAccess(CSystemFiles files, std::shared_ptr<CSystemBus> bus,
                  std::shared_ptr<CProgramRunner> programs, std::shared_ptr<CHelperRunner> helper,
                  std::shared_ptr<CKernelAccess> kernel, std::shared_ptr<CWallClock> clock);

    const CSystemFiles& Files() const { return m_files; }
    CSystemBus& Bus() const { return *m_bus; }
    CProgramRunner& Programs() const { return *m_programs; }
    CHelperRunner& Helper() const { return *m_helper; }
    CKernelAccess& Kernel() const { return *m_kernel; }
    CWallClock& Clock() const { return *m_clock; }

private:
    CSystemFiles m_files;
    std::shared_ptr<CSystemBus> m_bus;
    std::shared_ptr<CProgramRunner> m_programs;
    std::shared_ptr<CHelperRunner> m_helper;
    std::shared_ptr<CKernelAccess> m_kernel;
    std::shared_ptr<CWallClock> m_clock;
};

// Programs started for real, processes as the kernel has them.
std::shared_ptr<CProgramRunner> LiveProgramRunner();

// This process's own uid and rtnetlink sockets.
std::shared_ptr<CKernelAccess> LiveKernelAccess();

// Another machine's files alone: no bus (every call ERROR_NOT_SUPPORTED), no programs (none
// found, none started, no process exists) and no helper (ERROR_ACCESS_DENIED). The links are
// still this machine's kernel's, as this process sees them, and the time its clock's.
CSystemAccess FilesOnlyAccess(CSystemFiles files);
