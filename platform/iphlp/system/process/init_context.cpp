#include "system/process/init_context.h"
#include "system/systemd_runs.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

namespace
{

// The cgroup v2 hierarchy's mount point, when it is mounted from its root.
std::string CgroupMount()
{
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mounts, line))
    {
        // ID PARENT MAJOR:MINOR ROOT MOUNT_POINT OPTIONS [OPTIONAL...] - TYPE SOURCE ...
        std::istringstream fields(line);
        std::string id, parent, device, root, point, word;
        fields >> id >> parent >> device >> root >> point;
        while (fields >> word && word != "-")
        {
        }
        if (fields >> word && word == "cgroup2" && root == "/")
            return point;
    }
    return {};
}

// PID 1's cgroup in the v2 hierarchy ("0::PATH"), relative to our cgroup namespace.
std::string InitCgroup()
{
    std::ifstream groups("/proc/1/cgroup");
    std::string line;
    while (std::getline(groups, line))
        if (line.starts_with("0::/"))
            return line.substr(3);
    return {};
}

// The kernel's I/O priority interface (ioprio_get(2)), written here: the uapi header of some
// kernel releases defines an inline function with a parameter named "class", which a C++
// compiler refuses.
constexpr long IO_WHO_PROCESS = 1;
constexpr int IO_CLASS_SHIFT = 13;
constexpr int IO_CLASS_NONE = 0;
constexpr int IO_CLASS_BEST_EFFORT = 2;

constexpr int IoPriority(int ioClass, int level)
{
    return ioClass << IO_CLASS_SHIFT | level;
}

constexpr long IoClass(long priority)
{
    return priority >> IO_CLASS_SHIFT;
}

// What a process gets from the kernel when nothing chose otherwise: used where PID 1's own
// value cannot be read, since keeping the caller's is what this class exists to avoid.
constexpr int DEFAULT_POLICY = SCHED_OTHER;
constexpr int DEFAULT_IO_PRIORITY = IoPriority(IO_CLASS_BEST_EFFORT, 4); // nice 0's level
constexpr unsigned long DEFAULT_TIMER_SLACK_NS = 50000;

void SayDefault(const char* what)
{
    ::syslog(LOG_DAEMON | LOG_WARNING, "PID 1's %s cannot be read: the kernel's default is used",
             what);
}

// 0 cannot be set: PR_SET_TIMERSLACK takes it for "the inherited value", the caller's.
unsigned long InitTimerSlack()
{
    std::ifstream file("/proc/1/timerslack_ns");
    unsigned long slack = 0;
    if (file >> slack && slack > 0)
        return slack;
    SayDefault("timer slack");
    return DEFAULT_TIMER_SLACK_NS;
}

} // namespace

CSystemContext CSystemContext::OfInit()
{
    CSystemContext context;
    for (int resource = 0; resource < RLIM_NLIMITS; ++resource)
    {
        rlimit value{};
        if (::prlimit(1, static_cast<__rlimit_resource>(resource), nullptr, &value) == 0)
            context.m_limits[context.m_limitCount++] = {resource, value};
    }
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        CPU_SET(cpu, &context.m_cpus);
    // Without SCHED_RESET_ON_FORK: that is PID 1's wish for its own children, not a policy.
    const int policy = ::sched_getscheduler(1);
    if (policy >= 0 && ::sched_getparam(1, &context.m_priority) == 0)
        context.m_policy = policy & ~SCHED_RESET_ON_FORK;
    else
    {
        context.m_policy = DEFAULT_POLICY;
        context.m_priority = {};
        SayDefault("scheduling policy");
    }
    // A process that never set one reads as class "none", which follows its nice value; it
    // is set back as such (a level with it is refused).
    const long io = ::syscall(SYS_ioprio_get, IO_WHO_PROCESS, 1);
    if (io < 0)
        SayDefault("I/O priority");
    context.m_ioPriority = io < 0                         ? DEFAULT_IO_PRIORITY
                           : IoClass(io) == IO_CLASS_NONE ? 0
                                                          : static_cast<int>(io);
    context.m_timerSlack = InitTimerSlack();
    // Under systemd the daemons are its services' and start in cgroups of their own; what the
    // layer runs itself ends at once, and PID 1's cgroup is systemd's alone. A path with
    // "..", or none, joins nothing: PID 1 outside our cgroup namespace.
    const bool systemd = ::access(std::string(SYSTEMD_RUNTIME_UNITS).c_str(), F_OK) == 0;
    const std::string mount = systemd ? std::string() : CgroupMount();
    const std::string group = systemd ? std::string() : InitCgroup();
    if (!mount.empty() && !group.empty() && group.find("/..") == std::string::npos)
        context.m_cgroupProcs = CUniqueFd(
            ::open((mount + group + "/cgroup.procs").c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
    return context;
}

void CSystemContext::Apply() const noexcept
{
    // The cgroup first: its CPU set then bounds the affinity below. "0" moves the writer.
    // Refused where the hierarchy is read-only or not ours to write: the child stays where
    // it is.
    if (m_cgroupProcs.Valid())
        (void)!::write(m_cgroupProcs.Get(), "0", 1);
    ::setsid();
    // SCHED_IDLE and SCHED_BATCH outlive a nice value set back, and a user may choose either.
    ::sched_setscheduler(0, m_policy, &m_priority);
    ::setpriority(PRIO_PROCESS, 0, 0);
    ::syscall(SYS_ioprio_set, IO_WHO_PROCESS, 0, m_ioPriority);
    ::prctl(PR_SET_TIMERSLACK, m_timerSlack, 0, 0, 0);
    if (const int fd = ::open("/proc/self/oom_score_adj", O_WRONLY | O_CLOEXEC); fd >= 0)
    {
        (void)!::write(fd, "0", 1);
        ::close(fd);
    }
    ::sched_setaffinity(0, sizeof m_cpus, &m_cpus);
    for (std::size_t i = 0; i < m_limitCount; ++i)
    {
        const auto resource = static_cast<__rlimit_resource>(m_limits[i].Resource);
        if (::setrlimit(resource, &m_limits[i].Value) == 0)
            continue;
        // Raising a hard limit takes CAP_SYS_RESOURCE, which root lacks in some containers:
        // PID 1's soft limit then, as far as the caller's hard limit goes.
        rlimit value{};
        if (::getrlimit(resource, &value) == 0)
        {
            value.rlim_cur = std::min(m_limits[i].Value.rlim_cur, value.rlim_max);
            ::setrlimit(resource, &value);
        }
    }
}
