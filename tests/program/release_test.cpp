// Release, Renew, Release All and Renew All over a fake IP Helper.
#include "netcfg/ErrorText.h"
#include "tests/program/netcfg_fixture.h"

namespace
{
// The release and renew commands skip adapters that do not have DhcpEnabled set, so most cases
// build their adapters with this.
SAdapterRecord Dhcp(DWORD index, const char* description)
{
    SAdapterRecord a = CFakeIpHelper::Adapter(index, description);
    a.DhcpEnabled = 1;
    return a;
}

// Keeps only the interface index and the call from each recorded change, so expectations check
// which entries were changed and in what order.
std::vector<std::pair<ULONG, EIpHelperCall>> Calls(const CFakeIpHelper& fake)
{
    std::vector<std::pair<ULONG, EIpHelperCall>> calls;
    for (const auto& c : fake.Changes())
        calls.emplace_back(c.Index, c.Call);
    return calls;
}

constexpr auto kRelease = EIpHelperCall::IpReleaseAddress;
constexpr auto kRenew = EIpHelperCall::IpRenewAddress;
// The expected box texts keep their trailing newline, so a box shown without it would not match.
const std::string kReleaseFailed = "IP 地址释放失败.\n";
const std::string kRenewFailed = "IP 地址刷新失败.\n";
} // namespace

TEST_F(NetcfgFixture, ReleaseActsOnEveryMatchingEntryInTableOrderThenShowsTheSameAdapter)
{
    fake.Adapters = {Dhcp(7, "zeta"), Dhcp(5, "alpha")};
    // Two entries for index 7, one for 5, in an order of their own.
    fake.Interfaces = {{7, u"a"}, {5, u"b"}, {7, u"c"}};
    // The expectations show that exactly one of the two release calls fails, so one box is
    // expected.
    fake.FailCall(EIpHelperCall::IpReleaseAddress, 2, ERROR_GEN_FAILURE);
    Run(
        [this](CProbeDlg& d)
        {
            Choose(d, 1); // zeta
            fake.Adapters[0].IpAddresses = {{"0.0.0.0", "0.0.0.0"}};
            Click(d, IDC_RELEASE);
            EXPECT_EQ(Selected(d), "zeta");
            EXPECT_EQ(ItemText(d, IDC_IP_ADDRESS), "0.0.0.0") << "the adapters were read again";
        });
    // Index 7 has two interface entries, so release is sent twice and index 5 is never touched.
    EXPECT_EQ(Calls(fake),
              (std::vector<std::pair<ULONG, EIpHelperCall>>{{7, kRelease}, {7, kRelease}}));
    ASSERT_EQ(fake.Changes().size(), 2u);
    // The second change names entry c, so both matching entries were used in table order, rather
    // than the first one twice.
    EXPECT_EQ(fake.Changes()[1].Name, u"c");
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kReleaseFailed});
    // MB_ICONMASK keeps only the icon bits of the box type, so other flags do not affect the
    // comparison.
    EXPECT_EQ(boxes.boxes[0].nType & MB_ICONMASK, MB_ICONEXCLAMATION);
}

TEST_F(NetcfgFixture, AllCommandsFollowListOrderAndReportEachFailure)
{
    fake.Adapters = {Dhcp(1, "zeta"), CFakeIpHelper::Adapter(2, "beta"), Dhcp(3, "alpha")};
    fake.Interfaces = CFakeIpHelper::InterfacesOf(fake.Adapters);
    // Every renew call fails, so each adapter that is tried gives its own box.
    fake.FailCall(EIpHelperCall::IpRenewAddress, 0, ERROR_TIMEOUT);
    Run(
        [](CProbeDlg& d)
        {
            // The list is sorted as alpha, beta, zeta, so index 2 is zeta.
            Choose(d, 2); // zeta
            Click(d, IDC_RENEW_ALL);
            EXPECT_EQ(Selected(d), "zeta");
        });
    // Renew All walks the sorted list, not the adapter table, and the selection is restored to
    // zeta afterwards.
    EXPECT_EQ(Calls(fake), (std::vector<std::pair<ULONG, EIpHelperCall>>{{3, kRenew}, {1, kRenew}}))
        << "alpha before zeta; beta has no DHCP";
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{kRenewFailed, kRenewFailed}));
}

TEST_F(NetcfgFixture, NothingSelectedEndsAfterTheTableReadWhichStillReportsItsFailure)
{
    fake.Adapters = {Dhcp(1, "eth0")};
    fake.Interfaces = CFakeIpHelper::InterfacesOf(fake.Adapters);
    Run(
        [this](CProbeDlg& d)
        {
            d.m_cbAdapters.SetCurSel(-1);
            Click(d, IDC_RELEASE_ALL);
            Click(d, IDC_RENEW);
            EXPECT_EQ(fake.CallCount(EIpHelperCall::GetInterfaceInfo), 4)
                << "two reads per command";
            // From here on the table read fails. Release reports the failure even with nothing
            // selected, because the read comes before the selection check.
            fake.FailCall(EIpHelperCall::GetInterfaceInfo, 0, ERROR_NOT_SUPPORTED);
            Click(d, IDC_RELEASE);
        });
    EXPECT_TRUE(fake.Changes().empty());
    // A table-read failure with ERROR_NOT_SUPPORTED gives two boxes: a fixed one, then the
    // system's text for the code.
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::string>{
                  "获取网卡信息失败.", "错误信息: " + SystemErrorText(ERROR_NOT_SUPPORTED).str()}));
}

TEST_F(NetcfgFixture, TableReadFailureTexts)
{
    // The case needs a message longer than 100 bytes, so that a cut-off second box would show up
    // as a mismatch.
    const std::string longText = SystemErrorText(ERROR_ACCESS_DENIED).str();
    ASSERT_GT(longText.size(), 100u) << "longer than the old fixed buffer";
    // Code 4321 expects only the fixed box, while ERROR_ACCESS_DENIED also expects a box with the
    // system text.
    const std::pair<DWORD, std::vector<std::string>> cases[] = {
        {4321, {"获取网卡信息失败."}},
        {ERROR_ACCESS_DENIED, {"获取网卡信息失败.", "错误信息: " + longText}},
    };
    fake.Adapters = {Dhcp(1, "eth0")};
    for (const auto& [code, texts] : cases)
    {
        // Boxes pile up across Run calls, so each case starts from an empty list.
        boxes.boxes.clear();
        fake.FailCall(EIpHelperCall::GetInterfaceInfo, 0, code);
        Run([](CProbeDlg& d) { Click(d, IDC_RENEW); });
        EXPECT_EQ(boxes.Texts(), texts) << code;
    }
    // A failed table read never leads to an address change in either case.
    EXPECT_TRUE(fake.Changes().empty());
}

TEST_F(NetcfgFixture, NoDhcpMeansNoCallNoBoxNoRefresh)
{
    fake.Adapters = {CFakeIpHelper::Adapter(1, "eth0")};
    fake.Interfaces = CFakeIpHelper::InterfacesOf(fake.Adapters);
    Run(
        [this](CProbeDlg& d)
        {
            const int reads = fake.CallCount(EIpHelperCall::GetAdaptersInfo);
            d.OnRelease(); // the button is disabled; the command itself must still refuse
            d.OnRenew();
            // The adapters are not read again, because the count was taken after start-up and
            // nothing refreshed since.
            EXPECT_EQ(fake.CallCount(EIpHelperCall::GetAdaptersInfo), reads);
            // The interface table is still read twice per command, as in the nothing-selected
            // case; only the change and the refresh are skipped.
            EXPECT_EQ(fake.CallCount(EIpHelperCall::GetInterfaceInfo), 4);
        });
    EXPECT_TRUE(fake.Changes().empty());
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(NetcfgFixture, AnAdapterWithoutInterfaceEntryIsStillRefreshed)
{
    fake.Adapters = {Dhcp(1, "eth0")};
    // The only interface entry has index 9, which matches no adapter. Renew therefore sends
    // nothing but still re-reads the adapters and keeps eth0 selected.
    fake.Interfaces = {{9, u"other"}};
    Run(
        [this](CProbeDlg& d)
        {
            const int reads = fake.CallCount(EIpHelperCall::GetAdaptersInfo);
            Click(d, IDC_RENEW);
            EXPECT_GT(fake.CallCount(EIpHelperCall::GetAdaptersInfo), reads);
            EXPECT_EQ(Selected(d), "eth0");
        });
    EXPECT_TRUE(fake.Changes().empty());
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(NetcfgFixture, ReselectionTakesTheFirstEntryThatBeginsWithTheDescription)
{
    // Sorted: "eth0", "eth0", "eth0 backup".
    fake.Adapters = {Dhcp(1, "eth0 backup"), Dhcp(2, "eth0"), Dhcp(3, "eth0")};
    fake.Interfaces = CFakeIpHelper::InterfacesOf(fake.Adapters);
    Run(
        [](CProbeDlg& d)
        {
            // Index 1 is the second "eth0" entry. After the refresh the selection moves to index
            // 0, the first entry that begins with "eth0".
            Choose(d, 1);
            Click(d, IDC_RENEW);
            EXPECT_EQ(d.m_cbAdapters.GetCurSel(), 0) << "the first of the two equal descriptions";
            // Index 2 is "eth0 backup", and no earlier entry begins with that whole text.
            Choose(d, 2);
            Click(d, IDC_RELEASE);
            EXPECT_EQ(d.m_cbAdapters.GetCurSel(), 2) << "a longer description is found as itself";
        });
}

TEST_F(NetcfgFixture, AVanishedAdapterLeavesNoSelectionAndTheDetailsAsTheyWere)
{
    fake.Adapters = {Dhcp(1, "ppp0"), Dhcp(2, "eth0")};
    fake.Interfaces = CFakeIpHelper::InterfacesOf(fake.Adapters);
    // Each address change removes the first adapter, so after Release the re-read no longer
    // contains ppp0.
    fake.OnChange = [this](const CFakeIpHelper::SChange&)
    { fake.Adapters.erase(fake.Adapters.begin()); };
    Run(
        [this](CProbeDlg& d)
        {
            Choose(d, 1); // ppp0
            const std::string shown = ItemText(d, IDC_IP_ADDRESS);
            Click(d, IDC_RELEASE);
            EXPECT_EQ(Selected(d), "(none)");
            // When the adapter cannot be found again, the selection is cleared but the shown
            // details are left unchanged.
            EXPECT_EQ(ItemText(d, IDC_IP_ADDRESS), shown);
            const int reads = fake.CallCount(EIpHelperCall::GetAdaptersInfo);
            // With no selection, Renew All stops before reading any adapter.
            Click(d, IDC_RENEW_ALL);
            EXPECT_EQ(fake.CallCount(EIpHelperCall::GetAdaptersInfo), reads)
                << "ends at the selection";
        });
}

TEST_F(NetcfgFixture, AFailedRefillKeepsTheOldEntriesWithoutRecords)
{
    fake.Adapters = {Dhcp(1, "eth0")};
    fake.Interfaces = CFakeIpHelper::InterfacesOf(fake.Adapters);
    Run(
        [this](CProbeDlg& d)
        {
            // From here on GetAdaptersInfo fails. The refresh after Renew cannot refill the
            // records, so the entry keeps its text with item data 0 and Renew turns disabled.
            fake.FailCall(EIpHelperCall::GetAdaptersInfo, 0, ERROR_GEN_FAILURE);
            Click(d, IDC_RENEW);
            EXPECT_EQ(Selected(d), "eth0");
            EXPECT_EQ(d.m_cbAdapters.GetItemData(0), 0u);
            EXPECT_FALSE(Enabled(d, IDC_RENEW));
            d.OnReleaseAll(); // the button is disabled; the command passes over the entry
        });
    // Only the renew reached the fake; Release All passed over the entry that has no record.
    EXPECT_EQ(Calls(fake), (std::vector<std::pair<ULONG, EIpHelperCall>>{{1, kRenew}}));
    // The failed adapter reads are reported with the bare system text, unlike the two-box form
    // used for table-read failures.
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{SystemErrorText(ERROR_GEN_FAILURE).str(),
                                                       SystemErrorText(ERROR_GEN_FAILURE).str()}));
}
