// quorvelctl's command line, its Release and Renew through the dialog's calls, and the exit
// status and message of every kind of bad input.
#include "command_line.h"
#include "ctl_support.h"
#include "system/interaction.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace
{

// Returns the system's message for an error code, with its trailing line breaks removed, so
// expected stderr lines can be built as "quorvelctl: eth0: " + text + "\n". FormatMessageA
// allocates the buffer and LocalFree releases it; a null buffer gives an empty string.
std::string SystemText(DWORD error)
{
    char* buffer = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, error, LANG_USER_DEFAULT, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    std::string text = buffer ? buffer : "";
    LocalFree(buffer);
    // System messages end in CR LF; stripping them lets each expectation append exactly one "\n".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

TEST(CtlCommandLine, EveryFormItTakes)
{
    using J = EJsonForm;
    // Only the first non-option word can be a command. In {"eth0", "renew"} or {"show", "show"}
    // the later word is a link. After "--" every word is a link, even "--" itself. -h anywhere,
    // including inside -jh, makes the command Help.
    const struct
    {
        std::vector<std::string> Arguments;
        ECtlCommand Command;
        EJsonForm Json;
        bool All;
        std::vector<std::string> Links;
        // Defaults to true so that only the --no-ask-password row has to spell it out.
        bool AskPassword = true;
    } rows[] = {
        {{}, ECtlCommand::Show, J::None, false, {}},
        {{"show"}, ECtlCommand::Show, J::None, false, {}},
        {{"eth0", "wlan0"}, ECtlCommand::Show, J::None, false, {"eth0", "wlan0"}},
        {{"--json", "show", "eth0"}, ECtlCommand::Show, J::Default, false, {"eth0"}},
        {{"show", "-j"}, ECtlCommand::Show, J::Default, false, {}},
        {{"--json=pretty", "3"}, ECtlCommand::Show, J::Pretty, false, {"3"}},
        {{"show", "--json=short"}, ECtlCommand::Show, J::Short, false, {}},
        {{"--js=short"}, ECtlCommand::Show, J::Short, false, {}}, // getopt's unique prefix
        {{"show", "show"}, ECtlCommand::Show, J::None, false, {"show"}},
        {{"eth0", "renew"}, ECtlCommand::Show, J::None, false, {"eth0", "renew"}},
        {{"--", "release"}, ECtlCommand::Show, J::None, false, {"release"}},
        {{"--", "-r"}, ECtlCommand::Show, J::None, false, {"-r"}},
        {{"release", "--all"}, ECtlCommand::Release, J::None, true, {}},
        {{"--all", "renew"}, ECtlCommand::Renew, J::None, true, {}},
        {{"renew", "--no-ask-password", "eth0"},
         ECtlCommand::Renew,
         J::None,
         false,
         {"eth0"},
         false},
        {{"renew", "--json", "eth0", "--", "-r", "--all"},
         ECtlCommand::Renew,
         J::Default,
         false,
         {"eth0", "-r", "--all"}},
        {{"release", "--", "--"}, ECtlCommand::Release, J::None, false, {"--"}},
        {{"--help"}, ECtlCommand::Help, J::None, false, {}},
        {{"-jh"}, ECtlCommand::Help, J::None, false, {}},
        {{"release", "eth0", "-h"}, ECtlCommand::Help, J::None, false, {}},
        {{"--version"}, ECtlCommand::Version, J::None, false, {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(::testing::PrintToString(row.Arguments));
        const SParsed parsed = ParseCommandLine(row.Arguments);
        ASSERT_EQ(parsed.Error, "");
        EXPECT_EQ(parsed.Line.Command, row.Command);
        // For Help and Version only the command is specified; the other fields are not checked.
        if (row.Command == ECtlCommand::Help || row.Command == ECtlCommand::Version)
            continue;
        EXPECT_EQ(parsed.Line.Json, row.Json);
        EXPECT_EQ(parsed.Line.All, row.All);
        EXPECT_EQ(parsed.Line.Links, row.Links);
        EXPECT_EQ(parsed.Line.AskPassword, row.AskPassword);
    }
}

// The fake host has eth0 (index 2, DHCP), eth1 (index 3, static) and wlan0 (index 4, DHCP). The
// guard is built from m_fake for the length of each test.
class CtlCommands : public ::testing::Test
{
protected:
    CtlCommands()
    {
        m_fake.Host.HostName = "desk";
        m_fake.Adapters = {DhcpAdapter(2, "eth0", DHCP_CLIENT_DHCPCD), StaticAdapter(3, "eth1"),
                           DhcpAdapter(4, "wlan0", DHCP_CLIENT_NETWORKMANAGER)};
        // The interface table is derived from the adapters, one entry per index, unless a test
        // adds entries.
        m_fake.Interfaces = CFakeIpHelper::InterfacesOf(m_fake.Adapters);
    }

    std::vector<std::pair<ULONG, EIpHelperCall>> Changes() const
    {
        std::vector<std::pair<ULONG, EIpHelperCall>> changes;
        // Each recorded call is reduced to an (index, call) pair, so rows can be compared with a
        // plain vector.
        for (const CFakeIpHelper::SChange& change : m_fake.Changes())
            changes.emplace_back(change.Index, change.Call);
        return changes;
    }

    CFakeIpHelper m_fake;
    // m_guard is declared after m_fake, so it is constructed after the object it refers to and
    // destroyed before it.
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
        {{"release", "-r"}, CTL_USAGE, "invalid option -- 'r'"},
        {{"-r"}, CTL_USAGE, "invalid option -- 'r'"},
        {{"--help", "--bogus"}, CTL_USAGE, "unrecognized option '--bogus'"},
        {{"--json=wide"}, CTL_USAGE, "invalid argument 'wide' for '--json' (valid: pretty, short)"},
        {{"release", "--all=yes"}, CTL_USAGE, "option '--all' doesn't allow an argument"},
        {{"release", "--", "-r"}, CTL_USAGE, "no link named '-r'"},
        {{"release"}, CTL_USAGE, "name the links to change, or give --all"},
        {{"renew", "--all", "eth0"}, CTL_USAGE, "not both"},
        {{"show", "--all"}, CTL_USAGE, "--all goes with release or renew"},
        {{"--all"}, CTL_USAGE, "--all goes with release or renew"},
        {{"release", "eth1"}, CTL_NOT_SUPPORTED, "eth1: DHCP is not enabled on this adapter\n"},
        {{"renew", "eth0", "3"}, CTL_NOT_SUPPORTED, "eth1: DHCP is not enabled on this adapter\n"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(::testing::PrintToString(row.Arguments));
        const SCtlRun run = RunWith(row.Arguments);
        EXPECT_EQ(run.Status, row.Status);
        EXPECT_EQ(run.Out, "");
        // rfind with position 0 only matches at the start, so this checks a prefix.
        EXPECT_EQ(run.Err.rfind("quorvelctl: ", 0), 0u) << run.Err;
        EXPECT_NE(run.Err.find(row.Says), std::string::npos) << run.Err;
        EXPECT_TRUE(Changes().empty());
    }
}

// With only a static adapter, --all reports CTL_NOT_SUPPORTED. With no adapters at all, --all
// still does, but a named link becomes a usage error whose list reads "none".
TEST_F(CtlCommands, AllOnAHostWithoutDhcpChangesNothing)
{
    m_fake.Adapters = {StaticAdapter(3, "eth1")};
    m_fake.Interfaces = CFakeIpHelper::InterfacesOf(m_fake.Adapters);
    for (const char* command : {"release", "renew"})
    {
        const SCtlRun run = RunWith({command, "--all"});
        EXPECT_EQ(run.Status, CTL_NOT_SUPPORTED);
        EXPECT_EQ(run.Err, std::string("quorvelctl: no adapter has DHCP enabled: nothing to ") +
                               command + "\n");
    }
    m_fake.Adapters.clear();
    m_fake.Interfaces.clear();
    EXPECT_EQ(RunWith({"renew", "--all"}).Status, CTL_NOT_SUPPORTED);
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
        {{"release", "4", "wlan0"}, {{4, Call::IpReleaseAddress}}}, // an index names it too
        {{"renew", "eth0"}, {{2, Call::IpRenewAddress}, {2, Call::IpRenewAddress}}},
        {{"release", "wlan0", "eth0"},
         {{2, Call::IpReleaseAddress}, {2, Call::IpReleaseAddress}, {4, Call::IpReleaseAddress}}},
        {{"renew", "--all"},
         {{2, Call::IpRenewAddress}, {2, Call::IpRenewAddress}, {4, Call::IpRenewAddress}}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(::testing::PrintToString(row.Arguments));
        // A fresh fake per row keeps the change records separate, and this inner guard swaps the
        // backend for the row's run only.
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
    // Names are padded to the longest name plus two spaces: eth0 plus 3 spaces and wlan0 plus 2
    // both make 7 columns.
    EXPECT_EQ(run.Out, "eth0   10.9.0.2\nwlan0  10.9.0.4\n");
    run = RunWith({"release", "eth0"});
    EXPECT_EQ(run.Status, CTL_SUCCESS);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "");

    // The document of the links it changed, as show --json has them, with their results.
    run = RunWith({"--json", "release", "wlan0"});
    EXPECT_EQ(run.Status, CTL_SUCCESS);
    const auto document = nlohmann::json::parse(run.Out);
    EXPECT_EQ(document["host"]["host_name"], "desk");
    ASSERT_EQ(document["adapters"].size(), 1u);
    EXPECT_EQ(document["adapters"][0]["name"], "wlan0");
    EXPECT_TRUE(document["adapters"][0]["ip_address"].is_null());
    EXPECT_EQ(document["adapters"][0]["result"],
              nlohmann::json::parse(R"({"ok":true,"error":null,"message":null})"));
}

TEST_F(CtlCommands, EveryFailureIsOneLineWithTheLinkAndTheSystemsReason)
{
    // eth0's renewal times out; wlan0's goes through: the status says a failure.
    m_fake.FailCall(EIpHelperCall::IpRenewAddress, 1, ERROR_TIMEOUT);
    SCtlRun run = RunWith({"renew", "--all"});
    EXPECT_EQ(run.Status, CTL_FAILED);
    EXPECT_EQ(run.Err, "quorvelctl: eth0: " + SystemText(ERROR_TIMEOUT) + "\n");
    // The failure does not stop the run: wlan0 is still renewed and printed with its fake address,
    // and both calls are recorded.
    EXPECT_EQ(run.Out, "wlan0  192.168.1.6\n");
    EXPECT_EQ(Changes().size(), 2u);

    // A refusal names the polkit action a user who is not root is authorised by.
    m_fake.FailCall(EIpHelperCall::IpReleaseAddress, 0, ERROR_ACCESS_DENIED);
    run = RunWith({"release", "eth0"});
    // ERROR_ACCESS_DENIED maps to CTL_NOT_AUTHORISED and a message naming the polkit action.
    EXPECT_EQ(run.Status, CTL_NOT_AUTHORISED);
    EXPECT_EQ(run.Err, "quorvelctl: eth0: not authorised: polkit did not allow "
                       "org.example.quorvel.dhcp (refused, the password was not given, or no "
                       "agent could ask)\n");
}

// Several links failing differently: the highest status wins, and the document says which
// link failed and why.
TEST_F(CtlCommands, StatusOfEachCauseAndTheHighestOfSeveral)
{
    // NOT_SUPPORTED together with ACCESS_DENIED gives CTL_NOT_AUTHORISED, so that status ranks
    // higher. ERROR_SERVICE_NOT_ACTIVE is keyed "service_failed" and ERROR_GEN_FAILURE "failed",
    // and both give CTL_FAILED.
    const struct
    {
        DWORD Eth0, Wlan0;
        int Status;
        const char *Eth0Key, *Wlan0Key;
    } rows[] = {
        {ERROR_TIMEOUT, NO_ERROR, CTL_FAILED, "timed_out", nullptr},
        {ERROR_NOT_SUPPORTED, NO_ERROR, CTL_NOT_SUPPORTED, "not_supported", nullptr},
        {ERROR_NOT_SUPPORTED, ERROR_ACCESS_DENIED, CTL_NOT_AUTHORISED, "not_supported",
         "not_authorised"},
        {ERROR_ACCESS_DENIED, ERROR_TIMEOUT, CTL_NOT_AUTHORISED, "not_authorised", "timed_out"},
        {ERROR_SERVICE_NOT_ACTIVE, ERROR_GEN_FAILURE, CTL_FAILED, "service_failed", "failed"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.Status);
        CFakeIpHelper fake;
        fake.Adapters = m_fake.Adapters;
        fake.Interfaces = m_fake.Interfaces;
        // In the dialog's order: eth0's renewal first.
        if (row.Eth0 != NO_ERROR)
            fake.FailCall(EIpHelperCall::IpRenewAddress, 1, row.Eth0);
        if (row.Wlan0 != NO_ERROR)
            fake.FailCall(EIpHelperCall::IpRenewAddress, 2, row.Wlan0);
        const CIpHelperBackendGuard guard(fake);
        const SCtlRun run = RunWith({"--json=short", "renew", "eth0", "wlan0"});
        EXPECT_EQ(run.Status, row.Status) << run.Err;
        const auto document = nlohmann::json::parse(run.Out);
        ASSERT_EQ(document["adapters"].size(), 2u);
        // A null key means the link succeeded: ok is true, error is null and message is not a
        // string.
        for (const auto& [index, key] : {std::pair{0, row.Eth0Key}, std::pair{1, row.Wlan0Key}})
        {
            const auto& result = document["adapters"][index]["result"];
            EXPECT_EQ(result["ok"], key == nullptr);
            EXPECT_EQ(result["error"], key ? nlohmann::json(key) : nlohmann::json());
            EXPECT_EQ(result["message"].is_string(), key != nullptr);
        }
    }
}

// Any failed table read ends the run with CTL_FAILED, empty stdout and the reason, even for a
// plain show. It happens before any change, so none is recorded.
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
    // Only wlan0 is in the interface table. Releasing eth0 fails with ERROR_NOT_FOUND, but wlan0
    // is still released.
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
    // On a terminal the progress line ends with CR and the erase-line escape, so it vanishes and
    // leaves stderr clean for later output.
    EXPECT_EQ(run.Err, "Releasing eth0...\r\033[K");
    // pkexec may ask below it: the line is ended, not erased.
    io.ProgressAsksBelow = true;
    run = RunWith({"renew", "wlan0"}, io);
    EXPECT_EQ(run.Err, "Renewing wlan0...\n");
    EXPECT_EQ(run.Out, "wlan0  192.168.1.6\n");
    // Default streams write no progress at all.
    run = RunWith({"renew", "wlan0"});
    EXPECT_EQ(run.Err, "");
}

// The terminal's authentication agent starts once, before the first change, and only when
// something is to be changed: never for a read, bad input or nothing with DHCP.
TEST_F(CtlCommands, AgentStartsOnceBeforeTheFirstChangeOnly)
{
    // Starts is how many times BeforeActions must run: once when any change follows, and never for
    // show, an unknown link, a static link, or --no-ask-password.
    const struct
    {
        std::vector<std::string> Arguments;
        int Starts;
    } rows[] = {
        {{"release", "eth0", "wlan0"}, 1},
        {{"renew", "--all"}, 1},
        {{"show"}, 0},
        {{"release", "eth9"}, 0},
        {{"renew", "eth1"}, 0},
        {{"renew", "--no-ask-password", "eth0"}, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(::testing::PrintToString(row.Arguments));
        int starts = 0;
        std::size_t changesAtStart = 0;
        // m_fake is shared by every row and its record of changes grows, so the count before this
        // row is the baseline.
        const std::size_t changesBefore = m_fake.Changes().size();
        SCtlStreams io;
        io.BeforeActions = [&]
        {
            ++starts;
            changesAtStart = m_fake.Changes().size();
        };
        // Without an agent the layer must not ask either (pkexec's own, the desktop's).
        std::vector<bool> mayAsk;
        m_fake.OnChange = [&](const CFakeIpHelper::SChange&)
        { mayAsk.push_back(AuthenticationMayAsk()); };
        RunWith(row.Arguments, io);
        EXPECT_EQ(starts, row.Starts);
        for (const bool asked : mayAsk)
            EXPECT_EQ(asked, row.Starts == 1);
        if (starts)
        {
            // The agent was started before any change of this row was made.
            EXPECT_EQ(changesAtStart, changesBefore);
        }
    }
}

// Help and version both exit with CTL_SUCCESS and print to stdout, not stderr.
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
