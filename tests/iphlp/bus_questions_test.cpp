// One dialog start asks each daemon on the system bus once: the host read that follows the
// adapter read answers from the same view of the DHCP clients. A service that takes a read
// and never answers holds it no longer than the read's bound. Its own program, so that the
// layer's bus connection is made to a private bus this test starts, on which neither
// NetworkManager nor networkd runs: the bus daemon answers each question for them, and every
// answer still counts as a round trip.
#include "api/linux_backend.h"
#include "system/dbus_call.h"
#include "testing/counting_bus.h"

#include <QCoreApplication>
#include <QTimer>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusVirtualObject>

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

extern char** environ;

namespace
{

class CPrivateBus
{
public:
    CPrivateBus()
    {
        char pattern[] = "/tmp/iphlp-bus-XXXXXX";
        if (!::mkdtemp(pattern))
            return;
        m_dir = pattern;
        const std::string socket = m_dir + "/bus";
        std::string address = "--address=unix:path=" + socket;
        char program[] = "dbus-daemon";
        char session[] = "--session";
        char nofork[] = "--nofork";
        char nopidfile[] = "--nopidfile";
        char* argv[] = {program, session, nofork, nopidfile, address.data(), nullptr};
        if (::posix_spawnp(&m_pid, program, nullptr, nullptr, argv, environ) != 0)
        {
            m_pid = -1;
            return;
        }
        for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (std::filesystem::exists(socket))
            m_address = "unix:path=" + socket;
    }
    ~CPrivateBus()
    {
        if (m_pid > 0)
        {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir);
    }
    CPrivateBus(const CPrivateBus&) = delete;
    CPrivateBus& operator=(const CPrivateBus&) = delete;

    const std::string& Address() const { return m_address; }

private:
    std::string m_dir;
    std::string m_address;
    pid_t m_pid = -1;
};

// One bus for the whole program: the layer keeps its one connection for the process.
const CPrivateBus& SharedBus()
{
    static const CPrivateBus bus;
    return bus;
}

// One application for the whole program, made at first need and kept: Qt's bus connections
// do not outlive a destroyed application object, and the layer keeps its one connection.
void KeepApplication()
{
    static int argc = 1;
    static char name[] = "iphlp_bus_tests";
    static char* argv[] = {name, nullptr};
    static const auto* app = new QCoreApplication(argc, argv);
    (void)app;
}

// Runs ask as a thread without the application's events does (the helper, the tools), or in
// the application's thread, which must keep serving its events meanwhile.
template <typename F> auto AskFrom(bool applicationThread, F ask)
{
    if (applicationThread)
        return ask();
    std::optional<decltype(ask())> result;
    std::thread([&] { result.emplace(ask()); }).join();
    return std::move(*result);
}

TEST(BusQuestions, OneDialogStartAsksEachBusDaemonOnce)
{
    const CPrivateBus& bus = SharedBus();
    if (bus.Address().empty())
        GTEST_SKIP() << "no dbus-daemon to start a private bus";
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.Address().c_str(), 1);

    // The machine's own links and processes, read only; the view is what is counted.
    const auto counted = std::make_shared<CCountingBus>(LiveSystemBus());
    CLinuxIpHelper backend{LiveSystemAccess(counted)};
    const std::uint64_t before = counted->Calls();
    ASSERT_TRUE(backend.ReadAdapters().Ok());
    const std::uint64_t adapters = counted->Calls() - before;
    ASSERT_TRUE(backend.ReadHost().Ok());
    const std::uint64_t start = counted->Calls() - before;
    // NetworkManager's GetManagedObjects and networkd's Describe, once each.
    EXPECT_EQ(adapters, 2u);
    EXPECT_EQ(start, 2u) << "the host read asked the bus again";
    ASSERT_TRUE(backend.ReadAdapters().Ok());
    EXPECT_EQ(counted->Calls() - before, 2u) << "a read right after asked again";

    // A lease change is followed by fresh answers.
    IP_ADAPTER_INDEX_MAP none{};
    none.Index = 0x7fffffff;
    backend.Release(none);
    const std::uint64_t afterChange = counted->Calls();
    ASSERT_TRUE(backend.ReadHost().Ok());
    EXPECT_EQ(counted->Calls() - afterChange, 2u);
}

// A service that takes every call and never answers, as a daemon stuck in a hook.
class CStuckService : public QDBusVirtualObject
{
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override
    {
        ++m_calls;
        return true;
    }
    int Calls() const { return m_calls; }

private:
    std::atomic<int> m_calls{0};
};

TEST(StuckService, ActionsEndInTheirBoundWithTheWindowPaintingReadsInTheirs)
{
    const CPrivateBus& bus = SharedBus();
    if (bus.Address().empty())
        GTEST_SKIP() << "no dbus-daemon to start a private bus";
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.Address().c_str(), 1);
    KeepApplication();

    const QString service = QStringLiteral("org.example.Stuck");
    QDBusConnection own =
        QDBusConnection::connectToBus(QString::fromStdString(bus.Address()), "stuck-service");
    ASSERT_TRUE(own.isConnected());
    CStuckService stuck;
    ASSERT_TRUE(own.registerVirtualObject("/", &stuck, QDBusConnection::SubPath));
    ASSERT_TRUE(own.registerService(service));
    const auto call = [&](const char* member)
    { return QDBusMessage::createMethodCall(service, "/org/example/Stuck", service, member); };

    // An action waits in the wait loop: what a window needs (its timers, its repaints) goes
    // on until the bound ends the wait.
    constexpr std::chrono::milliseconds ACTION_LIMIT{1500};
    int ticks = 0;
    QTimer painter;
    QObject::connect(&painter, &QTimer::timeout, [&] { ++ticks; });
    painter.start(50);
    auto start = std::chrono::steady_clock::now();
    auto result = LiveSystemBus()->Call(call("Renew"), ACTION_LIMIT);
    auto took = std::chrono::steady_clock::now() - start;
    painter.stop();
    EXPECT_FALSE(result.Ok());
    EXPECT_EQ(result.Error(), static_cast<DWORD>(ERROR_TIMEOUT));
    // Qt's own timer of the same length, started as the call went out, may end it sooner.
    EXPECT_GE(took, ACTION_LIMIT - std::chrono::milliseconds(100));
    EXPECT_LT(took, ACTION_LIMIT + std::chrono::milliseconds(1000));
    EXPECT_GE(ticks, 15) << "the window stood still while the action waited";
    EXPECT_EQ(stuck.Calls(), 1) << "the call never reached the service";

    // A read ends in the read bound, and the stuck service is then left alone for a while.
    start = std::chrono::steady_clock::now();
    result = LiveSystemBus()->Call(call("Describe"), DBUS_READ_LIMIT);
    took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.Error(), static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_LT(took, DBUS_READ_LIMIT + std::chrono::milliseconds(500));
    start = std::chrono::steady_clock::now();
    result = LiveSystemBus()->Call(call("Describe"), DBUS_READ_LIMIT);
    EXPECT_EQ(result.Error(), static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    // The service's own connection delivers in this thread's event loop.
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
         std::chrono::steady_clock::now() < until;)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(stuck.Calls(), 2) << "the stuck service was asked again";
    own.unregisterService(service);
}

// Takes every call made to it and never answers.
class CSilentObject : public QDBusVirtualObject
{
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
};

TEST(BusQuestions, SilentServiceHoldsAReadNoLongerThanItsBound)
{
    const CPrivateBus& bus = SharedBus();
    if (bus.Address().empty())
        GTEST_SKIP() << "no dbus-daemon to start a private bus";
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.Address().c_str(), 1);

    struct SCase
    {
        const char* What;
        const char* Service;
        bool Application; // asked from a window program's thread, which must keep serving
    };
    const SCase cases[] = {
        {"from a thread without the application's events", "org.example.SilentOne", false},
        {"from the application's thread", "org.example.SilentTwo", true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.What);
        KeepApplication();
        QDBusConnection service = QDBusConnection::connectToBus(
            QString::fromStdString(bus.Address()), QString::fromLatin1(c.Service));
        CSilentObject silent;
        ASSERT_TRUE(service.registerService(QString::fromLatin1(c.Service)));
        ASSERT_TRUE(
            service.registerVirtualObject(QStringLiteral("/"), &silent, QDBusConnection::SubPath));
        int served = 0;
        QTimer tick;
        if (c.Application)
        {
            QObject::connect(&tick, &QTimer::timeout, [&] { ++served; });
            tick.start(50);
        }

        const auto ask = [&]
        {
            return AskFrom(c.Application,
                           [&]
                           {
                               return LiveSystemBus()->Call(
                                   QDBusMessage::createMethodCall(
                                       QString::fromLatin1(c.Service), QStringLiteral("/"),
                                       QStringLiteral("org.example.Silent"), QStringLiteral("Ask")),
                                   DBUS_READ_LIMIT);
                           });
        };
        const auto start = std::chrono::steady_clock::now();
        const auto first = ask();
        const auto waited = std::chrono::steady_clock::now() - start;
        ASSERT_FALSE(first.Ok());
        EXPECT_EQ(first.Error(), static_cast<DWORD>(ERROR_TIMEOUT));
        EXPECT_GE(waited, DBUS_READ_LIMIT - Milliseconds(100));
        EXPECT_LT(waited, DBUS_READ_LIMIT + Milliseconds(1000)) << "the read outlasted its bound";
        if (c.Application)
        {
            EXPECT_GE(served, 5) << "the window's events waited for the read";
        }

        // A service that let a read time out is not waited for again soon.
        const auto again = std::chrono::steady_clock::now();
        const auto second = ask();
        EXPECT_FALSE(second.Ok());
        EXPECT_LT(std::chrono::steady_clock::now() - again, DBUS_READ_LIMIT / 2);

        service.unregisterObject(QStringLiteral("/"));
        QDBusConnection::disconnectFromBus(QString::fromLatin1(c.Service));
    }
}

TEST(BusQuestions, AnsweredReadEndsWhenTheReplyComes)
{
    const CPrivateBus& bus = SharedBus();
    if (bus.Address().empty())
        GTEST_SKIP() << "no dbus-daemon to start a private bus";
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.Address().c_str(), 1);

    for (const bool application : {false, true})
    {
        SCOPED_TRACE(application ? "from the application's thread" : "from another thread");
        KeepApplication();
        const auto start = std::chrono::steady_clock::now();
        const auto id =
            AskFrom(application,
                    [&]
                    {
                        return LiveSystemBus()->Call(
                            QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                           QStringLiteral("/org/freedesktop/DBus"),
                                                           QStringLiteral("org.freedesktop.DBus"),
                                                           QStringLiteral("GetId")),
                            DBUS_READ_LIMIT);
                    });
        EXPECT_TRUE(id.Ok());
        // A wait the reply did not end would last until the bound.
        EXPECT_LT(std::chrono::steady_clock::now() - start, DBUS_READ_LIMIT / 2);
    }
}

} // namespace
