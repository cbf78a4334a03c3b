// polkit's text agent for this process, so that a user at a terminal is asked there for the
// password polkit wants: by pkexec (the helper), NetworkManager and networkd alike.
#pragma once

#include <chrono>
#include <sys/types.h>

// pkttyagent says it is registered within milliseconds; one that says nothing (no polkitd,
// a silent bus) must not hold up an action that would then be refused anyway.
inline constexpr std::chrono::milliseconds TERMINAL_AGENT_READY_LIMIT{3000};

class CTerminalAgent
{
public:
    CTerminalAgent() = default;
    ~CTerminalAgent();
    CTerminalAgent(const CTerminalAgent&) = delete;
    CTerminalAgent& operator=(const CTerminalAgent&) = delete;

    // Starts the agent once, for this process; returns when it is registered or could not
    // be. Without it pkexec tries its own, which polkit before 124 never lets succeed (its
    // answer comes back under the wrong user: "No session for cookie").
    void Start();

private:
    pid_t m_pid = -1;
};
