// quorvelctl's command line, its Release and Renew through the dialog's calls, and the exit
// status and message of every kind of bad input.
#include "command_line.h"
#include "ctl_support.h"

#include <gtest/gtest.h>

namespace
{

std::string SystemText(DWORD error)
{
    char* buffer = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, error, LANG_USER_DEFAULT, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    std::string text = buffer ? buffer : "";
    LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

TEST(CtlCommandLine, EveryFormItTakes)
{
    const struct
    {
        std::vector<std::string> Arguments;
        ECtlCommand Command;
        bool Json, All;
        std::vector<std::string> Links;
    } rows[] = {
        {{}, ECtlCommand::Show, false, false, {}},
        {{"show"}, ECtlCommand::Show, false, false, {}},
        {{"eth0", "wlan0"}, ECtlCommand::Show, false, false, {"eth0", "wlan0"}},
        {{"--json", "show", "eth0"}, ECtlCommand::Show, true, false, {"eth0"}},
        {{"show", "-j"}, ECtlCommand::Show, true, false, {}},
        {{"show", "show"}, ECtlCommand::Show, false, false, {"show"}},
        {{"eth0", "renew"}, ECtlCommand::Show, false, false, {"eth0", "renew"}},
        {{"--", "release"}, ECtlCommand::Show, false, false, {"release"}},
        {{"--", "-r"}, ECtlCommand::Show, false, false, {"-r"}},
        {{"release", "--all"}, ECtlCommand::Release, false, true, {}},
        {{"--all", "renew"}, ECtlCommand::Renew, false, true, {}},
        {{"renew", "--json", "eth0", "--", "-r", "--all"},
         ECtlCommand::Renew,
         true,
         false,
         {"eth0", "-r", "--all"}},
        {{"release", "--", "--"}, ECtlCommand::Release, false, false, {"--"}},
        {{"--help"}, ECtlCommand::Help, false, false, {}},
        {{"release", "eth0", "-h"}, ECtlCommand::Help, false, false, {}},
        {{"--version"}, ECtlCommand::Version, false, false, {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(::testing::PrintToString(row.Arguments));
        const SParsed parsed = ParseCommandLine(row.Arguments);
        ASSERT_EQ(parsed.Error, "");
        EXPECT_EQ(parsed.Line.Command, row.Command);
        if (row.Command == ECtlCommand::Help || row.Command == ECtlCommand::Version)
            continue;
        EXPECT_EQ(parsed.Line.Json, row.Json);
        EXPECT_EQ(parsed.Line.All, row.All);
        EXPECT_EQ(parsed.Line.Links, row.Links);
    }
}

class CtlCommands : public ::testing::Test
{
protected:
    CtlCommands()
    {
        m_fake.Host.HostName = "desk";
        m_fake.Adapters = {DhcpAdapter(2, "eth0", DHCP_CLIENT_DHCPCD), StaticAdapter(3, "eth1"),
                           DhcpAdapter(4, "wlan0", DHCP_CLIENT_NETWORKMANAGER)};
        m_fake.Interfaces = CFakeIpHelper::InterfacesOf(m_fake.Adapters);
    }

    std::vector<std::pair<ULONG, EIpHelperCall>> Changes() const
    {
        std::vector<std::pair<ULONG, EIpHelperCall>> changes;
        for (const CFakeIpHelper::SChange& change : m_fake.Changes())
            changes.emplace_back(change.Index, change.Call);
        return changes;
    }

    CFakeIpHelper m_fake;
    CIpHelperBackendGuard m_guard{m_fake};
};

TEST_F(CtlCommands, BadInputChangesNothingAndSaysWhy)
{
    const struct
    {
        std::vector<std::string> Arguments;
        int Status;
        const char* Says;
    } rows[] = {
        {{"show", "eth9"}, CTL_USAGE, "no link named 'eth9'; the links are: eth0, eth1, wlan0\n"},
        {{"release", "eth0", "eth9", "lo"},
         CTL_USAGE,
         "no links named 'eth9', 'lo'; the links are: eth0, eth1, wlan0\n"},
        {{"renew", ""}, CTL_USAGE, "an empty link name"},
        {{"show", ""}, CTL_USAGE, "an empty link name"},
        {{"release", "-r"}, CTL_USAGE, "unknown option '-r'"},
        {{"-r"}, CTL_USAGE, "unknown option '-r'"},
        {{"--help", "--bogus"}, CTL_USAGE, "unknown option '--bogus'"},
        {{"release", "--", "-r"}, CTL_USAGE, "no link named '-r'"},
        {{"release"}, CTL_USAGE, "name the links to change, or give --all"},
        {{"renew", "--all", "eth0"}, CTL_USAGE, "not both"},
        {{"show", "--all"}, CTL_USAGE, "--all goes with release or renew"},
        {{"--all"}, CTL_USAGE, "--all goes with release or renew"},
        {{"release", "eth1"}, CTL_FAILED, "eth1: DHCP is not enabled on this adapter\n"},
        {{"renew", "eth0", "eth1"}, CTL_FAILED, "eth1: DHCP is not enabled on this adapter\n"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(::testing::PrintToString(row.Arguments));
        const SCtlRun run = RunWith(row.Arguments);
        EXPECT_EQ(run.Status, row.Status);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err.rfind("quorvelctl: ", 0), 0u) << run.Err;
        EXPECT_NE(run.Err.find(row.Says), std::string::npos) << run.Err;
        EXPECT_TRUE(Changes().empty());
    }
}

TEST_F(CtlCommands, AllOnAHostWithoutDhcpChangesNothing)
{
    m_fake.Adapters = {StaticAdapter(3, "eth1")};
    m_fake.Interfaces = CFakeIpHelper::InterfacesOf(m_fake.Adapters);
    for (const char* command : {"release", "renew"})
    {
        const SCtlRun run = RunWith({command, "--all"});
        EXPECT_EQ(run.Status, CTL_FAILED);
        EXPECT_EQ(run.Err, std::string("quorvelctl: no adapter has DHCP enabled: nothing to ") +
                               command + "\n");
    }
    m_fake.Adapters.clear();
    m_fake.Interfaces.clear();
    EXPECT_EQ(RunWith({"renew", "--all"}).Status, CTL_FAILED);
    const SCtlRun named = RunWith({"renew", "eth0"});
    EXPECT_EQ(named.Status, CTL_USAGE);
    EXPECT_NE(named.Err.find("the links are: none"), std::string::npos);
    EXPECT_TRUE(Changes().empty());
}

TEST_F(CtlCommands, ReleaseAndRenewCallEveryEntryOfTheLinksAsTheDialogsButtons)
{
    // A second entry with eth0's index: the dialog's buttons call each.
    m_fake.Interfaces.push_back({2, u"eth0:1"});
    using Call = EIpHelperCall;
    const struct
    {
        std::vector<std::string> Arguments;
        std::vector<std::pair<ULONG, EIpHelperCall>> Changes;
    } rows[] = {
        {{"release", "wlan0"}, {{4, Call::IpReleaseAddress}}},
        {{"renew", "eth0"}, {{2, Call::IpRenewAddress}, {2, Call::IpRenewAddress}}},
        {{"release", "wlan0", "eth0"},
         {{2, Call::IpReleaseAddress}, {2, Call::IpReleaseAddress}, {4, Call::IpReleaseAddress}}},
        {{"renew", "--all"},
         {{2, Call::IpRenewAddress}, {2, Call::IpRenewAddress}, {4, Call::IpRenewAddress}}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(::testing::PrintToString(row.Arguments));
        CFakeIpHelper fake;
        fake.Adapters = m_fake.Adapters;
        fake.Interfaces = m_fake.Interfaces;
        const CIpHelperBackendGuard guard(fake);
        const SCtlRun run = RunWith(row.Arguments);
        EXPECT_EQ(run.Status, CTL_SUCCESS) << run.Err;
        EXPECT_EQ(run.Err, "");
        std::vector<std::pair<ULONG, EIpHelperCall>> changes;
        for (const CFakeIpHelper::SChange& change : fake.Changes())
            changes.emplace_back(change.Index, change.Call);
        EXPECT_EQ(changes, row.Changes);
    }
}

TEST_F(CtlCommands, RenewPrintsTheNewAddressReleasePrintsNothing)
{
    m_fake.OnChange = [&](const CFakeIpHelper::SChange& change)
    {
        for (SAdapterRecord& adapter : m_fake.Adapters)
            if (adapter.Index == change.Index)
                adapter.IpAddresses = {{change.Call == EIpHelperCall::IpRenewAddress
                                            ? "10.9.0." + std::to_string(change.Index)
                                            : "0.0.0.0",
                                        "255.255.0.0"}};
    };
    SCtlRun run = RunWith({"renew", "--all"});
    EXPECT_EQ(run.Status, CTL_SUCCESS);
    EXPECT_EQ(run.Out, "eth0   10.9.0.2\nwlan0  10.9.0.4\n");
    run = RunWith({"release", "eth0"});
    EXPECT_EQ(run.Status, CTL_SUCCESS);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "");

    // The document of the links it changed, as show --json has them.
    run = RunWith({"--json", "release", "wlan0"});
    EXPECT_EQ(run.Status, CTL_SUCCESS);
    EXPECT_NE(run.Out.find("{\"host\":{\"host_name\":\"desk\""), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("\"name\":\"wlan0\",\"index\":4"), std::string::npos);
    EXPECT_NE(run.Out.find("\"ip_address\":\"0.0.0.0\""), std::string::npos);
    EXPECT_EQ(run.Out.find("eth0"), std::string::npos);
}

TEST_F(CtlCommands, EveryFailureIsOneLineWithTheLinkAndTheSystemsReason)
{
    // eth0's renewal times out; wlan0's goes through: the status says a failure.
    m_fake.FailCall(EIpHelperCall::IpRenewAddress, 1, ERROR_TIMEOUT);
    SCtlRun run = RunWith({"renew", "--all"});
    EXPECT_EQ(run.Status, CTL_FAILED);
    EXPECT_EQ(run.Err, "quorvelctl: eth0: " + SystemText(ERROR_TIMEOUT) + "\n");
    EXPECT_EQ(run.Out, "wlan0  192.168.1.6\n");
    EXPECT_EQ(Changes().size(), 2u);

    m_fake.FailCall(EIpHelperCall::IpReleaseAddress, 0, ERROR_ACCESS_DENIED);
    run = RunWith({"release", "eth0", "wlan0"});
    EXPECT_EQ(run.Status, CTL_FAILED);
    EXPECT_EQ(run.Err, "quorvelctl: eth0: " + SystemText(ERROR_ACCESS_DENIED) +
                           "\nquorvelctl: wlan0: " + SystemText(ERROR_ACCESS_DENIED) + "\n");
}

TEST_F(CtlCommands, UnreadableTablesAreFailuresWithTheSystemsReason)
{
    const struct
    {
        EIpHelperCall Call;
        std::vector<std::string> Arguments;
        const char* Says;
    } rows[] = {
        {EIpHelperCall::GetAdaptersInfo, {}, "cannot read the adapters: "},
        {EIpHelperCall::GetAdapterDhcpClient, {}, "cannot read the adapters: "},
        {EIpHelperCall::GetNetworkParams, {"--json"}, "cannot read the host's configuration: "},
        {EIpHelperCall::GetAdaptersInfo, {"renew", "eth0"}, "cannot read the adapters: "},
        {EIpHelperCall::GetInterfaceInfo,
         {"release", "--all"},
         "cannot read the interface table: "},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(::testing::PrintToString(row.Arguments));
        CFakeIpHelper fake;
        fake.Adapters = m_fake.Adapters;
        fake.Interfaces = m_fake.Interfaces;
        fake.FailCall(row.Call, 0, ERROR_NOT_ENOUGH_MEMORY);
        const CIpHelperBackendGuard guard(fake);
        const SCtlRun run = RunWith(row.Arguments);
        EXPECT_EQ(run.Status, CTL_FAILED);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err, "quorvelctl: " + std::string(row.Says) +
                               SystemText(ERROR_NOT_ENOUGH_MEMORY) + "\n");
        EXPECT_TRUE(fake.Changes().empty());
    }
}

TEST_F(CtlCommands, LinkMissingFromTheInterfaceTableIsAFailure)
{
    m_fake.Interfaces = {{4, u"wlan0"}};
    const SCtlRun run = RunWith({"release", "--all"});
    EXPECT_EQ(run.Status, CTL_FAILED);
    EXPECT_EQ(run.Err, "quorvelctl: eth0: " + SystemText(ERROR_NOT_FOUND) + "\n");
    EXPECT_EQ(Changes(),
              (std::vector<std::pair<ULONG, EIpHelperCall>>{{4, EIpHelperCall::IpReleaseAddress}}));
}

TEST_F(CtlCommands, ProgressOnlyOnATerminal)
{
    SCtlStreams io;
    io.ProgressOnTerminal = true;
    SCtlRun run = RunWith({"release", "eth0"}, io);
    EXPECT_EQ(run.Err, "Releasing eth0...\r\033[K");
    // pkexec may ask below it: the line is ended, not erased.
    io.ProgressAsksBelow = true;
    run = RunWith({"renew", "wlan0"}, io);
    EXPECT_EQ(run.Err, "Renewing wlan0...\n");
    EXPECT_EQ(run.Out, "wlan0  192.168.1.6\n");
    run = RunWith({"renew", "wlan0"});
    EXPECT_EQ(run.Err, "");
}

// The terminal's authentication agent starts once, before the first change, and only when
// something is to be changed: never for a read, bad input or nothing with DHCP.
TEST_F(CtlCommands, AgentStartsOnceBeforeTheFirstChangeOnly)
{
    const struct
    {
        std::vector<std::string> Arguments;
        int Starts;
    } rows[] = {
        {{"release", "eth0", "wlan0"}, 1}, {{"renew", "--all"}, 1}, {{"show"}, 0},
        {{"release", "eth9"}, 0},          {{"renew", "eth1"}, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(::testing::PrintToString(row.Arguments));
        int starts = 0;
        std::size_t changesAtStart = 0;
        const std::size_t changesBefore = m_fake.Changes().size();
        SCtlStreams io;
        io.BeforeActions = [&]
        {
            ++starts;
            changesAtStart = m_fake.Changes().size();
        };
        RunWith(row.Arguments, io);
        EXPECT_EQ(starts, row.Starts);
        if (starts)
        {
            EXPECT_EQ(changesAtStart, changesBefore);
        }
    }
}

TEST(CtlVersion, HelpAndVersionGoToStandardOutput)
{
    SCtlRun run = RunWith({"--version"});
    EXPECT_EQ(run.Status, CTL_SUCCESS);
    EXPECT_EQ(run.Out, std::string("quorvelctl ") + QUORVELCTL_VERSION_FOR_TESTS + "\n");
    run = RunWith({"-h"});
    EXPECT_EQ(run.Status, CTL_SUCCESS);
    EXPECT_EQ(run.Out.rfind("Usage: quorvelctl", 0), 0u);
    EXPECT_EQ(run.Err, "");
}

} // namespace
