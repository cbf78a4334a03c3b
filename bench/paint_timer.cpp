// Times programs from exec to the end of their first paint, as the first-paint probe of the
// window layer reports it through AFX_FIRST_PAINT_FD, and reads each one's peak resident
// memory once it has settled. Programs run in turns so that drifts of the machine fall on
// all of them alike.
//
// Usage: paint-timer [--runs N] [--settle MS] LABEL=PROGRAM...
// Each program first runs once unreported, so that the first timed run finds its files in the
// page cache and the X server and window manager past their first window.
// Prints one line per run: LABEL MILLISECONDS PEAK_RSS_KB WIDTHxHEIGHT CPU_MILLISECONDS, the
// last being the processor time all the program's threads had used by its first paint: on a
// busy machine it shows the program's own cost apart from its waits for a processor.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{

constexpr int PROBE_FD = 3;
constexpr int PAINT_TIMEOUT_MS = 20000;

struct SProgram
{
    std::string Label;
    std::string Path;
};

struct SRun
{
    double Milliseconds = 0;
    long PeakKb = 0;
    int Width = 0, Height = 0;
    double CpuMilliseconds = 0;
};

long long MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

long PeakKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// The processor time of every thread of the process so far; the first field of each
// schedstat is nanoseconds on a processor.
double CpuMilliseconds(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(tasks.c_str()), ::closedir);
    double total = 0;
    while (dir)
    {
        const dirent* entry = ::readdir(dir.get());
        if (!entry)
            break;
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
        unsigned long long ns = 0;
        if (stat >> ns)
            total += static_cast<double>(ns) / 1e6;
    }
    return total;
}

// Ends the child started here and collects it.
void Stop(pid_t pid)
{
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i)
    {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

std::optional<std::string> ReadLine(int fd)
{
    std::string text;
    const long long deadline = MonotonicNs() + PAINT_TIMEOUT_MS * 1000000LL;
    for (;;)
    {
        const long long left = (deadline - MonotonicNs()) / 1000000;
        if (left <= 0)
            return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        char chunk[128];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0)
            return text.empty() ? std::nullopt : std::optional<std::string>(text);
        text.append(chunk, static_cast<std::size_t>(n));
        if (text.find('\n') != std::string::npos)
            return text;
    }
}

std::optional<SRun> RunOnce(const SProgram& program, int settleMs)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], PROBE_FD);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<std::string> env{"AFX_FIRST_PAINT_FD=" + std::to_string(PROBE_FD)};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "AFX_FIRST_PAINT_FD=", 19) != 0)
            env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = program.Path;
    char* argv[] = {path.data(), nullptr};

    pid_t pid = 0;
    const long long start = MonotonicNs();
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0)
    {
        ::close(fds[0]);
        std::fprintf(stderr, "paint-timer: cannot start %s: %s\n", path.c_str(),
                     std::strerror(spawned));
        return std::nullopt;
    }
    const std::optional<std::string> line = ReadLine(fds[0]);
    ::close(fds[0]);
    SRun run;
    long long painted = 0;
    const bool ok =
        line && std::sscanf(line->c_str(), "%lld %d %d", &painted, &run.Width, &run.Height) == 3;
    if (ok)
    {
        run.CpuMilliseconds = CpuMilliseconds(pid);
        run.Milliseconds = static_cast<double>(painted - start) / 1e6;
        std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
        run.PeakKb = PeakKb(pid);
    }
    Stop(pid);
    if (!ok)
    {
        std::fprintf(stderr, "paint-timer: %s reported no first paint\n", path.c_str());
        return std::nullopt;
    }
    return run;
}

int Usage()
{
    std::fprintf(stderr, "usage: paint-timer [--runs N] [--settle MS] LABEL=PROGRAM...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    long runs = 15, settleMs = 300;
    std::vector<SProgram> programs;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if ((argument == "--runs" || argument == "--settle") && i + 1 < argc)
            (argument == "--runs" ? runs : settleMs) = std::strtol(argv[++i], nullptr, 10);
        else if (const auto eq = argument.find('='); eq != std::string::npos && eq > 0)
            programs.push_back({argument.substr(0, eq), argument.substr(eq + 1)});
        else
            return Usage();
    }
    if (programs.empty() || runs < 1 || settleMs < 0)
        return Usage();

    for (const SProgram& program : programs)
        if (!RunOnce(program, 0))
            return 1;
    for (long r = 0; r < runs; ++r)
        for (std::size_t k = 0; k < programs.size(); ++k)
        {
            // Every other round the other order, so that no program always goes first.
            const SProgram& program = programs[r % 2 ? programs.size() - 1 - k : k];
            const std::optional<SRun> run = RunOnce(program, static_cast<int>(settleMs));
            if (!run)
                return 1;
            std::printf("%s %.3f %ld %dx%d %.3f\n", program.Label.c_str(), run->Milliseconds,
                        run->PeakKb, run->Width, run->Height, run->CpuMilliseconds);
            std::fflush(stdout);
            // Lets the X server and the window manager finish with the last window.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
    return 0;
}
