// The process context the system gives its daemons, for a client daemon started as root. A
// child inherits its parent's resource limits, nice value, CPU affinity, oom_score_adj,
// session and cgroup, and the root helper's parent context is the desktop user's (pkexec
// resets none of them): a daemon started with it could be starved, killed first, frozen or
// killed through the user's own cgroup, or die with the user's session. It gets PID 1's
// instead, as one its service manager starts would.
#pragma once

#include "system/unique_fd.h"

#include <sched.h>
#include <sys/resource.h>

#include <array>
#include <cstddef>

class CSystemContext
{
public:
    // Read in the parent, before it forks: PID 1's limits, every CPU, and a descriptor of
    // PID 1's cgroup (v2) to join when the kernel lets us.
    static CSystemContext OfInit();

    // In the child, between fork and exec: system calls alone (no allocation, no lock), each
    // one best effort. A session of its own, nice 0, oom_score_adj 0, every CPU, PID 1's
    // limits and cgroup.
    void ApplyInChild() const noexcept;

private:
    struct SLimit
    {
        int Resource = 0;
        rlimit Value{};
    };
    std::array<SLimit, RLIM_NLIMITS> m_limits{};
    std::size_t m_limitCount = 0;
    cpu_set_t m_cpus{};
    CUniqueFd m_cgroupProcs; // PID 1's cgroup.procs, open for writing
};
