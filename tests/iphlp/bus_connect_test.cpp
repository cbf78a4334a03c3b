// A system bus that accepts and never answers must not hold a read for ever: connecting,
// authenticating and the bus's Hello end within the connect limit together, and a silent bus
// is given up for the rest of the process.
#include <iphlpapi.h>
#include "system/bus/dbus_connection.h"

#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{

using Clock = std::chrono::steady_clock;

// What the bus at the other end does once a client connects.
enum class EPeer
{
    NeverAccepts,     // the listening queue takes the connection, nothing reads it
    AuthThenSilent,   // authenticates, then never answers Hello
    ClosesAtOnce,     // accepts and hangs up
    AnswersWithNoise, // sends a line that is no authentication answer
    AnswersOnlyFirst, // answers the first connection's Hello, later ones only authenticate
};

class CFakeBus
{
public:
    explicit CFakeBus(EPeer peer)
        : m_folder(std::filesystem::temp_directory_path() /
                   ("bus-probe-" + std::to_string(::getpid()) + "-" + std::to_string(s_next++)))
    {
        std::filesystem::create_directories(m_folder);
        m_path = (m_folder / "bus").string();
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, m_path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(m_listener, 16), 0);
        if (peer != EPeer::NeverAccepts)
            m_peer = std::thread([this, peer] { Serve(peer); });
    }
    ~CFakeBus()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_peer.joinable())
            m_peer.join();
        ::close(m_listener);
        for (const int fd : m_accepted)
            ::close(fd);
        std::filesystem::remove_all(m_folder);
    }
    const std::string& Path() const { return m_path; }

private:
    void Serve(EPeer peer)
    {
        if (peer == EPeer::AnswersOnlyFirst)
            return ServeFirstOnly();
        const int fd = ::accept(m_listener, nullptr, nullptr);
        if (fd < 0)
            return;
        if (peer == EPeer::ClosesAtOnce)
        {
            ::close(fd);
            return;
        }
        m_accepted.push_back(fd);
        char buffer[256];
        (void)::recv(fd, buffer, sizeof buffer, 0);
        const std::string line = peer == EPeer::AuthThenSilent
                                     ? "OK 0123456789abcdef0123456789abcdef\r\n"
                                     : "REJECTED EXTERNAL\r\n";
        (void)::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
    }

    // Reads what the client sends until text ends a line, keeping anything after it.
    static bool ReadLine(int fd, std::string& pending)
    {
        char buffer[256];
        while (pending.find("\r\n") == std::string::npos)
        {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                return false;
            pending.append(buffer, static_cast<std::size_t>(got));
        }
        pending.erase(0, pending.find("\r\n") + 2);
        return true;
    }

    // The whole SASL exchange as a bus daemon has it: OK to AUTH, refusal of unix fds.
    static bool Authenticate(int fd)
    {
        std::string pending;
        if (!ReadLine(fd, pending))
            return false;
        const std::string ok = "OK 0123456789abcdef0123456789abcdef\r\n";
        (void)::send(fd, ok.data(), ok.size(), MSG_NOSIGNAL);
        return true;
    }

    void ServeFirstOnly()
    {
        for (int connection = 0;; ++connection)
        {
            const int fd = ::accept(m_listener, nullptr, nullptr);
            if (fd < 0)
                return;
            m_accepted.push_back(fd);
            if (!Authenticate(fd) || connection > 0)
                continue;
            // Any whole message header counts as the answer to Hello.
            char reply[16] = {'l', 2, 1, 1};
            (void)::send(fd, reply, sizeof reply, MSG_NOSIGNAL);
        }
    }

    static inline int s_next = 0;
    std::filesystem::path m_folder;
    std::string m_path;
    int m_listener = -1;
    std::vector<int> m_accepted;
    std::thread m_peer;
};

TEST(BusConnect, TheAddressIsTheEnvironmentsOrTheStandardSocket)
{
    const char* before = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    const std::optional<std::string> kept =
        before ? std::optional<std::string>(before) : std::nullopt;
    const struct
    {
        const char* Set; // null: unset
        std::string Address;
    } cases[] = {
        {nullptr, "unix:path=/var/run/dbus/system_bus_socket"},
        {"", "unix:path=/var/run/dbus/system_bus_socket"},
        {"unix:path=/tmp/test-bus", "unix:path=/tmp/test-bus"},
    };
    for (const auto& c : cases)
    {
        if (c.Set)
            ::setenv("DBUS_SYSTEM_BUS_ADDRESS", c.Set, 1);
        else
            ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        EXPECT_EQ(SystemBusAddress(), c.Address) << (c.Set ? c.Set : "(unset)");
    }
    if (kept)
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", kept->c_str(), 1);
    else
        ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

TEST(BusConnect, EveryFaultEndsWithinTheLimit)
{
    constexpr Milliseconds LIMIT{300};
    const struct
    {
        const char* Name;
        EPeer Peer;
        std::optional<EBusConnect> Expected; // none: Missing or Silent, as the race goes
    } cases[] = {
        {"never accepts", EPeer::NeverAccepts, EBusConnect::Silent},
        {"authenticates, then silent at Hello", EPeer::AuthThenSilent, EBusConnect::Silent},
        // A hang-up seen while sd_bus_start still writes is a failed start (Missing), one seen
        // later a broken connection (Silent): which one depends on the scheduler alone.
        {"hangs up", EPeer::ClosesAtOnce, std::nullopt},
        {"answers noise", EPeer::AnswersWithNoise, EBusConnect::Silent},
        {"answers Hello with a broken message", EPeer::AnswersOnlyFirst, EBusConnect::Silent},
    };
    for (const auto& c : cases)
    {
        const CFakeBus bus(c.Peer);
        const auto start = Clock::now();
        const SBusConnect connect = ConnectBus("unix:path=" + bus.Path(), LIMIT);
        if (c.Expected)
            EXPECT_EQ(connect.State, *c.Expected) << c.Name;
        else
            EXPECT_NE(connect.State, EBusConnect::Ready) << c.Name;
        EXPECT_FALSE(connect.Bus) << c.Name;
        EXPECT_LT(Clock::now() - start, LIMIT + Milliseconds(500)) << c.Name;
    }
    for (const char* address : {"unix:path=/nonexistent/bus", "no-such-transport:x=1", ""})
    {
        const auto start = Clock::now();
        EXPECT_EQ(ConnectBus(address, LIMIT).State, EBusConnect::Missing) << address;
        EXPECT_LT(Clock::now() - start, LIMIT) << address;
    }
}

// Run in a process of its own (below), with the system bus pointed at a silent socket.
TEST(SilentSystemBus, ChildReadsAdapters)
{
    if (!std::getenv("QUORVEL_SILENT_BUS_CHILD"))
        GTEST_SKIP() << "run by WholeReadIsBoundedOncePerProcess";
    for (int round = 0; round < 3; ++round)
    {
        const auto start = Clock::now();
        ULONG size = 0;
        const DWORD result = GetAdaptersInfo(nullptr, &size);
        EXPECT_TRUE(result == ERROR_BUFFER_OVERFLOW || result == ERROR_NO_DATA) << result;
        // The first read may wait the connect limit once; later ones never wait for the bus.
        EXPECT_LT(Clock::now() - start, round == 0 ? Milliseconds(2500) : Milliseconds(700))
            << "round " << round;
    }
}

// Runs ChildReadsAdapters in a process of its own whose system bus is the fake one; its exit
// status, or nullopt when it had to be killed.
std::optional<int> ReadAdaptersInChild(const CFakeBus& bus)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        if (!std::string_view(*entry).starts_with("DBUS_SYSTEM_BUS_ADDRESS="))
            environment.emplace_back(*entry);
    environment.push_back("DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + bus.Path());
    environment.push_back("QUORVEL_SILENT_BUS_CHILD=1");
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=SilentSystemBus.ChildReadsAdapters";
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t child = 0;
    if (::posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return std::nullopt;

    // Before the bound a silent bus held the read for ever: give the child ten seconds.
    int status = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (::waitpid(child, &status, WNOHANG) == 0)
    {
        if (Clock::now() > deadline)
        {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(Milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SilentSystemBus, WholeReadIsBoundedOncePerProcess)
{
    const struct
    {
        const char* Name;
        EPeer Peer;
    } cases[] = {
        {"never accepts", EPeer::NeverAccepts},
        // Hello unbounded would wait sd-bus's own 25 s.
        {"authenticates, then silent at Hello", EPeer::AuthThenSilent},
        {"answers the first connection, then silent at Hello", EPeer::AnswersOnlyFirst},
    };
    for (const auto& c : cases)
    {
        const CFakeBus bus(c.Peer);
        const std::optional<int> status = ReadAdaptersInChild(bus);
        ASSERT_TRUE(status.has_value()) << c.Name << ": a read did not end in 10 s";
        EXPECT_EQ(*status, 0) << c.Name << ": the reads took too long (see the child's output)";
    }
}

} // namespace
