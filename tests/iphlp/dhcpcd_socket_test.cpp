// dhcpcd's control socket, with a listener in a fixture tree standing for the daemon: what
// is sent arrives as the daemon reads it, and a daemon that is gone, silent or answers
// nonsense leaves the layer with a clear answer within its limit.
#include "fixture_tree.h"
#include "clients/dhcpcd/dhcpcd_socket.h"
#include "system/client_limits.h"
#include "system/unique_fd.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

namespace
{

// A daemon that takes one connection, reads what comes and answers with answer().
class CDaemon
{
public:
    CDaemon(const std::string& path, std::string& received,
            std::function<std::string(const std::string&)> answer)
        : m_received(received), m_listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(m_listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address),
                  0);
        EXPECT_EQ(::listen(m_listener.Get(), 1), 0);
        m_thread = std::thread(
            [this, answer]
            {
                const CUniqueFd peer(::accept(m_listener.Get(), nullptr, nullptr));
                char buffer[512];
                const ssize_t n = ::read(peer.Get(), buffer, sizeof buffer);
                m_received.assign(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
                const std::string reply = answer(m_received);
                if (!reply.empty())
                {
                    EXPECT_EQ(::write(peer.Get(), reply.data(), reply.size()),
                              static_cast<ssize_t>(reply.size()));
                }
                // Held open until the layer gave up or read its answer.
                char rest;
                while (::read(peer.Get(), &rest, 1) > 0)
                {
                }
            });
    }
    ~CDaemon() { m_thread.join(); }

private:
    std::string& m_received;
    CUniqueFd m_listener;
    std::thread m_thread;
};

std::string Sized(std::size_t length, std::string_view bytes)
{
    std::string reply(reinterpret_cast<const char*>(&length), sizeof length);
    return reply.append(bytes);
}

std::string SocketIn(CFixtureTree& tree)
{
    tree.Write("/run/dhcpcd/placeholder", "");
    return tree.Root() + "/run/dhcpcd/sock";
}

TEST(DhcpcdSocket, CommandArrivesAsNulEndedArguments)
{
    CFixtureTree tree;
    const std::string path = SocketIn(tree);
    std::string received;
    {
        const CDaemon daemon(path, received, [](const std::string&) { return std::string(); });
        EXPECT_EQ(SendDhcpcdCommand(path, {"--release", "--", "vc0"}), NO_ERROR);
    }
    EXPECT_EQ(received, std::string("--release\0--\0vc0\0", 17));
}

TEST(DhcpcdSocket, ConfigFileAnswers)
{
    const struct
    {
        const char* Name;
        std::string Reply;
        std::optional<std::string> Expected;
    } cases[] = {
        {"a path", Sized(17, std::string("/etc/dhcpcd.conf\0", 17)), "/etc/dhcpcd.conf"},
        {"a relative path", Sized(12, std::string("dhcpcd.conf\0", 12)), std::nullopt},
        {"too long", Sized(1u << 20, "/etc/"), std::nullopt},
        {"empty", Sized(0, ""), std::nullopt},
        {"cut short", Sized(17, "/etc/dh"), std::nullopt},
        {"silent", "", std::nullopt},
    };
    for (const auto& c : cases)
    {
        CFixtureTree tree;
        const std::string path = SocketIn(tree);
        std::optional<std::string> answer;
        std::string received;
        const auto start = std::chrono::steady_clock::now();
        {
            const CDaemon daemon(path, received, [&](const std::string&) { return c.Reply; });
            answer = AskDhcpcdConfigFile(path);
        }
        EXPECT_EQ(answer, c.Expected) << c.Name;
        EXPECT_EQ(received, std::string("--getconfigfile\0", 16)) << c.Name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, SOCKET_ANSWER_LIMIT * 2) << c.Name;
    }
}

TEST(DhcpcdSocket, NoDaemonIsNotSupported)
{
    CFixtureTree tree;
    const std::string path = SocketIn(tree);
    EXPECT_EQ(SendDhcpcdCommand(path, {"--release", "--", "vc0"}), ERROR_NOT_SUPPORTED);
    EXPECT_FALSE(AskDhcpcdConfigFile(path));
    tree.Write("/run/dhcpcd/sock", "a file, no socket");
    EXPECT_EQ(SendDhcpcdCommand(path, {"--release", "--", "vc0"}), ERROR_NOT_SUPPORTED);
}

} // namespace
