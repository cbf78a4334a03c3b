// The adapter list and the details of the chosen adapter.
#include "netcfg/ErrorText.h"
#include "tests/program/netcfg_fixture.h"

namespace
{
// One detail-field case: change edits the standard DHCP adapter, then the text of control field
// must equal expected. name becomes the parameterised test's suffix.
struct SDetailCase
{
    const char* name;
    std::function<void(SAdapterRecord&)> change;
    int field;
    const char* expected;
};

class AdapterDetails : public NetcfgFixture, public ::testing::WithParamInterface<SDetailCase>
{
};

// A DHCP-enabled adapter with a server, both WINS servers and a lease that runs 120 seconds, from
// 1700000000 to 1700000120. With the 8-hour offset the obtained case shows, 1700000000 reads
// 2023-11-15 06:13:20.
SAdapterRecord DhcpAdapter()
{
    SAdapterRecord a = CFakeIpHelper::Adapter(3, "eth0");
    a.DhcpEnabled = 1;
    a.DhcpServer = "192.168.1.1";
    a.PrimaryWinsServer = "192.168.1.5";
    a.SecondaryWinsServer = "192.168.1.6";
    a.LeaseObtained = 1700000000;
    a.LeaseExpires = 1700000120;
    return a;
}

// Turns each case's lambda into the std::function the case struct holds, so every designated
// initialiser gets the same type.
template <class F> std::function<void(SAdapterRecord&)> Set(F f)
{
    return f;
}
} // namespace

TEST_P(AdapterDetails, FieldText)
{
    SAdapterRecord a = DhcpAdapter();
    GetParam().change(a);
    // The interface list is rebuilt from the edited adapter so both tables the fake serves agree
    // on it.
    fake.Adapters = {a};
    fake.Interfaces = CFakeIpHelper::InterfacesOf(fake.Adapters);
    Run([](CProbeDlg& d) { EXPECT_EQ(ItemText(d, GetParam().field), GetParam().expected); });
    // No case may raise a message box, including the ones whose field ends up empty.
    EXPECT_TRUE(boxes.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Netcfg, AdapterDetails,
    ::testing::Values(
        SDetailCase{.name = "mac",
                    .change = Set([](SAdapterRecord& a)
                                  { a.Address = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}; }),
                    .field = IDC_PHYSICAL_ADDRESS,
                    .expected = "00-1A-2B-3C-4D-5E"},
        SDetailCase{.name = "no_mac",
                    .change = Set([](SAdapterRecord& a) { a.AddressLength = 0; }),
                    .field = IDC_PHYSICAL_ADDRESS,
                    .expected = ""},
        SDetailCase{.name = "eight_bytes",
                    .change = Set(
                        [](SAdapterRecord& a)
                        {
                            // An eight-byte address is shown in full: every byte as two upper-case
                            // hex digits joined by '-', so 0xFF becomes FF.
                            a.AddressLength = 8;
                            a.Address = {1, 2, 3, 4, 5, 6, 7, 0xFF};
                        }),
                    .field = IDC_PHYSICAL_ADDRESS,
                    .expected = "01-02-03-04-05-06-07-FF"},
        SDetailCase{.name = "overlong_length_is_cut_at_the_field",
                    .change = Set(
                        [](SAdapterRecord& a)
                        {
                            // The stated length of 20 exceeds the eight bytes the address holds,
                            // and the text stops after those eight bytes.
                            a.AddressLength = 20;
                            a.Address = {1, 2, 3, 4, 5, 6, 7, 8};
                        }),
                    .field = IDC_PHYSICAL_ADDRESS,
                    .expected = "01-02-03-04-05-06-07-08"},
        SDetailCase{.name = "ethernet",
                    .change = Set([](SAdapterRecord& a) { a.Type = 6; }),
                    .field = IDC_ADAPTER_TYPE,
                    .expected = "Ethernet"},
        SDetailCase{.name = "token_ring",
                    .change = Set([](SAdapterRecord& a) { a.Type = 9; }),
                    .field = IDC_ADAPTER_TYPE,
                    .expected = "Token Ring"},
        SDetailCase{.name = "fddi",
                    .change = Set([](SAdapterRecord& a) { a.Type = 15; }),
                    .field = IDC_ADAPTER_TYPE,
                    .expected = "FDDI"},
        SDetailCase{.name = "ppp",
                    .change = Set([](SAdapterRecord& a) { a.Type = 23; }),
                    .field = IDC_ADAPTER_TYPE,
                    .expected = "PPP"},
        SDetailCase{.name = "loopback",
                    .change = Set([](SAdapterRecord& a) { a.Type = 24; }),
                    .field = IDC_ADAPTER_TYPE,
                    .expected = "Loopback"},
        SDetailCase{.name = "slip",
                    .change = Set([](SAdapterRecord& a) { a.Type = 28; }),
                    .field = IDC_ADAPTER_TYPE,
                    .expected = "SLIP"},
        SDetailCase{.name = "type_0",
                    .change = Set([](SAdapterRecord& a) { a.Type = 0; }),
                    .field = IDC_ADAPTER_TYPE,
                    .expected = "Other"},
        SDetailCase{.name = "type_1",
                    .change = Set([](SAdapterRecord& a) { a.Type = 1; }),
                    .field = IDC_ADAPTER_TYPE,
                    .expected = "Other"},
        SDetailCase{.name = "obtained_zero",
                    .change = Set([](SAdapterRecord& a) { a.LeaseObtained = 0; }),
                    .field = IDC_LEASE_OBTAINED,
                    .expected = "1970-01-01 08:00:00"},
        SDetailCase{.name = "expires_all_bits",
                    .change = Set([](SAdapterRecord& a) { a.LeaseExpires = TIME32(0xFFFFFFFFu); }),
                    .field = IDC_LEASE_EXPIRES,
                    .expected = "2106-02-07 14:28:15"},
        SDetailCase{.name = "obtained_all_bits_is_negative",
                    .change = Set([](SAdapterRecord& a) { a.LeaseObtained = TIME32(0xFFFFFFFFu); }),
                    .field = IDC_LEASE_OBTAINED,
                    .expected = ""},
        SDetailCase{.name = "obtained",
                    .change = Set([](SAdapterRecord&) {}),
                    .field = IDC_LEASE_OBTAINED,
                    .expected = "2023-11-15 06:13:20"},
        SDetailCase{.name = "wins_without_havewins",
                    .change = Set([](SAdapterRecord& a) { a.HaveWins = FALSE; }),
                    .field = IDC_SECONDARY_WINS,
                    .expected = "192.168.1.6"},
        SDetailCase{
            .name = "first_address_only",
            .change = Set(
                [](SAdapterRecord& a)
                { a.IpAddresses = {{"10.1.1.1", "255.0.0.0"}, {"10.2.2.2", "255.255.0.0"}}; }),
            .field = IDC_SUBNET_MASK,
            .expected = "255.0.0.0"},
        SDetailCase{.name = "first_gateway_only",
                    .change = Set([](SAdapterRecord& a) { a.Gateways = {"10.0.0.1", "10.0.0.2"}; }),
                    .field = IDC_DEFAULT_GATEWAY,
                    .expected = "10.0.0.1"},
        SDetailCase{.name = "no_dhcp_hides_server",
                    .change = Set([](SAdapterRecord& a) { a.DhcpEnabled = 0; }),
                    .field = IDC_DHCP_SERVER,
                    .expected = ""},
        SDetailCase{.name = "no_dhcp_hides_lease",
                    .change = Set([](SAdapterRecord& a) { a.DhcpEnabled = 0; }),
                    .field = IDC_LEASE_EXPIRES,
                    .expected = ""},
        SDetailCase{.name = "no_dhcp_keeps_address",
                    .change = Set([](SAdapterRecord& a) { a.DhcpEnabled = 0; }),
                    .field = IDC_IP_ADDRESS,
                    .expected = "192.168.1.5"}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the DHCP adapter is chosen at first (eth0 sorts before eth1), and with it all four buttons
// are enabled.
TEST_F(NetcfgFixture, ButtonsFollowTheSelectedAdaptersDhcp)
{
    SAdapterRecord dhcp = DhcpAdapter(), fixed = CFakeIpHelper::Adapter(4, "eth1");
    fake.Adapters = {dhcp, fixed};
    Run(
        [](CProbeDlg& d)
        {
            for (int id : {IDC_RELEASE, IDC_RENEW, IDC_RELEASE_ALL, IDC_RENEW_ALL})
                EXPECT_TRUE(Enabled(d, id));
            // Choosing the fixed adapter disables the All buttons as well, and the DHCP server and
            // WINS fields go empty.
            Choose(d, 1);
            for (int id : {IDC_RELEASE, IDC_RENEW, IDC_RELEASE_ALL, IDC_RENEW_ALL})
                EXPECT_FALSE(Enabled(d, id)) << "the All buttons follow the selected adapter too";
            EXPECT_EQ(ItemText(d, IDC_DHCP_SERVER), "");
            EXPECT_EQ(ItemText(d, IDC_PRIMARY_WINS), "");
        });
}

TEST_F(NetcfgFixture, ItemsAreSortedAndEachShowsItsOwnRecord)
{
    // Given out of order, zeta before alpha; the list must show them sorted by name, with the
    // first entry selected.
    SAdapterRecord zeta = CFakeIpHelper::Adapter(1, "zeta"),
                   alpha = CFakeIpHelper::Adapter(2, "alpha");
    zeta.IpAddresses = {{"10.0.0.26", "255.0.0.0"}};
    alpha.IpAddresses = {{"10.0.0.1", "255.0.0.0"}};
    fake.Adapters = {zeta, alpha};
    Run(
        [](CProbeDlg& d)
        {
            EXPECT_EQ(Items(d), (std::vector<std::string>{"alpha", "zeta"}));
            EXPECT_EQ(Selected(d), "alpha");
            EXPECT_EQ(ItemText(d, IDC_IP_ADDRESS), "10.0.0.1");
            // Index 1 is zeta after sorting, so its own address must replace alpha's in the
            // details.
            Choose(d, 1);
            EXPECT_EQ(ItemText(d, IDC_IP_ADDRESS), "10.0.0.26");
        });
}

// No adapters at all: the list stays empty while the host name is still read.
TEST_F(NetcfgFixture, NoAdaptersShowsTheSystemTextAndLeavesEverythingEmpty)
{
    Run(
        [](CProbeDlg& d)
        {
            EXPECT_TRUE(Items(d).empty());
            EXPECT_EQ(ItemText(d, IDC_IP_ADDRESS), "");
            for (int id : {IDC_RELEASE, IDC_RENEW, IDC_RELEASE_ALL, IDC_RENEW_ALL})
                EXPECT_TRUE(Enabled(d, id)) << "as the template made them";
            EXPECT_EQ(ItemText(d, IDC_HOST_NAME), "alpha") << "the host is still read";
        });
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // The one message box carries the system's text for ERROR_NO_DATA, which must not be empty,
    // shows no icon and takes the application's name as caption.
    EXPECT_EQ(boxes.boxes[0].text, SystemErrorText(ERROR_NO_DATA).str());
    EXPECT_FALSE(boxes.boxes[0].text.empty());
    EXPECT_EQ(boxes.boxes[0].nType & MB_ICONMASK, 0u);
    EXPECT_EQ(boxes.boxes[0].caption, std::string(AfxGetAppName()));
}

TEST_F(NetcfgFixture, AReadFailureWithoutSystemTextShowsAnEmptyBox)
{
    fake.Adapters = {CFakeIpHelper::Adapter(1, "eth0")};
    // The adapter read fails with code 4321, for which the system has no text, so the box that
    // reports it is empty and the list stays empty.
    fake.FailCall(EIpHelperCall::GetAdaptersInfo, 0, 4321);
    Run([](CProbeDlg& d) { EXPECT_TRUE(Items(d).empty()); });
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{""});
}

// Refilling the list clears the selection but does not touch the detail fields: they keep what was
// shown before. Only a new selection change reads the updated record.
TEST_F(NetcfgFixture, ARefillLeavesNoSelectionAndTheDetailsAsTheyWere)
{
    fake.Adapters = {CFakeIpHelper::Adapter(1, "eth0")};
    Run(
        [this](CProbeDlg& d)
        {
            fake.Adapters[0].IpAddresses = {{"10.9.9.9", "255.0.0.0"}};
            d.FillAdapterList();
            EXPECT_EQ(Selected(d), "(none)");
            EXPECT_EQ(ItemText(d, IDC_IP_ADDRESS), "192.168.1.3");
            d.m_cbAdapters.SetCurSel(0);
            d.OnAdapterSelChange();
            EXPECT_EQ(ItemText(d, IDC_IP_ADDRESS), "10.9.9.9");
        });
}

TEST_F(NetcfgFixture, AnEntryLeftWithoutARecordClearsTheDetailsAndTheButtons)
{
    fake.Adapters = {DhcpAdapter()};
    Run(
        [this](CProbeDlg& d)
        {
            // The refill's read fails: the list keeps its old entry, but that entry's item data is
            // now 0, meaning no record backs it.
            fake.FailCall(EIpHelperCall::GetAdaptersInfo, 0, ERROR_GEN_FAILURE);
            d.FillAdapterList();
            EXPECT_EQ(Items(d), std::vector<std::string>{"eth0"}) << "the old entries stay";
            EXPECT_EQ(d.m_cbAdapters.GetItemData(0), 0u);
            // Choosing the entry with no record empties the details and disables Renew rather than
            // showing stale data.
            Choose(d, 0);
            EXPECT_EQ(ItemText(d, IDC_IP_ADDRESS), "");
            EXPECT_FALSE(Enabled(d, IDC_RENEW));
        });
}
