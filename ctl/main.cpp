// quorvelctl's process: the real standard streams, the terminal's wishes.
#include "quorvelctl.h"
#include "terminal_agent.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace
{

int g_writeError = 0;

// A descriptor opened next takes the lowest free number: with 1 closed, the bus socket or a
// child's output file would receive what we print. Returns whether standard output was closed.
bool OpenClosedStandardStreams()
{
    bool outputClosed = false;
    for (int fd = 0; fd < 3; ++fd)
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF)
        {
            outputClosed |= fd == STDOUT_FILENO;
            (void)::open("/dev/null", O_RDWR); // those below are open: it gets this number
        }
    return outputClosed;
}

bool WriteOut(std::string_view text)
{
    if (g_writeError)
        return false;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout))
    {
        g_writeError = errno ? errno : EIO;
        return false;
    }
    return true;
}

void WriteErr(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// https://no-color.org: set and not empty turns colour off; so does a terminal that has none.
bool ColourWanted()
{
    const char* noColour = std::getenv("NO_COLOR");
    const char* term = std::getenv("TERM");
    return ::isatty(STDOUT_FILENO) && !(noColour && *noColour) &&
           !(term && std::strcmp(term, "dumb") == 0);
}

} // namespace

int main(int argc, char** argv)
{
    // With no standard output nothing we print is read: that stays a failure to say in the
    // status, as a write to it would have been, rather than a success into /dev/null.
    if (OpenClosedStandardStreams())
        g_writeError = EBADF;
    // A reader that went away is a failed write to say, not a death by signal.
    std::signal(SIGPIPE, SIG_IGN);
    ::tzset();
    SCtlStreams io;
    io.Out = WriteOut;
    io.Err = WriteErr;
    io.Colour = ColourWanted();
    io.OutOnTerminal = ::isatty(STDOUT_FILENO);
    io.ProgressOnTerminal = ::isatty(STDERR_FILENO);
    io.ProgressAsksBelow = ::geteuid() != 0;
    // A user who can type is asked at the terminal when polkit wants a password; the agent
    // ends with the process.
    CTerminalAgent agent;
    if (::geteuid() != 0 && ::isatty(STDIN_FILENO))
        io.BeforeActions = [&agent] { agent.Start(); };
    int status = RunCtl(std::vector<std::string>(argv + 1, argv + argc), io);
    errno = 0;
    if (!g_writeError && std::fflush(stdout) != 0)
        g_writeError = errno ? errno : EIO;
    if (g_writeError)
    {
        // A reader that went away (quorvelctl | head -c1) or no standard output at all is
        // nothing to tell, as with ip and nmcli; a full disk is.
        if (g_writeError != EPIPE && g_writeError != EBADF)
            WriteErr(std::string("quorvelctl: cannot write the output: ") +
                     std::strerror(g_writeError) + "\n");
        if (status == CTL_SUCCESS)
            status = CTL_FAILED;
    }
    return status;
}
