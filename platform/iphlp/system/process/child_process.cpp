#include "system/process/child_process.h"
#include "system/process/init_context.h"
#include "system/unique_fd.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

const char* const CLEAN_ENVIRONMENT[] = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "LANG=C", nullptr};

extern char** environ;

namespace
{

// The output goes to a nameless file, not a pipe: a daemon the program forks keeps it
// open, and would die of a broken pipe writing to it after we stopped reading.
int OutputFile()
{
    const int fd = ::open("/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    return fd >= 0 ? fd : ::open("/dev/null", O_WRONLY | O_CLOEXEC);
}

std::string ReadOutput(int fd)
{
    std::string output;
    char chunk[4096];
    ssize_t n;
    off_t offset = 0;
    while (output.size() < PROGRAM_OUTPUT_LIMIT &&
           (n = ::pread(fd, chunk, sizeof chunk, offset)) > 0)
    {
        output.append(chunk, static_cast<std::size_t>(n));
        offset += n;
    }
    return output;
}

bool Reaped(pid_t pid, int& status)
{
    return ::waitpid(pid, &status, WNOHANG) == pid;
}

// A child we may not kill (pkexec runs setuid root) is reaped whenever it ends, by a thread
// of its own, rather than by a wait without bound here.
void ReapLater(pid_t pid)
{
    std::thread(
        [pid]
        {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
            {
            }
        })
        .detach();
}

} // namespace

std::optional<std::string> FindProgram(std::span<const std::string_view> paths)
{
    for (const std::string_view view : paths)
        if (const std::string path(view);
            !path.empty() && path.front() == '/' && ::access(path.c_str(), X_OK) == 0)
            return path;
    return std::nullopt;
}

namespace
{

// fork and exec rather than posix_spawn, which cannot set what a daemon started as root is
// given instead of our context. Between the two, system calls alone: other threads may hold
// locks the child would never see released.
pid_t Spawn(char* const* argv, char* const* variables, int output, const CSystemContext* context)
{
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (input < 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid != 0)
    {
        ::close(input);
        return pid;
    }
    // A program that forks a daemon must not hand it our signal settings.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction standard{};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &standard, nullptr);
    if (context)
        context->Apply();
    if (::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 || ::dup2(output, 2) < 0)
        ::_exit(127);
    ::execve(argv[0], argv, variables);
    ::_exit(127);
}

} // namespace

SProgramRun RunProgram(const std::vector<std::string>& arguments, Milliseconds limit,
                       EEnvironment environment)
{
    SProgramRun run;
    if (arguments.empty() || arguments.front().empty() || arguments.front().front() != '/')
        return run;
    // Not found: as posix_spawn said, rather than a child that ends with 127.
    if (::access(arguments.front().c_str(), X_OK) != 0)
        return run;
    const CUniqueFd output(OutputFile());
    if (output.Get() < 0)
        return run;

    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const bool client = environment == EEnvironment::Clean;
    char* const* const variables = client ? const_cast<char* const*>(CLEAN_ENVIRONMENT) : environ;
    // A client program run as root is the system's: it gets the system's context. pkexec
    // (ours) keeps our session, which its authentication agent needs.
    std::optional<CSystemContext> context;
    if (client && ::geteuid() == 0)
        context = CSystemContext::OfInit();
    const pid_t pid = Spawn(argv.data(), variables, output.Get(), context ? &*context : nullptr);
    if (pid < 0)
        return run;
    run.Started = true;

    int status = 0;
    const bool exited = WaitUntil([&] { return Reaped(pid, status); }, limit);
    if (!exited)
    {
        run.TimedOut = true;
        ::kill(pid, SIGTERM);
        if (!WaitUntil([&] { return Reaped(pid, status); }, STOP_GRACE))
        {
            ::kill(pid, SIGKILL);
            if (!WaitUntil([&] { return Reaped(pid, status); }, STOP_GRACE))
                ReapLater(pid);
        }
        run.Output = ReadOutput(output.Get());
        return run;
    }
    run.Output = ReadOutput(output.Get());
    if (WIFEXITED(status))
        run.ExitCode = WEXITSTATUS(status);
    return run;
}

DWORD ErrorOfRun(const SProgramRun& run)
{
    if (!run.Started)
        return ERROR_NOT_SUPPORTED;
    if (run.TimedOut)
        return ERROR_TIMEOUT;
    if (run.ExitCode == 0)
        return NO_ERROR;
    // Both clients say so in these words (LANG=C) when they are not run as root.
    for (const char* refusal : {"Permission denied", "not permitted"})
        if (run.Output.find(refusal) != std::string::npos)
            return ERROR_ACCESS_DENIED;
    return ERROR_GEN_FAILURE;
}
