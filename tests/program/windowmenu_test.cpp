// The window menu pops up where a user looks for one, shows the program's items with their
// mnemonics and check mark, and a choice reaches the dialog as a system command.
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>

#include "tests/program/sysmenu_fixture.h"

namespace
{
// The texts are as CWatch::Texts records them: "-" for separators, ampersands kept, and a tab
// before the shortcut.
const QStringList kWindowMenu = {"&Move", "&Close\tAlt+F4",     "-", "总在最顶层[ &T]",
                                 "-",     "[&A]关于 Quorvel..."};

// The Menu key: the window system hands the focused control a keyboard context-menu event.
void MenuKey(QWidget* focus)
{
    const QPoint pos = focus->rect().center();
    // The event is marked as keyboard-caused at the control's centre, with that point also mapped
    // to screen coordinates.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, pos, focus->mapToGlobal(pos));
    QApplication::sendEvent(focus, &event);
}

QWidget* GroupBox(CWnd& d)
{
    // Returns the first group box found among the dialog's children.
    return WidgetOf(&d)->findChild<QGroupBox*>();
}

QLineEdit* ComboEdit(CWnd& d)
{
    // lineEdit exists only when the combo is editable. The cases below need it for the edit
    // field's own menu.
    return static_cast<QComboBox*>(ItemWidget(d, IDC_ADAPTER_LIST))->lineEdit();
}

struct CWhereCase
{
    const char* name;
    void (*open)(CProbeDlg&);
    bool bWindowMenu; // else the focused control's own menu
};
// Right clicks on the background, a group box, a button or a value field, and the keyboard ways,
// bring up the window menu. Only inside the combo's edit field does its own menu come.
const CWhereCase kWhereCases[] = {
    {"RightButtonOnTheBackground", [](CProbeDlg& d) { RightClick(WidgetOf(&d), QPoint(2, 2)); },
     true},
    {"RightButtonOnAGroupBox", [](CProbeDlg& d) { RightClick(GroupBox(d), QPoint(1, 20)); }, true},
    {"RightButtonOnAButton", [](CProbeDlg& d) { RightClick(ItemWidget(d, IDOK), QPoint(5, 5)); },
     true},
    {"RightButtonOnAValueField",
     [](CProbeDlg& d) { RightClick(ItemWidget(d, IDC_HOST_NAME), QPoint(5, 5)); }, true},
    {"MenuKeyOnAButton", [](CProbeDlg& d) { MenuKey(ItemWidget(d, IDC_DNS_NEXT)); }, true},
    {"ShiftF10",
     [](CProbeDlg& d)
     {
         // Key clicks go to the active window, so the window is made active first, and the case
         // fails if that is not possible.
         ASSERT_TRUE(MakeActive(WidgetOf(&d)));
         QTest::keyClick(WidgetOf(&d)->windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
     },
     true},
    {"AltSpace",
     [](CProbeDlg& d)
     {
         ASSERT_TRUE(MakeActive(WidgetOf(&d)));
         QTest::keyClick(WidgetOf(&d)->windowHandle(), Qt::Key_Space, Qt::AltModifier);
     },
     true},
    {"MenuKeyInTheComboEditField",
     [](CProbeDlg& d)
     {
         ComboEdit(d)->setFocus();
         MenuKey(ComboEdit(d));
     },
     false},
    {"ShiftF10InTheComboEditField",
     [](CProbeDlg& d)
     {
         ASSERT_TRUE(MakeActive(WidgetOf(&d)));
         ComboEdit(d)->setFocus();
         QTest::keyClick(WidgetOf(&d)->windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
     },
     false},
};

class WindowMenuWhere : public SysMenuFixture, public ::testing::WithParamInterface<CWhereCase>
{
};
} // namespace

TEST_P(WindowMenuWhere, PopsUpWhereAUserLooksForIt)
{
    const CWhereCase& c = GetParam();
    Run(
        [&](CProbeDlg& d)
        {
            CWatch watch;
            watch.During(WidgetOf(&d), [&] { c.open(d); }, [](QWidget* w) { w->close(); });
            // Exactly one menu per case shows that the window menu does not also pop up after a
            // control's own menu.
            ASSERT_EQ(watch.menus.size(), 1u) << "one menu popped up";
            if (c.bWindowMenu)
                EXPECT_EQ(watch.menus[0], kWindowMenu);
            else
                EXPECT_FALSE(watch.menus[0].contains("总在最顶层[ &T]")) << "the edit's own menu";
            EXPECT_TRUE(WidgetOf(&d)->isVisible());
        });
}

INSTANTIATE_TEST_SUITE_P(SysMenu, WindowMenuWhere, ::testing::ValuesIn(kWhereCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SysMenuFixture, ChoosingTheMnemonicTSwitchesAndTheNextPopUpShowsTheCheckMark)
{
    Run(
        [](CProbeDlg& d)
        {
            CWatch watch;
            // Pressing T while the menu is open chooses the item with that mnemonic.
            const auto chooseT = [](QMenu* m) { QTest::keyClick(m, Qt::Key_T); };
            const auto openMenu = [&] { RightClick(WidgetOf(&d), QPoint(2, 2)); };
            watch.During(WidgetOf(&d), openMenu, [](QWidget* w) { w->close(); }, chooseT);
            EXPECT_EQ(StoredTop(), "1");
            EXPECT_TRUE(IsTopmost(d));
            watch.During(WidgetOf(&d), openMenu, [](QWidget* w) { w->close(); });
            ASSERT_EQ(watch.menus.size(), 2u);
            // Index 3 is the toggle item. The "*" that CWatch::Texts puts before checked actions
            // shows the rebuilt menu carries the new state.
            EXPECT_EQ(watch.menus[1][3], "*总在最顶层[ &T]");
        });
}

TEST_F(SysMenuFixture, ChoosingTheMnemonicAOpensTheAboutBoxOverTheDialog)
{
    Run(
        [](CProbeDlg& d)
        {
            CWatch watch;
            QWidget* parentOfAbout = nullptr;
            watch.During(
                WidgetOf(&d), [&] { RightClick(WidgetOf(&d), QPoint(2, 2)); },
                [&](QWidget* about)
                {
                    // The parent is recorded before Escape closes the About box, to check that the
                    // box belongs to the dialog.
                    parentOfAbout = about->parentWidget();
                    QTest::keyClick(about, Qt::Key_Escape);
                },
                [](QMenu* m) { QTest::keyClick(m, Qt::Key_A); });
            ASSERT_EQ(watch.modals.size(), 1u);
            EXPECT_EQ(watch.modals[0].toStdString(), "关于 Quorvel");
            EXPECT_EQ(parentOfAbout, WidgetOf(&d));
            EXPECT_TRUE(WidgetOf(&d)->isVisible());
        });
}

TEST_F(SysMenuFixture, ChoosingCloseEndsTheDialogAsCancel)
{
    // Run returns the dialog's end code. Choosing C picks the menu's Close item.
    const INT_PTR result = Run(
        [](CProbeDlg& d)
        {
            CWatch watch;
            watch.During(
                WidgetOf(&d), [&] { RightClick(WidgetOf(&d), QPoint(2, 2)); },
                [](QWidget* w) { w->close(); }, [](QMenu* m) { QTest::keyClick(m, Qt::Key_C); });
        });
    EXPECT_EQ(result, IDCANCEL);
}
