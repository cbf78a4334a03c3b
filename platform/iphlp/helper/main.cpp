// Releases or renews one interface's DHCP lease for a desktop user whose DHCP client
// (dhclient, dhcpcd) needs root. Started by pkexec once polkit agreed; accepts only
// "release IFINDEX [IFNAME]" or "renew IFINDEX [IFNAME]" (ParseHelperArguments) for an
// interface the kernel knows, under that name when one is given, and does nothing but that
// one call of the layer.
#include "helper/helper_log.h"
#include <iphlpapi.h>
#include "system/helper_runner.h"
#include "system/process/init_context.h"
#include "system/text.h"

#include <fcntl.h>
#include <net/if.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

namespace
{

// A descriptor opened next takes the lowest free number: with 2 closed, the log's socket or
// a child's output file would become our standard error.
void OpenClosedStandardStreams()
{
    for (int fd = 0; fd < 3; ++fd)
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF)
            (void)::open("/dev/null", O_RDWR); // those below are open: it gets this number
}

} // namespace

int main(int argc, char** argv)
{
    // pkexec keeps its caller's session and process group, and the terminal signals anyone in
    // them without asking whose they are: a Ctrl-C, Ctrl-Z or a closed terminal between
    // stopping a client and starting it again would leave the link without one. Ignored
    // whether or not the session can be left: a process group leader (pkexec run straight
    // from a shell) cannot. The children get the defaults back (system/process/child_process).
    for (const int signal : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGHUP})
        std::signal(signal, SIG_IGN);
    ::setsid();
    OpenClosedStandardStreams();
    // pkexec hands on the caller's umask: with 077 the state the helper keeps for the
    // caller's dialog would be closed to it.
    ::umask(022);
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const auto request = ParseHelperArguments(arguments);
    if (!request)
    {
        std::fprintf(stderr, "usage: %s release|renew IFINDEX [IFNAME]\n", IPHLP_HELPER_NAME);
        return HelperExitCode(ERROR_INVALID_PARAMETER);
    }
    char name[IF_NAMESIZE] = {};
    if (!if_indextoname(request->Index, name) || (!request->Name.empty() && request->Name != name))
    {
        std::fprintf(stderr, "%s: no interface with index %lu%s%s\n", IPHLP_HELPER_NAME,
                     static_cast<unsigned long>(request->Index),
                     request->Name.empty() ? "" : " named ", request->Name.c_str());
        LogHelperAction(*request, {}, ERROR_NOT_FOUND);
        return HelperExitCode(ERROR_NOT_FOUND);
    }
    // Without root the layer would hand the call straight back to pkexec.
    if (::geteuid() != 0)
    {
        std::fprintf(stderr, "%s: must run as root (through pkexec)\n", IPHLP_HELPER_NAME);
        return HelperExitCode(ERROR_ACCESS_DENIED);
    }
    // The rest of the caller's context (limits, nice and scheduling, I/O priority, timer slack,
    // CPUs, cgroup) crossed pkexec too: dropped before the helper acts or starts anything.
    CSystemContext::OfInit().Apply();
    IP_ADAPTER_INDEX_MAP entry{};
    entry.Index = request->Index;
    const std::u16string wide = Utf16FromUtf8(name);
    wide.copy(entry.Name, MAX_ADAPTER_NAME - 1);
    const DWORD result = request->Action == ELeaseAction::Release ? IpReleaseAddress(&entry)
                                                                  : IpRenewAddress(&entry);
    LogHelperAction(*request, name, result);
    // With the reason in words: a refusal the layer chose (a client's file not root's alone)
    // is told apart from a client that failed.
    char text[1024] = {};
    if (result != NO_ERROR)
        std::fprintf(stderr, "%s: %s %s failed with error %lu: %s", IPHLP_HELPER_NAME,
                     arguments[0].data(), name, static_cast<unsigned long>(result),
                     FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, result, 0, text,
                                    sizeof text, nullptr)
                         ? text
                         : "\n");
    return HelperExitCode(result);
}
