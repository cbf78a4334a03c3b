// dhcpcd's control socket, with a listener in a fixture tree standing for the daemon (this
// test process, as the tree's /proc shows it): what is sent arrives as the daemon reads it; a
// daemon that is gone, silent, slow or answers nonsense leaves the layer with a clear answer
// within its one deadline; and a socket that root did not make, or whose listener is not the
// daemon held, is not spoken to.
#include "fixture_tree.h"
#include "recorded_system.h"
#include "clients/dhcpcd/dhcpcd.h"
#include "clients/dhcpcd/dhcpcd_socket.h"
#include "system/client_limits.h"
#include "system/unique_fd.h"
#include "system/wait_loop.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

namespace
{

using Clock = std::chrono::steady_clock;

constexpr const char* SOCKET = "/run/dhcpcd/sock";
// The manager's pid, when the test process stands for a child of it.
constexpr int MANAGER = 400;

CUniqueFd Listener(const std::string& path, int backlog)
{
    CUniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listener.Get(), backlog), 0);
    return listener;
}

// A daemon that takes connections, reads what comes and answers each with answer(), all at
// once or, given a pace, a byte at a time; it stops when the layer hangs up or the test ends.
class CDaemon
{
public:
    CDaemon(const std::string& path, std::function<std::string(const std::string&)> answer,
            Milliseconds pace = Milliseconds::zero())
        : m_listener(Listener(path, 4))
    {
        m_thread = std::thread([this, answer, pace] { Serve(answer, pace); });
    }
    ~CDaemon()
    {
        m_stop = true;
        m_thread.join();
    }
    // What the daemon read, connection after connection.
    std::string Received()
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }

private:
    bool Ready(int fd, short events)
    {
        pollfd ready{fd, events, 0};
        while (!m_stop)
            if (::poll(&ready, 1, 20) > 0)
                return true;
        return false;
    }
    void Serve(const std::function<std::string(const std::string&)>& answer, Milliseconds pace)
    {
        while (Ready(m_listener.Get(), POLLIN))
        {
            const CUniqueFd peer(::accept(m_listener.Get(), nullptr, nullptr));
            char buffer[512];
            if (!Ready(peer.Get(), POLLIN))
                return;
            const ssize_t n = ::read(peer.Get(), buffer, sizeof buffer);
            const std::string command(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
            {
                std::lock_guard lock(m_mutex);
                m_received += command;
            }
            const std::string reply = answer(command);
            const std::size_t step = pace == Milliseconds::zero() ? reply.size() : 1;
            for (std::size_t at = 0; at < reply.size() && !m_stop; at += step)
            {
                if (::send(peer.Get(), reply.data() + at, std::min(step, reply.size() - at),
                           MSG_NOSIGNAL) <= 0)
                    break;
                std::this_thread::sleep_for(pace);
            }
            // Held open until the layer gave up or read its answer.
            char rest;
            while (Ready(peer.Get(), POLLIN) && ::read(peer.Get(), &rest, 1) > 0)
            {
            }
        }
    }

    CUniqueFd m_listener;
    std::atomic<bool> m_stop = false;
    std::mutex m_mutex;
    std::string m_received;
    std::thread m_thread;
};

std::string Sized(std::size_t length, std::string_view bytes)
{
    std::string reply(reinterpret_cast<const char*>(&length), sizeof length);
    return reply.append(bytes);
}

// The manager as the layer finds it: this process, or the manager whose child this process
// is, as the tree's /proc shows them, held from its pid file.
class CSeenManager
{
public:
    explicit CSeenManager(CFixtureTree& tree, int manager = ::getpid(), int listenerParent = 1,
                          int listenerUid = 0, std::string_view listenerExe = {})
        : System(tree.Root())
    {
        const int self = ::getpid();
        tree.Write("/run/dhcpcd/pid", std::to_string(manager) + "\n");
        tree.Process(self, "dhcpcd", 'S', std::string("dhcpcd: [control proxy]\0", 24),
                     "net:[4026531840]", listenerUid, listenerUid, listenerExe);
        tree.Write("/proc/" + std::to_string(self) + "/stat",
                   std::to_string(self) + " (dhcpcd) S " + std::to_string(listenerParent) +
                       " 1 1 0 -1 4194560 0 0 0 0\n");
        if (manager != self)
            tree.Process(manager, "dhcpcd", 'S', std::string("dhcpcd: [manager] [ip4]\0", 24));
        System.Programs->Alive = {self, manager};
        m_processes.emplace(System.Access,
                            std::vector<SProcessKind>{{"dhcpcd", DHCPCD_PROGRAMS, "dhcpcd"}});
        const auto pid = m_processes->PidFromFile("/run/dhcpcd/pid");
        Daemon = SDhcpcdDaemon{
            true, "-4", SOCKET, pid.value_or(0), {}, pid ? m_processes->Hold(*pid) : nullptr};
    }
    SDhcpcdSocket Socket() const { return {System.Access.Files(), *m_processes, Daemon}; }

    CRecordedSystem System;
    SDhcpcdDaemon Daemon;

private:
    std::optional<CProcessTable> m_processes;
};

std::string SocketIn(CFixtureTree& tree)
{
    tree.Write("/run/dhcpcd/placeholder", "");
    return tree.Root() + SOCKET;
}

TEST(DhcpcdSocket, CommandArrivesAsNulEndedArguments)
{
    CFixtureTree tree;
    const std::string path = SocketIn(tree);
    CSeenManager manager(tree);
    CDaemon daemon(path, [](const std::string&) { return std::string(); });
    EXPECT_EQ(SendDhcpcdCommand(manager.Socket(), {"--release", "--", "vc0"}), NO_ERROR);
    EXPECT_TRUE(WaitUntil([&] { return !daemon.Received().empty(); }, DHCPCD_SOCKET_LIMIT));
    EXPECT_EQ(daemon.Received(), std::string("--release\0--\0vc0\0", 17));
}

TEST(DhcpcdSocket, ConfigFileAnswers)
{
    const struct
    {
        const char* Name;
        std::string Reply;
        std::optional<std::string> Expected;
        Milliseconds Pace = Milliseconds::zero();
    } cases[] = {
        {"a path", Sized(17, std::string("/etc/dhcpcd.conf\0", 17)), "/etc/dhcpcd.conf"},
        {"a relative path", Sized(12, std::string("dhcpcd.conf\0", 12)), std::nullopt},
        {"too long", Sized(1u << 20, "/etc/"), std::nullopt},
        {"empty", Sized(0, ""), std::nullopt},
        {"cut short", Sized(17, "/etc/dh"), std::nullopt},
        {"silent", "", std::nullopt},
        // Each byte well within the limit, the whole answer far past it.
        {"a byte at a time", Sized(4000, std::string(4000, '/')), std::nullopt,
         DHCPCD_SOCKET_LIMIT / 8},
    };
    for (const auto& c : cases)
    {
        CFixtureTree tree;
        const std::string path = SocketIn(tree);
        CSeenManager manager(tree);
        std::optional<std::string> answer;
        const auto start = Clock::now();
        CDaemon daemon(path, [&](const std::string&) { return c.Reply; }, c.Pace);
        answer = AskDhcpcdConfigFile(manager.Socket());
        EXPECT_LT(Clock::now() - start, DHCPCD_SOCKET_LIMIT + Milliseconds(500)) << c.Name;
        EXPECT_EQ(answer, c.Expected) << c.Name;
        EXPECT_EQ(daemon.Received(), std::string("--getconfigfile\0", 16)) << c.Name;
    }
}

TEST(DhcpcdSocket, NoDaemonIsNotSupported)
{
    CFixtureTree tree;
    SocketIn(tree);
    CSeenManager manager(tree);
    EXPECT_EQ(SendDhcpcdCommand(manager.Socket(), {"--release", "--", "vc0"}), ERROR_NOT_SUPPORTED);
    EXPECT_FALSE(AskDhcpcdConfigFile(manager.Socket()));
    tree.Write(SOCKET, "a file, no socket");
    EXPECT_EQ(SendDhcpcdCommand(manager.Socket(), {"--release", "--", "vc0"}), ERROR_NOT_SUPPORTED);
}

// A manager that stopped with its backlog full takes no connection: a connect that blocked
// would wait for it for ever.
TEST(DhcpcdSocket, FullBacklogEndsWithinTheLimit)
{
    CFixtureTree tree;
    const std::string path = SocketIn(tree);
    CSeenManager manager(tree);
    const CUniqueFd listener = Listener(path, 0);
    std::vector<CUniqueFd> queued;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    for (;;)
    {
        CUniqueFd client(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (::connect(client.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            break;
        queued.push_back(std::move(client));
    }
    ASSERT_EQ(errno, EAGAIN);

    const auto start = Clock::now();
    EXPECT_EQ(SendDhcpcdCommand(manager.Socket(), {"--release", "--", "vc0"}), ERROR_TIMEOUT);
    EXPECT_FALSE(AskDhcpcdConfigFile(manager.Socket()));
    EXPECT_LT(Clock::now() - start, DHCPCD_SOCKET_LIMIT * 2 + Milliseconds(500));
}

// Who may listen: the manager held from its pid file, or the child that dhcpcd's privilege
// separation serves the socket from; nothing that merely has a pid the layer once knew.
TEST(DhcpcdSocket, OnlyTheHeldDaemonOrItsChildServesTheSocket)
{
    const int self = ::getpid();
    const struct
    {
        const char* Name;
        int Manager;
        int ListenerParent;
        int ListenerUid;
        const char* ListenerExe;
        std::function<void(CSeenManager&)> Then;
        DWORD Result;
    } cases[] = {
        {"the manager itself", self, 1, 0, "", nullptr, NO_ERROR},
        {"the manager's control proxy", MANAGER, MANAGER, 0, "", nullptr, NO_ERROR},
        {"a child of another process", MANAGER, MANAGER + 1, 0, "", nullptr, ERROR_ACCESS_DENIED},
        {"a user's process under the manager", MANAGER, MANAGER, 1000, "", nullptr,
         ERROR_ACCESS_DENIED},
        {"another program under the manager", MANAGER, MANAGER, 0, "/usr/bin/python3", nullptr,
         ERROR_ACCESS_DENIED},
        {"the manager ended", MANAGER, MANAGER, 0, "",
         [](CSeenManager& seen) { seen.System.Programs->End(MANAGER); }, ERROR_ACCESS_DENIED},
        // The held manager ended and its pid went to the process that listens now.
        {"the manager's pid taken since", self, 1, 0, "",
         [](CSeenManager& seen)
         {
             seen.System.Programs->End(::getpid());
             seen.System.Programs->Alive.insert(::getpid());
         },
         ERROR_ACCESS_DENIED},
        {"no manager held", self, 1, 0, "", [](CSeenManager& seen) { seen.Daemon.Process.reset(); },
         ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases)
    {
        CFixtureTree tree;
        const std::string path = SocketIn(tree);
        CSeenManager manager(tree, c.Manager, c.ListenerParent, c.ListenerUid, c.ListenerExe);
        if (c.Then)
            c.Then(manager);
        CDaemon daemon(path, [](const std::string&) { return std::string(); });
        EXPECT_EQ(SendDhcpcdCommand(manager.Socket(), {"--release", "--", "vc0"}), c.Result)
            << c.Name;
        if (c.Result != NO_ERROR)
        {
            std::this_thread::sleep_for(Milliseconds(50));
            EXPECT_EQ(daemon.Received(), "") << c.Name << ": the command reached it";
        }
    }
}

// Only root can have made the socket: a socket of root's in a folder no one else can write.
TEST(DhcpcdSocket, OnlyASocketRootMadeIsSpokenTo)
{
    const struct
    {
        const char* Name;
        std::function<void(const std::string& root)> Plant;
        DWORD Result;
        bool NeedsRoot = false;
    } cases[] = {
        {"root's socket in root's folder", [](const std::string&) {}, NO_ERROR},
        {"a folder others may write", [](const std::string& root)
         { ::chmod((root + "/run/dhcpcd").c_str(), 0777); }, ERROR_ACCESS_DENIED},
        {"a folder on the way others may write", [](const std::string& root)
         { ::chmod((root + "/run").c_str(), 0777); }, ERROR_ACCESS_DENIED},
        {"a link to the socket",
         [](const std::string& root)
         {
             ::rename((root + SOCKET).c_str(), (root + "/run/dhcpcd/real").c_str());
             ::symlink((root + "/run/dhcpcd/real").c_str(), (root + SOCKET).c_str());
         },
         ERROR_NOT_SUPPORTED},
        {"a socket of another user's", [](const std::string& root)
         { ::lchown((root + SOCKET).c_str(), 65534, 65534); }, ERROR_ACCESS_DENIED, true},
    };
    for (const auto& c : cases)
    {
        if (c.NeedsRoot && ::geteuid() != 0)
            continue; // only root can give a file away
        CFixtureTree tree;
        const std::string path = SocketIn(tree);
        CSeenManager manager(tree);
        CDaemon daemon(path, [](const std::string&) { return std::string(); });
        c.Plant(tree.Root());
        EXPECT_EQ(SendDhcpcdCommand(manager.Socket(), {"--release", "--", "vc0"}), c.Result)
            << c.Name;
        if (c.Result != NO_ERROR)
        {
            std::this_thread::sleep_for(Milliseconds(50));
            EXPECT_EQ(daemon.Received(), "") << c.Name << ": the command reached it";
        }
    }
}

} // namespace
