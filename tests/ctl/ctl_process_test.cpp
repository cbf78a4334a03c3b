// What only the built program shows: a reader that went away, a closed standard output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace
{

struct SProcessRun
{
    int Status = -1; // the exit status, or -signal
    std::string Err;
};

// Runs quorvelctl with its standard output `out` (-1: closed), its standard error a pipe
// whose text is returned (-1: closed) and its standard input `in` (-1: closed).
SProcessRun RunProgram(const std::vector<std::string>& arguments, int out, int errOpen = 1,
                       int in = 0)
{
    int err[2];
    EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out >= 0)
        posix_spawn_file_actions_adddup2(&actions, out, 1);
    else
        posix_spawn_file_actions_addclose(&actions, 1);
    if (errOpen >= 0)
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    else
        posix_spawn_file_actions_addclose(&actions, 2);
    if (in >= 0)
        posix_spawn_file_actions_adddup2(&actions, in, 0);
    else
        posix_spawn_file_actions_addclose(&actions, 0);
    std::vector<char*> argv{const_cast<char*>(QUORVELCTL)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    EXPECT_EQ(::posix_spawn(&pid, QUORVELCTL, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(err[1]);
    SProcessRun run;
    char chunk[512];
    for (ssize_t n; (n = ::read(err[0], chunk, sizeof chunk)) > 0;)
        run.Err.append(chunk, static_cast<std::size_t>(n));
    ::close(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return run;
}

// As ip and nmcli: a reader that went away (quorvelctl | head -c1) or a closed standard
// output is status 1 without a word; a device that is full is said.
TEST(CtlProcess, AReaderThatWentAwayIsAQuietFailureNotADeath)
{
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    ::close(pipe[0]);
    for (const char* argument : {"--help", "--version"})
    {
        const SProcessRun run = RunProgram({argument}, pipe[1]);
        EXPECT_EQ(run.Status, 1) << argument;
        EXPECT_EQ(run.Err, "");
    }
    ::close(pipe[1]);

    SProcessRun run = RunProgram({"--version"}, -1);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "");

    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    run = RunProgram({"--help"}, full);
    ::close(full);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "quorvelctl: cannot write the output: No space left on device\n");
}

// A standard descriptor closed at the start is not handed to the next file or socket the
// program opens (its output would go there); a closed standard output stays a quiet status 1.
TEST(CtlProcess, ClosedStandardDescriptorsAreNeverReused)
{
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(null, 0);
    const struct
    {
        const char* Closed;
        const char* Argument;
        int Out, Err, In;
        int Status;
    } cases[] = {
        {"1", "--version", -1, 1, null, 1},    {"1", "show", -1, 1, null, 1},
        {"1 2", "--version", -1, -1, null, 1}, {"1 2", "show", -1, -1, null, 1},
        {"0", "--version", pipe[1], 1, -1, 0}, {"0 2", "--version", pipe[1], -1, -1, 0},
    };
    for (const auto& c : cases)
    {
        const SProcessRun run = RunProgram({c.Argument}, c.Out, c.Err, c.In);
        EXPECT_EQ(run.Status, c.Status) << c.Argument << " with " << c.Closed << " closed";
        EXPECT_EQ(run.Err, "") << c.Argument << " with " << c.Closed << " closed";
    }
    ::close(pipe[1]);
    std::string out;
    char chunk[512];
    for (ssize_t n; (n = ::read(pipe[0], chunk, sizeof chunk)) > 0;)
        out.append(chunk, static_cast<std::size_t>(n));
    ::close(pipe[0]);
    ::close(null);
    EXPECT_EQ(out.rfind("quorvelctl ", 0), 0u) << out;
}

TEST(CtlProcess, UsageErrorsSayTheirStatusWithoutOutput)
{
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const SProcessRun run = RunProgram({"release", "-x"}, null);
    ::close(null);
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Err, "quorvelctl: invalid option -- 'x' (a link whose name begins with '-' "
                       "follows '--')\nTry 'quorvelctl --help'.\n");
}

} // namespace
