// The process context the system gives its daemons, for a client daemon started as root. A
// child inherits its parent's resource limits, nice value, CPU affinity, oom_score_adj,
// session, cgroup, scheduling policy, I/O priority and timer slack, and the root helper's
// parent context is the desktop user's (pkexec resets none of them, and each crosses its
// set-uid exec): a daemon started with it could be starved, killed first, frozen or killed
// through the user's own cgroup, die with the user's session, or fire its renewal timers up
// to its caller's slack late. It gets PID 1's instead, as one its service manager starts
// would.
#pragma once

#include "system/unique_fd.h"

#include <sched.h>
#include <sys/resource.h>

#include <array>
#include <cstddef>

class CSystemContext
{
public:
    // Read in the parent, before it forks: PID 1's limits, scheduling, I/O priority and
    // timer slack, every CPU, and a descriptor of PID 1's cgroup (v2) to join when the kernel
    // lets us and systemd does not run the system (its daemons are its services', in cgroups
    // of their own, and what the layer runs itself under it ends at once). What cannot be read of
    // PID 1 is the kernel's default for a fresh process, never the caller's, and is said in the
    // system log.
    static CSystemContext OfInit();

    // System calls alone (no allocation, no lock), so that it serves in a child between
    // fork and exec as well as in the helper itself at its start; each one best effort. A
    // session of its own, nice 0, oom_score_adj 0, every CPU, PID 1's limits, cgroup,
    // scheduling, I/O priority and timer slack.
    void Apply() const noexcept;

private:
    struct SLimit
    {
        int Resource = 0;
        rlimit Value{};
    };
    std::array<SLimit, RLIM_NLIMITS> m_limits{};
    std::size_t m_limitCount = 0;
    cpu_set_t m_cpus{};
    int m_policy = SCHED_OTHER;
    sched_param m_priority{};
    int m_ioPriority = 0;
    unsigned long m_timerSlack = 0;
    CUniqueFd m_cgroupProcs; // PID 1's cgroup.procs, open for writing
};
