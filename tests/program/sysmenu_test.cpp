// The always-on-top item: what start-up makes of the stored value, what each use does to the
// window, the item and the store, and how it copes with a store it cannot write.
#include <unistd.h>

#include "tests/program/sysmenu_fixture.h"

namespace
{
// A row gives the value stored before start, whether the window starts on top, and the stored text
// after each use in turn.
struct CToggleCase
{
    const char* name;
    std::optional<int> stored;
    bool topAtStart;
    std::vector<std::string> storedAfterEachUse;
};
// A stored 7 is read as on, like 1, and the first use writes 0.
const CToggleCase kToggleCases[] = {
    {.name = "NothingStored",
     .stored = std::nullopt,
     .topAtStart = false,
     .storedAfterEachUse = {"1", "0"}},
    {.name = "Stored1", .stored = 1, .topAtStart = true, .storedAfterEachUse = {"0", "1"}},
    {.name = "Stored7ByAnotherProgram",
     .stored = 7,
     .topAtStart = true,
     .storedAfterEachUse = {"0", "1"}},
};

class Toggle : public SysMenuFixture, public ::testing::WithParamInterface<CToggleCase>
{
};
} // namespace

TEST_P(Toggle, StartsFromTheStoreAndEachUseSwitchesStoresAndChecks)
{
    const CToggleCase& c = GetParam();
    // Without a value nothing is written, so the store file does not exist at start.
    if (c.stored)
        StoreTop(*c.stored);
    Run(
        [&](CProbeDlg& d)
        {
            EXPECT_EQ(IsTopmost(d), c.topAtStart);
            EXPECT_EQ(TopItem(d), c.topAtStart ? "checked" : "unchecked");
            QWidget* w = WidgetOf(&d);
            // The native id is taken before toggling, to check afterwards that changing the
            // stacking did not recreate the window.
            const WId id = w->winId();
            for (const std::string& expected : c.storedAfterEachUse)
            {
                // The item is sent as a system command, the same way the window menu sends it.
                d.SendMessage(WM_SYSCOMMAND, IDM_ALWAYS_ON_TOP, 0);
                EXPECT_EQ(StoredTop(), expected);
                // The store, the window's stacking and the check mark follow each use together.
                EXPECT_EQ(IsTopmost(d), expected == "1");
                EXPECT_EQ(TopItem(d), expected == "1" ? "checked" : "unchecked");
            }
            // Only the stacking state changed: the same window, still shown.
            EXPECT_EQ(w->winId(), id);
            EXPECT_TRUE(w->isVisible());
        });
}

INSTANTIATE_TEST_SUITE_P(SysMenu, Toggle, ::testing::ValuesIn(kToggleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SysMenuFixture, WindowMenuEndsWithSeparatorToggleSeparatorAbout)
{
    Run(
        [](CProbeDlg& d)
        {
            // FALSE asks for the dialog's existing window menu, not a reset copy.
            CMenu* m = d.GetSystemMenu(FALSE);
            ASSERT_NE(m, nullptr);
            std::vector<std::pair<UINT_PTR, std::string>> items;
            // Separators are recorded as "-" so that their text plays no part in the comparison.
            for (const CMenu::CItem& item : m->Items())
                items.emplace_back(item.nID, (item.nFlags & MF_SEPARATOR) ? "-" : item.text);
            const std::vector<std::pair<UINT_PTR, std::string>> expected = {
                {SC_MOVE, "&Move"}, {SC_CLOSE, "&Close\tAlt+F4"},
                {0, "-"},           {IDM_ALWAYS_ON_TOP, "总在最顶层[ &T]"},
                {0, "-"},           {IDM_ABOUTBOX, "[&A]关于 Quorvel..."}};
            EXPECT_EQ(items, expected);
        });
}

namespace
{
// A case gives the command sent, how many About boxes open, and the Top entry afterwards.
struct CCommandCase
{
    UINT nID;
    size_t aboutBoxes;
    const char* stored;
};
class Commands : public SysMenuFixture, public ::testing::WithParamInterface<CCommandCase>
{
};
} // namespace

TEST_P(Commands, TheLowFourBitsOfACommandAreIgnored)
{
    const CCommandCase& c = GetParam();
    Run(
        [&](CProbeDlg& d)
        {
            CWatch watch;
            // The watcher rejects each modal that opens over the dialog and records its title.
            watch.During(
                WidgetOf(&d), [&] { d.SendMessage(WM_SYSCOMMAND, c.nID, 0); },
                [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
            EXPECT_EQ(watch.modals.size(), c.aboutBoxes);
            for (const QString& title : watch.modals)
                EXPECT_EQ(title.toStdString(), "关于 Quorvel");
            EXPECT_EQ(StoredTop(), c.stored);
            EXPECT_TRUE(WidgetOf(&d)->isVisible()) << "the main dialog stays open";
        });
}

// With the low four bits cleared, 31 acts as 16 and opens About. 40 and 47 act as 32 and write 1,
// while 48 and SC_KEYMENU do neither.
INSTANTIATE_TEST_SUITE_P(SysMenu, Commands,
                         ::testing::Values(CCommandCase{16, 1, "none"}, CCommandCase{31, 1, "none"},
                                           CCommandCase{32, 0, "1"}, CCommandCase{40, 0, "1"},
                                           CCommandCase{47, 0, "1"}, CCommandCase{48, 0, "none"},
                                           CCommandCase{SC_KEYMENU, 0, "none"}),
                         [](const auto& info) { return std::to_string(info.param.nID); });

namespace
{
// setUp makes the store unwritable in its own way; topAfterEachUse is the state expected after
// both uses.
struct CUnwritableCase
{
    const char* name;
    bool bNeedsUnprivileged; // root writes through read-only files and folders
    void (*setUp)();
    bool topAtStart;
    bool topAfterEachUse;
    const char* stored;
};
const CUnwritableCase kUnwritableCases[] = {
    {.name = "FolderIsAFile",
     .bNeedsUnprivileged = false,
     .setUp =
         []
     {
         // A plain file where the folder should be blocks creating the store. Nothing can be read,
         // so start-up is off and each use turns the window on.
         QFile f(StoreDir());
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
     },
     .topAtStart = false,
     .topAfterEachUse = true,
     .stored = "none"},
    {.name = "ReadOnlyHolding1",
     .bNeedsUnprivileged = true,
     .setUp =
         []
     {
         StoreTop(1);
         // Stores 1, then removes write permission from the file and its folder. The store keeps
         // 1, so each use turns the window off.
         QFile(StoreFile()).setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadOther);
         QFile(StoreDir())
             .setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                             QFileDevice::ReadOther | QFileDevice::ExeOther);
     },
     .topAtStart = true,
     .topAfterEachUse = false,
     .stored = "1"},
};
class UnwritableStore : public SysMenuFixture, public ::testing::WithParamInterface<CUnwritableCase>
{
};
} // namespace

TEST_P(UnwritableStore, EachUseAppliesTheOppositeOfWhatTheStoreStillHoldsAndSaysNothing)
{
    const CUnwritableCase& c = GetParam();
    // Root ignores the permission bits, so the read-only case only means something when
    // unprivileged.
    if (c.bNeedsUnprivileged && geteuid() == 0)
        GTEST_SKIP() << "root writes through read-only files; ctest runs this case as nobody";
    c.setUp();
    Run(
        [&](CProbeDlg& d)
        {
            EXPECT_EQ(IsTopmost(d), c.topAtStart);
            for (int use = 0; use < 2; ++use)
            {
                d.SendMessage(WM_SYSCOMMAND, IDM_ALWAYS_ON_TOP, 0);
                // The write fails and the next use flips from what the store still holds, so both
                // uses give the same state.
                EXPECT_EQ(IsTopmost(d), c.topAfterEachUse) << "use " << use;
                EXPECT_EQ(TopItem(d), c.topAfterEachUse ? "checked" : "unchecked");
                EXPECT_EQ(StoredTop(), c.stored);
            }
        });
    // A failed write shows no box.
    EXPECT_TRUE(boxes.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(SysMenu, UnwritableStore, ::testing::ValuesIn(kUnwritableCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SysMenuFixture, TwoInstancesShareTheStoreAndTheLastWriterWins)
{
    Run(
        [](CProbeDlg& first)
        {
            CProbeDlg second;
            // The second dialog runs modally inside the first one's open callback, over the same
            // store.
            second.whileOpen = [&first](CProbeDlg& s)
            {
                EXPECT_EQ(TopItem(s), "unchecked");
                first.SendMessage(WM_SYSCOMMAND, IDM_ALWAYS_ON_TOP, 0);
                EXPECT_EQ(StoredTop(), "1");
                // The second reads the store, not its own check mark.
                s.SendMessage(WM_SYSCOMMAND, IDM_ALWAYS_ON_TOP, 0);
                // The store held 1 from the first dialog, so the second writes 0 even though its
                // own item was unchecked.
                EXPECT_EQ(StoredTop(), "0");
                EXPECT_FALSE(IsTopmost(s));
                EXPECT_EQ(TopItem(s), "unchecked");
                EXPECT_TRUE(IsTopmost(first)) << "the first notices nothing until its next use";
                EXPECT_EQ(TopItem(first), "checked");
                // Ending the second dialog returns its DoModal, so the first dialog's callback and
                // Run can finish.
                s.EndDialog(IDOK);
            };
            second.DoModal();
        });
}

TEST_F(SysMenuFixture, WithoutAWindowMenuTheItemStillSwitchesTheWindowAndTheStore)
{
    StoreTop(1);
    Run(
        [](CProbeDlg& d)
        {
            // With no window menu the item has nowhere to show a check mark, yet the command below
            // still switches the window and the store.
            EXPECT_EQ(d.GetSystemMenu(FALSE), nullptr);
            EXPECT_TRUE(IsTopmost(d)) << "the stored state applies at start-up";
            d.SendMessage(WM_SYSCOMMAND, IDM_ALWAYS_ON_TOP, 0);
            EXPECT_FALSE(IsTopmost(d));
            EXPECT_EQ(StoredTop(), "0");
            d.SendMessage(WM_SYSCOMMAND, IDM_ALWAYS_ON_TOP, 0);
            EXPECT_TRUE(IsTopmost(d));
            EXPECT_EQ(StoredTop(), "1");

            CWatch watch;
            watch.During(
                WidgetOf(&d), [&] { RightClick(WidgetOf(&d), QPoint(2, 2)); },
                [](QWidget* w) { w->close(); });
            // A right click, which elsewhere brings up the window menu, shows nothing here.
            EXPECT_TRUE(watch.menus.empty()) << "no menu to pop up";
        },
        true);
}
