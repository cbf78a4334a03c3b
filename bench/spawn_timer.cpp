// Times a sequence of commands run one after the other, their output thrown away: the
// cost of asking the system's tools for what the layer reads.
//
// Usage: spawn-timer [--repeat N] LABEL COMMAND ARGS... [+ COMMAND ARGS...]...
// Prints "LABEL MILLISECONDS" per run of the whole sequence.
#include "bench/timing.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace
{

bool Run(const std::vector<char*>& argv)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return false;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    const long repeat = bench::RepeatCount(argc, argv, 20);
    if (repeat == 0 || argc < 3)
    {
        std::fprintf(stderr, "usage: spawn-timer [--repeat N] LABEL COMMAND ARGS... "
                             "[+ COMMAND ARGS...]...\n");
        return 2;
    }
    const char* label = argv[1];
    std::vector<std::vector<char*>> commands(1);
    for (int i = 2; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "+") == 0)
            commands.emplace_back();
        else
            commands.back().push_back(argv[i]);
    }
    for (auto& command : commands)
    {
        if (command.empty())
        {
            std::fprintf(stderr, "spawn-timer: empty command\n");
            return 2;
        }
        command.push_back(nullptr);
    }
    for (long i = 0; i < repeat; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        for (const auto& command : commands)
            if (!Run(command))
            {
                std::fprintf(stderr, "spawn-timer: %s failed\n", command[0]);
                return 1;
            }
        bench::PrintSample(label, bench::MillisecondsSince(start));
    }
    return 0;
}
