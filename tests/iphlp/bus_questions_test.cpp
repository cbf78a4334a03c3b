// One dialog start asks each daemon on the system bus once: the host read that follows the
// adapter read answers from the same view of the DHCP clients. A service that takes a read
// and never answers holds it no longer than the read's bound. Its own program, so that the
// layer's bus connection is made to a private bus this test starts, on which neither
// NetworkManager nor networkd runs: the bus daemon answers each question for them, and every
// answer still counts as a round trip.
#include "api/linux_backend.h"
#include "system/bus/dbus_call.h"
#include "testing/counting_bus.h"

#include "system/bus/dbus_connection.h"

#include <wait_hook.h>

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

// The hook a window program installs, counting the calls of the thread that waits: the
// window it would serve.
thread_local int t_served = 0;

void CountServed(std::chrono::milliseconds)
{
    ++t_served;
}

// Runs ask in a thread of its own, as the helper and the tools ask, or in this one, where a
// window program's wait hook must keep serving its windows meanwhile.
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

// A service on the private bus, served by a thread of its own: it takes every call made to
// it and never answers, as a daemon stuck in a hook, or answers each with its own arguments.
class CStuckService
{
public:
    enum class EAnswer
    {
        Never,
        Echo,
    };

    CStuckService(const std::string& address, const std::string& name,
                  EAnswer answer = EAnswer::Never)
        : m_answer(answer)
    {
        SBusConnect connect = ConnectBus(address, std::chrono::seconds(5));
        if (connect.State != EBusConnect::Ready ||
            sd_bus_request_name(connect.Bus.get(), name.c_str(), 0) < 0 ||
            sd_bus_add_filter(connect.Bus.get(), nullptr, &CStuckService::Take, this) < 0)
            return;
        m_bus = std::move(connect.Bus);
        m_serve = std::thread(
            [this]
            {
                while (!m_stop)
                    if (sd_bus_process(m_bus.get(), nullptr) == 0)
                        sd_bus_wait(m_bus.get(), 20000);
            });
    }
    ~CStuckService()
    {
        m_stop = true;
        if (m_serve.joinable())
            m_serve.join();
    }
    CStuckService(const CStuckService&) = delete;
    CStuckService& operator=(const CStuckService&) = delete;

    bool Serving() const { return m_bus != nullptr; }
    int Calls() const { return m_calls; }

private:
    static int Take(sd_bus_message* message, void* self, sd_bus_error*)
    {
        std::uint8_t type = 0;
        if (sd_bus_message_get_type(message, &type) < 0 || type != SD_BUS_MESSAGE_METHOD_CALL)
            return 0;
        auto* service = static_cast<CStuckService*>(self);
        ++service->m_calls;
        if (service->m_answer == EAnswer::Echo)
        {
            sd_bus_message* reply = nullptr;
            if (sd_bus_message_new_method_return(message, &reply) >= 0)
            {
                const CBusMessagePtr owned(reply);
                if (sd_bus_message_rewind(message, 1) >= 0 &&
                    sd_bus_message_copy(reply, message, 1) >= 0)
                    sd_bus_send(nullptr, reply, nullptr);
            }
        }
        return 1;
    }

    EAnswer m_answer;
    CBusPtr m_bus;
    std::thread m_serve;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_calls{0};
};

SBusCall Ask(const std::string& service, const char* member)
{
    return {service, "/org/example/Stuck", service, member, {}};
}

TEST(StuckService, ActionsEndInTheirBoundWithTheWindowPaintingReadsInTheirs)
{
    const CPrivateBus& bus = SharedBus();
    if (bus.Address().empty())
        GTEST_SKIP() << "no dbus-daemon to start a private bus";
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.Address().c_str(), 1);
    SetWaitHook(&CountServed);

    const std::string service = "org.example.Stuck";
    const CStuckService stuck(bus.Address(), service);
    ASSERT_TRUE(stuck.Serving());

    // An action waits in the wait loop: what a window needs (its timers, its repaints) goes
    // on until the bound ends the wait.
    constexpr std::chrono::milliseconds ACTION_LIMIT{1500};
    t_served = 0;
    auto start = std::chrono::steady_clock::now();
    auto result = LiveSystemBus()->Call(Ask(service, "Renew"), ACTION_LIMIT);
    auto took = std::chrono::steady_clock::now() - start;
    const int ticks = t_served;
    EXPECT_FALSE(result.Ok());
    EXPECT_EQ(result.Error(), static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_GE(took, ACTION_LIMIT - std::chrono::milliseconds(100));
    EXPECT_LT(took, ACTION_LIMIT + std::chrono::milliseconds(1000));
    // At least every 50 ms, as a window's repaint needs.
    EXPECT_GE(ticks, 30) << "the window stood still while the action waited";
    EXPECT_EQ(stuck.Calls(), 1) << "the call never reached the service";

    // A read ends in the read bound, and the stuck service is then left alone for a while.
    start = std::chrono::steady_clock::now();
    result = LiveSystemBus()->Call(Ask(service, "Describe"), DBUS_READ_LIMIT);
    took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.Error(), static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_LT(took, DBUS_READ_LIMIT + std::chrono::milliseconds(500));
    start = std::chrono::steady_clock::now();
    result = LiveSystemBus()->Call(Ask(service, "Describe"), DBUS_READ_LIMIT);
    EXPECT_EQ(result.Error(), static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(stuck.Calls(), 2) << "the stuck service was asked again";
    SetWaitHook(nullptr);
}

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
    SetWaitHook(&CountServed);
    const SCase cases[] = {
        {"from a thread without the application's events", "org.example.SilentOne", false},
        {"from the application's thread", "org.example.SilentTwo", true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.What);
        const CStuckService silent(bus.Address(), c.Service);
        ASSERT_TRUE(silent.Serving());
        t_served = 0;

        const auto ask = [&]
        {
            return AskFrom(
                c.Application,
                [&] { return LiveSystemBus()->Call(Ask(c.Service, "Ask"), DBUS_READ_LIMIT); });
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
            EXPECT_GE(t_served, 20) << "the window's events waited for the read";
        }

        // A service that let a read time out is not waited for again soon.
        const auto again = std::chrono::steady_clock::now();
        const auto second = ask();
        EXPECT_FALSE(second.Ok());
        EXPECT_LT(std::chrono::steady_clock::now() - again, DBUS_READ_LIMIT / 2);
    }
    SetWaitHook(nullptr);
}

// What the clients send (StartTransientUnit's properties, ActivateConnection's paths, the pid,
// the link's index) and what daemons answer (dictionaries, variants) go over the bus and
// come back as they were.
TEST(BusQuestions, ValuesArriveAsTheyWereSent)
{
    const CPrivateBus& bus = SharedBus();
    if (bus.Address().empty())
        GTEST_SKIP() << "no dbus-daemon to start a private bus";
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.Address().c_str(), 1);
    const std::string service = "org.example.Echo";
    const CStuckService echo(bus.Address(), service, CStuckService::EAnswer::Echo);
    ASSERT_TRUE(echo.Serving());

    const auto strings = [](std::vector<std::string> words)
    {
        CBusValues items;
        for (std::string& word : words)
            items.push_back(CBusValue::String(std::move(word)));
        return CBusValue::Array("s", std::move(items));
    };
    const CBusValue exec = CBusValue::Array(
        "(sasas)", {CBusValue::Struct({CBusValue::String("/usr/sbin/dhclient"),
                                       strings({"/usr/sbin/dhclient", "$X${Y}", "wlp 0 ü"}),
                                       strings({"no-env-expand"})})});
    const CBusValue properties = CBusValue::Array(
        "(sv)", {CBusValue::Struct(
                     {CBusValue::String("Type"), CBusValue::Variant(CBusValue::String("forking"))}),
                 CBusValue::Struct({CBusValue::String("ExecStartEx"), CBusValue::Variant(exec)})});
    const CBusValue options =
        CBusValue::Dict("s", "v",
                        {{"expiry", CBusValue::Variant(CBusValue::String("1700000600"))},
                         {"Managed", CBusValue::Variant(CBusValue::Bool(true))},
                         {"Stamp", CBusValue::Variant(CBusValue::UInt64(std::uint64_t{1} << 63))}});
    const CBusValues sent = {CBusValue::String("dhclient-vc0.service"),
                             properties,
                             CBusValue::Array("(sa(sv))", {}),
                             CBusValue::ObjectPath("/"),
                             CBusValue::UInt32(4000000000u),
                             CBusValue::Int32(-7),
                             CBusValue::Int64(-(std::int64_t{1} << 40)),
                             CBusValue::Double(0.25),
                             options};

    const auto reply =
        LiveSystemBus()->Call({service, "/", service, "Echo", sent}, DBUS_READ_LIMIT);
    ASSERT_TRUE(reply.Ok()) << reply.Error();
    const CBusValues& got = reply.Value();
    ASSERT_EQ(got.size(), sent.size());
    EXPECT_EQ(got[0].Text(), "dhclient-vc0.service");
    ASSERT_EQ(got[1].Items().size(), 2u);
    EXPECT_EQ(got[1].Items()[0].Items()[0].Text(), "Type");
    EXPECT_EQ(got[1].Items()[0].Items()[1].Text(), "forking") << "variants arrive unwrapped";
    const CBusValue& execBack = got[1].Items()[1].Items()[1];
    EXPECT_EQ(execBack.Type(), "a(sasas)");
    ASSERT_EQ(execBack.Items().size(), 1u);
    EXPECT_EQ(execBack.Items()[0].Items()[1].Items()[1].Text(), "$X${Y}");
    EXPECT_EQ(execBack.Items()[0].Items()[1].Items()[2].Text(), "wlp 0 ü");
    EXPECT_EQ(execBack.Items()[0].Items()[2].Items()[0].Text(), "no-env-expand");
    EXPECT_EQ(got[2].Type(), "a(sa(sv))");
    EXPECT_TRUE(got[2].Items().empty());
    EXPECT_EQ(got[3].Type(), "o");
    EXPECT_EQ(got[3].Text(), "/");
    EXPECT_EQ(got[4].Number(), 4000000000);
    EXPECT_EQ(got[5].Number(), -7);
    EXPECT_EQ(got[6].Number(), -(std::int64_t{1} << 40));
    EXPECT_EQ(got[7].Real(), 0.25);
    EXPECT_EQ(got[8]["expiry"].Text(), "1700000600");
    EXPECT_TRUE(got[8]["Managed"].Truth());
    EXPECT_EQ(static_cast<std::uint64_t>(got[8]["Stamp"].Number()), std::uint64_t{1} << 63);
    EXPECT_FALSE(got[8]["absent"].Present());

    // A text the bus cannot carry is refused before anything is sent.
    const auto refused = LiveSystemBus()->Call(
        {service, "/", service, "Echo", {CBusValue::String(std::string("a\0b", 3))}},
        DBUS_READ_LIMIT);
    EXPECT_EQ(refused.Error(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    const auto noUtf8 = LiveSystemBus()->Call(
        {service, "/", service, "Echo", {CBusValue::String("\xff\xfe")}}, DBUS_READ_LIMIT);
    EXPECT_EQ(noUtf8.Error(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(echo.Calls(), 1);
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
        const auto start = std::chrono::steady_clock::now();
        const auto id = AskFrom(application,
                                [&]
                                {
                                    return LiveSystemBus()->Call({"org.freedesktop.DBus",
                                                                  "/org/freedesktop/DBus",
                                                                  "org.freedesktop.DBus",
                                                                  "GetId",
                                                                  {}},
                                                                 DBUS_READ_LIMIT);
                                });
        ASSERT_TRUE(id.Ok());
        ASSERT_EQ(id.Value().size(), 1u);
        EXPECT_EQ(id.Value().front().Text().size(), 32u) << "the bus's id, as text";
        // A wait the reply did not end would last until the bound.
        EXPECT_LT(std::chrono::steady_clock::now() - start, DBUS_READ_LIMIT / 2);
    }
}

} // namespace
