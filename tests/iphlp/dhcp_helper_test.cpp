// The privileged helper takes only "release IFINDEX [IFNAME]" or "renew IFINDEX [IFNAME]"
// and refuses everything else before it looks at anything; the built binary is run as pkexec
// would run it.
#include "clients/lease_action.h"
#include "helper/helper_log.h"
#include "system/helper_runner.h"
#include "readable_copy.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <pwd.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

extern char** environ;

namespace
{

using Args = std::vector<std::string_view>;

// Every malformed argument list; each is refused by the parser and by the binary.
const Args MALFORMED[] = {
    {},
    {"release"},
    {"renew"},
    {"1"},
    {""},
    {"", ""},
    {"release", ""},
    {"release", "1", ""},
    {"release", "1", "a/b"},
    {"release", "1", "x y"},
    {"release", "1", "vc0:1"},
    {"release", "1", ".."},
    {"release", "1", "0123456789abcdef"}, // one byte past the kernel's names
    {"release", "1", "vc0", "vc0"},
    {"--", "release", "1"},
    {"release", "--", "1"},
    {"Release", "1"},
    {"RENEW", "1"},
    {"releas", "1"},
    {"renew-all", "1"},
    {"flush", "1"},
    {"release", "lo"},
    {"release", "eth0"},
    {"release", "-1"},
    {"release", "+1"},
    {"release", "0"},
    {"release", "01"},
    {"release", " 1"},
    {"release", "1 "},
    {"release", "1\n"},
    {"release", "0x1"},
    {"release", "1e3"},
    {"release", "1.0"},
    {"release", "2147483648"},           // INT_MAX + 1
    {"release", "4294967297"},           // wraps to 1 in 32 bits
    {"release", "18446744073709551617"}, // wraps to 1 in 64 bits
    {"release", "99999999999999999999999999"},
    {"release 1"},
};

TEST(DhcpHelperArguments, MalformedListsAreRefused)
{
    for (const Args& args : MALFORMED)
    {
        std::string shown;
        for (std::string_view a : args)
            (shown += '[') += std::string(a) + "] ";
        EXPECT_FALSE(ParseHelperArguments(args)) << shown;
    }
}

TEST(DhcpHelperArguments, ExactlyOneVerbAnIndexAndMaybeItsName)
{
    const struct
    {
        Args Arguments;
        ELeaseAction Action;
        ULONG Index;
        std::string Name;
    } cases[] = {
        {{"release", "1"}, ELeaseAction::Release, 1, ""},
        {{"renew", "7"}, ELeaseAction::Renew, 7, ""},
        {{"renew", "2147483647"}, ELeaseAction::Renew, INT_MAX, ""},
        {{"release", "3", "vc0"}, ELeaseAction::Release, 3, "vc0"},
        {{"renew", "3", "-r"}, ELeaseAction::Renew, 3, "-r"},
        {{"renew", "3", "0123456789abcde"}, ELeaseAction::Renew, 3, "0123456789abcde"},
    };
    for (const auto& c : cases)
    {
        const auto request = ParseHelperArguments(c.Arguments);
        ASSERT_TRUE(request) << c.Arguments[0] << " " << c.Arguments[1];
        EXPECT_EQ(request->Action, c.Action);
        EXPECT_EQ(request->Index, c.Index);
        EXPECT_EQ(request->Name, c.Name);
    }
}

// What the caller writes is what the helper reads, and pkexec is given the helper first.
TEST(DhcpHelperArguments, TheCallersCommandLineIsTheRequest)
{
    const SHelperRequest requests[] = {
        {ELeaseAction::Release, 1, "vc0"},
        {ELeaseAction::Renew, 7, "eth1"},
        {ELeaseAction::Renew, INT_MAX, "0123456789abcde"},
        {ELeaseAction::Release, 3, "-r"},
    };
    for (const SHelperRequest& sent : requests)
    {
        const std::vector<std::string> words = HelperArguments(sent.Action, sent.Index, sent.Name);
        const auto received = ParseHelperArguments({words.begin(), words.end()});
        ASSERT_TRUE(received) << sent.Name;
        EXPECT_EQ(received->Action, sent.Action) << sent.Name;
        EXPECT_EQ(received->Index, sent.Index) << sent.Name;
        EXPECT_EQ(received->Name, sent.Name);
        const std::vector<std::string> command = PkexecHelperCommand(words);
        ASSERT_EQ(command.size(), words.size() + 2);
        EXPECT_EQ(command[0], "/usr/bin/pkexec");
        EXPECT_EQ(command[1], DhcpHelperPath());
        EXPECT_TRUE(std::equal(words.begin(), words.end(), command.begin() + 2)) << sent.Name;
    }
}

// pkexec's own refusals mean the user may not; every error of the helper comes back as it was.
TEST(DhcpHelperLog, OneLineWithTheCallerAndNothingTheCallerCanForge)
{
    // PKEXEC_UID and a link's name reach the root log: neither may add a line or pass for
    // another user.
    const struct
    {
        SHelperRequest Request;
        std::string_view Name;
        const char* Uid;
        DWORD Result;
        const char* Line;
    } cases[] = {
        {{ELeaseAction::Release, 7},
         "vc0",
         "1000",
         NO_ERROR,
         "release link vc0 index 7 uid 1000 result ok"},
        {{ELeaseAction::Renew, 3},
         "eth1",
         "0",
         ERROR_TIMEOUT,
         "renew link eth1 index 3 uid 0 result error 1460"},
        {{ELeaseAction::Renew, 9},
         {},
         "1000",
         ERROR_NOT_FOUND,
         "renew link ? index 9 uid 1000 result error 1168"},
        {{ELeaseAction::Release, 7},
         "vc0",
         nullptr,
         NO_ERROR,
         "release link vc0 index 7 uid unknown result ok"},
        {{ELeaseAction::Release, 7},
         "vc0",
         "",
         NO_ERROR,
         "release link vc0 index 7 uid unknown result ok"},
        {{ELeaseAction::Release, 7},
         "vc0",
         "0\nrenew link eth0 index 1 uid 0 result ok",
         NO_ERROR,
         "release link vc0 index 7 uid unknown result ok"},
        {{ELeaseAction::Release, 7},
         "vc0",
         "-1",
         NO_ERROR,
         "release link vc0 index 7 uid unknown result ok"},
        {{ELeaseAction::Release, 7},
         "vc0",
         "99999999999",
         NO_ERROR,
         "release link vc0 index 7 uid unknown result ok"},
        {{ELeaseAction::Release, 7},
         "v c\n0\x7f\xc3\xa9",
         "1000",
         NO_ERROR,
         "release link v?c?0??? index 7 uid 1000 result ok"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HelperLogLine(c.Request, c.Name, c.Uid, c.Result), c.Line) << c.Line;
}

TEST(DhcpHelperExit, CodesCarryTheLayersErrors)
{
    EXPECT_EQ(ErrorFromHelperExit(126), ERROR_ACCESS_DENIED); // dismissed
    EXPECT_EQ(ErrorFromHelperExit(127), ERROR_ACCESS_DENIED); // not authorised
    for (DWORD error :
         {NO_ERROR, ERROR_ACCESS_DENIED, ERROR_NOT_SUPPORTED, ERROR_TIMEOUT, ERROR_NOT_FOUND,
          ERROR_FILE_NOT_FOUND, ERROR_NOT_ENOUGH_MEMORY, ERROR_GEN_FAILURE, ERROR_INVALID_PARAMETER,
          ERROR_INVALID_NAME, ERROR_INVALID_OWNER, ERROR_SERVICE_NOT_ACTIVE})
    {
        const int code = HelperExitCode(error);
        EXPECT_NE(code, 126);
        EXPECT_NE(code, 127);
        EXPECT_EQ(ErrorFromHelperExit(code), error) << error;
    }
    EXPECT_EQ(ErrorFromHelperExit(HelperExitCode(ERROR_BUFFER_OVERFLOW)), ERROR_GEN_FAILURE);
}

struct SRun
{
    int Status = -1;
    std::string Out;
};

// Runs a helper binary (the built one unless named) with an argument vector, as that user or
// as we are.
SRun RunHelper(const Args& args, const passwd* user = nullptr,
               const std::string& program = QUORVEL_DHCP_HELPER_BIN)
{
    std::vector<std::string> owned{program};
    for (std::string_view a : args)
        owned.emplace_back(a);
    std::vector<char*> argv;
    for (std::string& a : owned)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    if (::pipe(out) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::dup2(out[1], STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        if (user && (::setgid(user->pw_gid) != 0 || ::setuid(user->pw_uid) != 0))
            ::_exit(99);
        ::execve(argv[0], argv.data(), environ);
        ::_exit(98);
    }
    ::close(out[1]);
    SRun run;
    char chunk[256];
    ssize_t n;
    while ((n = ::read(out[0], chunk, sizeof chunk)) > 0)
        run.Out.append(chunk, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(DhcpHelperBinary, MalformedListsEndBeforeAnythingRuns)
{
    const int usage = HelperExitCode(ERROR_INVALID_PARAMETER);
    for (const Args& args : MALFORMED)
    {
        const SRun run = RunHelper(args);
        EXPECT_EQ(run.Status, usage) << (args.empty() ? "(none)" : args[0]);
        EXPECT_EQ(run.Out, "");
    }
    // Refused for its form before its index is looked up.
    EXPECT_EQ(RunHelper({"release", "2147483647", "x/y"}).Status, usage);
}

TEST(DhcpHelperBinary, IndexMustNameAnInterface)
{
    EXPECT_EQ(RunHelper({"release", "2147483647"}).Status, HelperExitCode(ERROR_NOT_FOUND));
    EXPECT_EQ(RunHelper({"renew", "2147483647"}).Status, HelperExitCode(ERROR_NOT_FOUND));
}

// Started without pkexec by a user, it would hand the call straight back to pkexec.
TEST(DhcpHelperBinary, RefusesToRunWithoutRoot)
{
    if (::geteuid() != 0)
    {
        EXPECT_EQ(RunHelper({"renew", "1"}).Status, HelperExitCode(ERROR_ACCESS_DENIED));
        return;
    }
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const CReadableCopy helper(QUORVEL_DHCP_HELPER_BIN);
    ASSERT_NE(helper.Path(), "") << "cannot copy the helper where nobody can run it";
    EXPECT_EQ(RunHelper({"renew", "1"}, nobody, helper.Path()).Status,
              HelperExitCode(ERROR_ACCESS_DENIED));
}

// As root, a well-formed call on loopback reaches the layer, which finds no adapter there.
TEST(DhcpHelperBinary, LoopbackIsNoAdapter)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    EXPECT_EQ(RunHelper({"renew", "1"}).Status, HelperExitCode(ERROR_NOT_FOUND));
}

} // namespace
