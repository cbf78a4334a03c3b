#include "terminal_agent.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

constexpr const char* PKTTYAGENT = "/usr/bin/pkttyagent";

// "PID,START_TIME": polkit names a process by both, so the agent can never be taken for
// another process given our pid later.
std::string ThisProcess()
{
    std::ifstream stat("/proc/self/stat");
    std::string line;
    std::getline(stat, line);
    const std::string pid = std::to_string(::getpid());
    // The start time is the 20th field after the command's closing parenthesis.
    std::size_t at = line.rfind(')');
    for (int field = 0; at != std::string::npos && field < 20; ++field)
        at = line.find(' ', at + 1);
    if (at == std::string::npos)
        return pid;
    const std::size_t end = line.find(' ', at + 1);
    return pid + "," + line.substr(at + 1, end - at - 1);
}

} // namespace

void CTerminalAgent::Start()
{
    if (m_pid > 0 || ::access(PKTTYAGENT, X_OK) != 0)
        return;
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return;
    const std::string notifyFd = std::to_string(ready[1]);
    const std::string process = ThisProcess();
    // Its prompts go to the terminal itself; what it would say on failing to register
    // (no polkitd) is of no use to the user, whose action then says why it failed.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ready[1], ready[1]); // clears its O_CLOEXEC
    // Not --fallback: polkitd passes over a fallback agent for a process outside any login
    // session (a container's shell, runuser), and at a terminal the terminal is where the
    // user looks, even on a desktop whose own agent would otherwise answer.
    const char* argv[] = {PKTTYAGENT,  "--notify-fd",   notifyFd.c_str(),
                          "--process", process.c_str(), nullptr};
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, PKTTYAGENT, &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    if (spawned == 0)
    {
        m_pid = pid;
        // Registered, or gone: either closes its end.
        pollfd watch{ready[0], POLLIN, 0};
        while (::poll(&watch, 1, static_cast<int>(TERMINAL_AGENT_READY_LIMIT.count())) < 0 &&
               errno == EINTR)
        {
        }
    }
    ::close(ready[0]);
}

CTerminalAgent::~CTerminalAgent()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR)
    {
    }
}
