// A client daemon started again under systemd is the system's service manager's to start:
// the service whose main process it was is restarted, any other daemon becomes a transient
// system service with its command line. Nothing is spawned by the layer itself there, so
// the daemon never carries its caller's process context.
#include "vc0_clients.h"
#include "clients/dhclient/dhclient.h"
#include "clients/dhcpcd/dhcpcd.h"
#include "system/service_manager.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace
{

const std::string UNIT_PATH = "/org/freedesktop/systemd1/unit/x";

// systemd as the recorded bus answers for it: the units by the pids they hold, their main
// pids and Ids, and the state each unit reaches once started.
struct SFakeSystemd
{
    std::map<int, std::pair<std::string, int>> UnitOfPid; // pid -> unit Id, its MainPID
    std::string StateAfterStart = "active";
    std::optional<std::string> Version; // the manager's; unset: it does not answer
    std::function<void()> OnStart;      // what the started daemon does
    std::function<void()> OnAsked;      // what happens while GetUnitByPID's answer is on its way
    std::vector<SBusCall> Starts;

    CResult<CBusValues> Answer(const SBusCall& call)
    {
        const std::string& member = call.Member;
        if (member == "GetUnitByPID")
        {
            // The manager declares the pid a "u": any other type is refused on the bus.
            EXPECT_EQ(call.Arguments.at(0).Type(), "u");
            const auto unit = UnitOfPid.find(static_cast<int>(call.Arguments.at(0).Number()));
            if (unit == UnitOfPid.end())
                return SFailure{ERROR_NOT_FOUND};
            m_asked = unit->second;
            if (OnAsked)
                OnAsked();
            return CBusValues{CBusValue::ObjectPath(UNIT_PATH)};
        }
        if (member == "GetUnit")
            return CBusValues{CBusValue::ObjectPath(UNIT_PATH)};
        if (member == "Get")
        {
            const std::string& name = call.Arguments.at(1).Text();
            if (name == "Id")
                return CBusValues{CBusValue::String(m_asked.first)};
            if (name == "MainPID")
                return CBusValues{CBusValue::UInt32(static_cast<std::uint32_t>(m_asked.second))};
            if (name == "ActiveState")
                return CBusValues{CBusValue::String(StateAfterStart)};
            if (name == "Version" && Version)
                return CBusValues{CBusValue::String(*Version)};
        }
        if (member == "RestartUnit" || member == "StartTransientUnit")
        {
            Starts.push_back(call);
            if (OnStart)
                OnStart();
            return CBusValues{CBusValue::ObjectPath("/org/freedesktop/systemd1/job/1")};
        }
        return SFailure{ERROR_NOT_SUPPORTED};
    }

private:
    std::pair<std::string, int> m_asked;
};

void AnswerAs(CRecordedSystem& system, SFakeSystemd& systemd)
{
    system.Bus->Answer = [&](const SBusCall& call) { return systemd.Answer(call); };
}

// A transient unit's properties, as StartTransientUnit's a(sv) sends them: name -> the
// variant's content.
std::map<std::string, CBusValue> Properties(const SBusCall& start)
{
    std::map<std::string, CBusValue> properties;
    EXPECT_EQ(start.Arguments.at(2).Type(), "a(sv)");
    EXPECT_EQ(start.Arguments.at(3).Type(), "a(sa(sv))");
    for (const CBusValue& property : start.Arguments.at(2).Items())
    {
        EXPECT_EQ(property.Items().at(1).Type(), "v");
        properties[property.Items().at(0).Text()] = property.Items().at(1).Content();
    }
    return properties;
}

Command Words(const CBusValue& list)
{
    Command words;
    for (const CBusValue& word : list.Items())
        words.push_back(word.Text());
    return words;
}

// ExecStart's or ExecStartEx's command lines, each as its words.
std::vector<Command> ExecStart(const CBusValue& value)
{
    std::vector<Command> commands;
    for (const CBusValue& exec : value.Items())
        commands.push_back(Words(exec.Items().at(1)));
    return commands;
}

TEST(DaemonServices, WhoseServiceADaemonIs)
{
    const struct
    {
        const char* Name;
        bool Systemd;
        std::optional<std::pair<std::string, int>> Unit; // of pid 400
        std::string Service;
        // The daemon ends between the question and the answer, and a process whose unit Unit
        // is (its main process) takes its pid.
        bool EndsWhileAsked = false;
    } cases[] = {
        {"no systemd", false, std::pair<std::string, int>{"dhcpcd.service", 400}, ""},
        {"a service's main process", true, std::pair<std::string, int>{"dhcpcd.service", 400},
         "dhcpcd.service"},
        {"started by a service, not its main process", true,
         std::pair<std::string, int>{"networking.service", 0}, ""},
        {"in a user's session", true, std::pair<std::string, int>{"session-2.scope", 0}, ""},
        {"in no unit", true, std::nullopt, ""},
        {"ended while asked, its pid another service's", true,
         std::pair<std::string, int>{"cron.service", 400}, "", true},
    };
    for (const auto& c : cases)
    {
        CFixtureTree tree;
        if (c.Systemd)
            tree.Write("/run/systemd/system/.keep", "");
        CRecordedSystem system(tree.Root());
        system.Programs->Alive = {400};
        const std::optional<CProcessHandle> daemon = system.Programs->Open(400);
        ASSERT_TRUE(daemon) << c.Name;
        SFakeSystemd systemd;
        if (c.Unit)
            systemd.UnitOfPid[400] = *c.Unit;
        if (c.EndsWhileAsked)
            systemd.OnAsked = [&]
            {
                system.Programs->End(400);
                system.Programs->Alive.insert(400);
            };
        AnswerAs(system, systemd);
        const SDaemonOrigin origin = DaemonOrigin(system.Access, &*daemon);
        EXPECT_EQ(origin.Systemd, c.Systemd) << c.Name;
        EXPECT_EQ(origin.Service, c.Service) << c.Name;
        if (!c.Systemd)
        {
            EXPECT_TRUE(system.Bus->Calls.empty()) << c.Name;
        }
    }
}

TEST(DaemonServices, AReleasedDaemonComesBackAsATransientService)
{
    const struct
    {
        const char* Name;
        std::string State;
        DWORD Result;
    } cases[] = {
        {"its service comes up", "active", NO_ERROR},
        {"its service fails", "failed", ERROR_SERVICE_NOT_ACTIVE},
    };
    for (const auto& c : cases)
    {
        CFixtureTree tree;
        tree.Link("/proc/thread-self/ns/net", "net:[4026531840]");
        tree.Write("/etc/dhcpcd.conf", "option netbios_name_servers\n");
        tree.Write("/run/systemd/system/.keep", "");
        CRecordedSystem system(tree.Root());
        system.Clock->Time = RECORDED_NOW;
        system.Programs->Installed = {"/usr/sbin/dhcpcd"};
        SFakeSystemd systemd;
        systemd.StateAfterStart = c.State;
        systemd.OnStart = [&]
        {
            if (c.Result == NO_ERROR)
                tree.CopyFixture("dhcpcd/vc0.lease", DhcpcdLeaseFile("vc0"));
        };
        AnswerAs(system, systemd);
        CReleasedLinks released(system.Access.Files());
        const Command start{"/usr/sbin/dhcpcd", "-4", "-f", "/etc/dhcpcd.conf", "--", "vc0"};
        released.Remember({VC0.Index, "vc0", "dhcpcd", 1700000000, start});
        const CProcessTable processes(system.Access, {{"dhcpcd", DHCPCD_PROGRAM}});
        CDhcpcd client(system.Access, processes, released);

        EXPECT_EQ(client.Renew(VC0), c.Result) << c.Name;
        EXPECT_TRUE(system.Programs->Runs.empty()) << c.Name << ": the layer ran it itself";
        ASSERT_EQ(systemd.Starts.size(), 1u) << c.Name;
        const SBusCall& call = systemd.Starts.front();
        EXPECT_EQ(call.Member, "StartTransientUnit") << c.Name;
        EXPECT_TRUE(call.Arguments.at(0).Text().starts_with(
            "dhcpcd-vc0-" + std::to_string(RECORDED_NOW) + "-" + std::to_string(::getpid()) + "-"))
            << c.Name << ": " << call.Arguments.at(0).Text();
        EXPECT_TRUE(call.Arguments.at(0).Text().ends_with(".service")) << c.Name;
        const auto properties = Properties(call);
        ASSERT_TRUE(properties.count("ExecStart")) << c.Name;
        EXPECT_EQ(properties.at("ExecStart").Type(), "a(sasb)") << c.Name;
        EXPECT_EQ(ExecStart(properties.at("ExecStart")), std::vector<Command>{start}) << c.Name;
        EXPECT_EQ(properties.at("Type").Text(), "forking") << c.Name;
        EXPECT_EQ(properties.at("KillMode").Text(), "process") << c.Name;
        // A link whose client did not come back is still released, as the user left it.
        EXPECT_EQ(released.Find(VC0.Index, "vc0").has_value(), c.Result != NO_ERROR) << c.Name;
    }
}

TEST(DaemonServices, AServicesDaemonIsRestartedByItsService)
{
    CFixtureTree tree;
    tree.Write("/run/systemd/system/.keep", "");
    DhclientOfVc0(tree);
    CRecordedSystem system(tree.Root());
    system.Programs->Installed = {"/usr/sbin/dhclient"};
    system.Programs->Alive = {300};
    system.Programs->OnSignal = [&](int pid, int) { system.Programs->End(pid); };
    system.Clock->Time = RECORDED_NOW;
    SFakeSystemd systemd;
    systemd.UnitOfPid[300] = {"dhclient@vc0.service", 300};
    // The service's daemon binds: a lease obtained now.
    systemd.OnStart = [&]
    {
        tree.Write(DHCLIENT_VC0_LEASES,
                   "lease {\n  interface \"vc0\";\n  fixed-address 192.168.77.10;\n"
                   "  option subnet-mask 255.255.255.0;\n"
                   "  option dhcp-server-identifier 192.168.77.2;\n"
                   "  option dhcp-lease-time 600;\n  expire epoch " +
                       std::to_string(RECORDED_NOW + 600) + ";\n}\n");
    };
    AnswerAs(system, systemd);
    CReleasedLinks released(system.Access.Files());
    const CProcessTable processes(system.Access, {{"dhclient", DHCLIENT_PROGRAM}});
    CDhclient client(system.Access, processes, released);
    ASSERT_TRUE(client.Manages(VC0));

    EXPECT_EQ(client.Renew(VC0), NO_ERROR);
    // The daemon was stopped as before; its start is the service's.
    EXPECT_EQ(system.Programs->Signals, (std::vector<std::pair<int, int>>{{300, SIGTERM}}));
    ASSERT_EQ(system.Programs->Runs.size(), 1u);
    const Command& stop = system.Programs->Runs.front();
    EXPECT_NE(std::find(stop.begin(), stop.end(), "-x"), stop.end());
    ASSERT_EQ(systemd.Starts.size(), 1u);
    EXPECT_EQ(systemd.Starts.front().Member, "RestartUnit");
    EXPECT_EQ(systemd.Starts.front().Arguments.at(0).Text(), "dhclient@vc0.service");
}

// systemd expands $NAME and ${NAME} in ExecStart's words: a word of the stored command reaches
// the daemon as it was only when sent with the flag that stops that, or with each "$" doubled
// where the manager predates ExecStartEx.
TEST(DaemonServices, ATransientServicesWordsReachItUnexpanded)
{
    const Command command{"/usr/sbin/dhclient", "-nw", "-pf", "/run/dhclient.$X${Y}.pid", "$X${Y}"};
    const Command doubled{"/usr/sbin/dhclient", "-nw", "-pf", "/run/dhclient.$$X$${Y}.pid",
                          "$$X$${Y}"};
    const struct
    {
        const char* Name;
        std::optional<std::string> Version;
        std::string Property;
        std::string Type; // as the manager declares the property
        Command Words;
    } cases[] = {
        {"Debian 12's systemd", "252.38-1~deb12u1", "ExecStartEx", "a(sasas)", command},
        {"Debian 13's systemd", "257.9-1~deb13u1", "ExecStartEx", "a(sasas)", command},
        {"one before ExecStartEx", "242", "ExecStart", "a(sasb)", doubled},
        {"one that does not say", std::nullopt, "ExecStart", "a(sasb)", doubled},
    };
    for (const auto& c : cases)
    {
        CFixtureTree tree;
        CRecordedSystem system(tree.Root());
        SFakeSystemd systemd;
        systemd.Version = c.Version;
        AnswerAs(system, systemd);
        SDaemonOrigin origin;
        origin.Systemd = true;

        EXPECT_EQ(StartDaemon(system.Access, origin, command, "dhclient", COMMAND_LIMIT), NO_ERROR)
            << c.Name;
        ASSERT_EQ(systemd.Starts.size(), 1u) << c.Name;
        const auto properties = Properties(systemd.Starts.front());
        EXPECT_EQ(properties.count("ExecStart") + properties.count("ExecStartEx"), 1u) << c.Name;
        ASSERT_TRUE(properties.count(c.Property)) << c.Name;
        const CBusValue& value = properties.at(c.Property);
        EXPECT_EQ(value.Type(), c.Type) << c.Name;
        ASSERT_EQ(value.Items().size(), 1u) << c.Name;
        const CBusValue& exec = value.Items().front();
        const std::string path = exec.Items().at(0).Text();
        const Command words = Words(exec.Items().at(1));
        if (c.Property == "ExecStartEx")
        {
            const Command flags = Words(exec.Items().at(2));
            EXPECT_NE(std::find(flags.begin(), flags.end(), "no-env-expand"), flags.end())
                << c.Name;
        }
        else
            EXPECT_FALSE(exec.Items().at(2).Truth()) << c.Name << ": a failure would be ignored";
        EXPECT_EQ(path, "/usr/sbin/dhclient") << c.Name;
        EXPECT_EQ(words, c.Words) << c.Name;
    }
}

// The unit of a daemon that just ended may not be collected yet when the same daemon is
// started again within the second: each start names a unit of its own.
TEST(DaemonServices, EachTransientStartNamesAUnitOfItsOwn)
{
    CFixtureTree tree;
    CRecordedSystem system(tree.Root());
    system.Clock->Time = RECORDED_NOW;
    SFakeSystemd systemd;
    AnswerAs(system, systemd);
    SDaemonOrigin origin;
    origin.Systemd = true;
    const Command command{"/usr/sbin/dhclient", "-nw", "vc0"};

    for (int start = 0; start < 2; ++start)
        ASSERT_EQ(StartDaemon(system.Access, origin, command, "dhclient-vc0", COMMAND_LIMIT),
                  NO_ERROR);
    ASSERT_EQ(systemd.Starts.size(), 2u);
    const std::string first = systemd.Starts[0].Arguments.at(0).Text();
    const std::string second = systemd.Starts[1].Arguments.at(0).Text();
    EXPECT_NE(first, second);
    for (const std::string& unit : {first, second})
        EXPECT_TRUE(unit.ends_with(".service")) << unit;
}

TEST(DaemonServices, UnitNamesTakeAnyLinkName)
{
    EXPECT_EQ(ServiceName("dhclient-eth0"), "dhclient-eth0");
    EXPECT_EQ(ServiceName("dhcpcd-wl p/0"), "dhcpcd-wl\\x20p\\x2f0");
    EXPECT_EQ(ServiceName(".hidden"), "\\x2ehidden");
}

} // namespace
