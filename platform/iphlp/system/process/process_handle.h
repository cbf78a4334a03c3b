// A process held by a descriptor from the moment it was found to be the one meant (a pidfd
// on the live system). A pid alone names whichever process has it now: once a daemon ends,
// the kernel gives its pid to the next process started, which may be any user's. What goes
// through a handle reaches the held process or nothing, and the descriptor turns readable
// when that process ends, so a wait can sleep in poll(2) on it.
#pragma once

#include "system/unique_fd.h"

#include <utility>

class CProcessHandle
{
public:
    CProcessHandle(int pid, CUniqueFd descriptor) : m_pid(pid), m_descriptor(std::move(descriptor))
    {
    }

    // The pid the process had when it was held: it says which process is meant in a
    // comparison or a message, never where to send anything.
    int Pid() const { return m_pid; }
    // Readable once the process has ended.
    int Descriptor() const { return m_descriptor.Get(); }

private:
    int m_pid;
    CUniqueFd m_descriptor;
};
