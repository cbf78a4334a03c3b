#include "system/system_context.h"

#include <fcntl.h>
#include <sys/resource.h>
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
    // A path with "..", or none, joins nothing: PID 1 outside our cgroup namespace.
    const std::string mount = CgroupMount();
    const std::string group = InitCgroup();
    if (!mount.empty() && !group.empty() && group.find("/..") == std::string::npos)
        context.m_cgroupProcs = CUniqueFd(
            ::open((mount + group + "/cgroup.procs").c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
    return context;
}

void CSystemContext::ApplyInChild() const noexcept
{
    // The cgroup first: its CPU set then bounds the affinity below. "0" moves the writer.
    // Refused where the hierarchy is read-only or not ours to write: the child stays where
    // it is.
    if (m_cgroupProcs.Valid())
        (void)!::write(m_cgroupProcs.Get(), "0", 1);
    ::setsid();
    ::setpriority(PRIO_PROCESS, 0, 0);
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
