// The host information panel.
#include "netcfg/ErrorText.h"
#include "tests/program/netcfg_fixture.h"

TEST_F(NetcfgFixture, HostNameJoinsTheDomainOnlyWhenThereIsOne)
{
    // Each Run opens a fresh dialog that reads the fake again. Changing DomainName between the two
    // runs shows the domain is appended with a dot only when it is set.
    Run([](CProbeDlg& d) { EXPECT_EQ(ItemText(d, IDC_HOST_NAME), "alpha"); });
    fake.Host.DomainName = "beta";
    Run([](CProbeDlg& d) { EXPECT_EQ(ItemText(d, IDC_HOST_NAME), "alpha.beta"); });
}

TEST_F(NetcfgFixture, NodeTypeNames)
{
    // Types 1, 2, 4 and 8 have names. Type 3 matches none of them and must be shown as "Unknown"
    // with the raw number.
    const std::pair<UINT, const char*> cases[] = {
        {1, "Broadcast"}, {2, "Peer to Peer"}, {4, "Mixed"}, {8, "Hybrid"}, {3, "Unknown (3)"}};
    for (const auto& [type, name] : cases)
    {
        fake.Host.NodeType = type;
        // The init-capture copies the expected name into the check for this run.
        Run([name = name](CProbeDlg& d) { EXPECT_EQ(ItemText(d, IDC_NODE_TYPE), name); });
    }
}

TEST_F(NetcfgFixture, IndicatorsAreOnOnlyForExactlyOne)
{
    // For values 0 and 2 the routing and proxy indicators must be off and only 1 turns them on, so
    // the dialog tests for exactly one, not for non-zero. EnableDns is inverted, so its indicator
    // is expected on for 0 and 2.
    for (UINT v : {0u, 1u, 2u})
    {
        fake.Host.EnableRouting = v;
        fake.Host.EnableDns = v == 1 ? 0 : 1;
        fake.Host.EnableProxy = v;
        Run(
            [v](CProbeDlg& d)
            {
                EXPECT_EQ(d.m_chkIpRouting.GetAccessibleChecked(), v == 1);
                EXPECT_EQ(d.m_chkNetbiosDns.GetAccessibleChecked(), v != 1);
                EXPECT_EQ(d.m_chkWinsProxy.GetAccessibleChecked(), v == 1);
            });
    }
}

TEST_F(NetcfgFixture, ScopeIdShownAsItIs)
{
    // The ampersand must appear literally, not be taken as a mnemonic. An empty scope id must show
    // an empty field.
    fake.Host.ScopeId = "S&COPE";
    Run([](CProbeDlg& d) { EXPECT_EQ(ItemText(d, IDC_SCOPE_ID), "S&COPE"); });
    fake.Host.ScopeId = "";
    Run([](CProbeDlg& d) { EXPECT_EQ(ItemText(d, IDC_SCOPE_ID), ""); });
}

TEST_F(NetcfgFixture, DnsButtonStepsRoundTheServers)
{
    // Each expected row starts with the text shown on opening, followed by the text after each
    // press. With no servers the field stays empty. With three servers the fourth press wraps back
    // to "A".
    const std::vector<std::vector<std::string>> lists = {{}, {"A"}, {"A", "B", "C"}};
    const std::vector<std::vector<std::string>> shown = {
        {"", "", "", ""}, {"A", "A", "A", "A"}, {"A", "B", "C", "A", "B"}};
    for (size_t i = 0; i < lists.size(); ++i)
    {
        fake.Host.DnsServers = lists[i];
        Run(
            [&, i](CProbeDlg& d)
            {
                std::vector<std::string> seen{ItemText(d, IDC_DNS_SERVERS)};
                for (size_t n = 1; n < shown[i].size(); ++n)
                {
                    Click(d, IDC_DNS_NEXT);
                    seen.push_back(ItemText(d, IDC_DNS_SERVERS));
                }
                EXPECT_EQ(seen, shown[i]);
                // The server list always holds at least one entry, even when the host reports
                // none.
                EXPECT_EQ(d.m_listDns.GetCount(), std::max<INT_PTR>(1, lists[i].size()));
            });
    }
}

TEST_F(NetcfgFixture, AHostReadFailureEndsTheDialogUnseenAndStillReleasesTheSnapshot)
{
    fake.Adapters = {CFakeIpHelper::Adapter(1, "eth0")};
    fake.FailCall(EIpHelperCall::GetNetworkParams, 0, ERROR_NOT_SUPPORTED);
    CProbeDlg dlg;
    bool shown = false, released = false;
    dlg.whileOpen = [&](CProbeDlg&) { shown = true; };
    dlg.atDestroy = [&](CProbeDlg& d) { released = d.m_pAdapterInfo == nullptr; };
    // The host read fails during initialisation, so the dialog ends with IDCANCEL. whileOpen,
    // queued against the window, never fires.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(shown);
    EXPECT_TRUE(released);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, SystemErrorText(ERROR_NOT_SUPPORTED).str());
    // Exactly one box is raised, carrying the system text for the error code and no icon bits.
    EXPECT_EQ(boxes.boxes[0].nType & MB_ICONMASK, 0u);
}
