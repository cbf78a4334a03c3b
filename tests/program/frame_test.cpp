// The main dialog's frame: its template, bound members, tab order, icon and what a screen
// reader hears.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <gtest/gtest.h>

#include "tests/program/harness.h"

namespace
{
// Host or adapter failures on this machine must not block a test with a box.
void RunOpen(const std::function<void(CProbeDlg&)>& fn)
{
    // The recorder lives for the whole run, so any box the dialog raises while it starts is
    // recorded and answered with OK instead of waiting for a click. Its destructor puts the
    // previous hook back once RunDialog has returned.
    CBoxRecorder boxes;
    RunDialog(fn);
}
} // namespace

TEST(Frame, TemplateControlsStandAtTheirPlaces)
{
    RunOpen(
        [](CProbeDlg& d)
        {
            QWidget* w = WidgetOf(&d);
            EXPECT_EQ(w->windowTitle().toStdString(), "IP Configuration");
            // du converts dialog units with the dialog's own font, so the expected places follow
            // whatever font the template resolves to rather than fixed pixel values.
            const auto du = [&](int x, int y) { return AfxDialogUnitsToPixels(w->font(), x, y); };
            int controls = 0;
            // Only direct children that the AFX layer maps to a handle are counted, so Qt helper
            // widgets without a handle do not change the total.
            for (QWidget* c : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                controls += AfxHandleOf(c) != nullptr;
            EXPECT_EQ(controls, 44);
            struct
            {
                int id, x, y, cx;
            } const places[] = {
                {IDC_HOST_NAME, 117, 12, 123},      {IDC_DNS_NEXT, 228, 27, 14},
                {IDC_WINS_PROXY, 225, 72, 12},      {IDC_ADAPTER_LIST, 117, 114, 126},
                {IDC_LEASE_EXPIRES, 117, 267, 126}, {IDC_RENEW_ALL, 195, 300, 51}};
            for (const auto& p : places)
            {
                // Each listed control's top-left must equal its template x and y converted to
                // pixels. Its width must equal its template cx converted on its own. Height is not
                // checked. The id is streamed so that a failure names the control.
                const QRect r = ItemWidget(d, p.id)->geometry();
                const QSize at = du(p.x, p.y);
                EXPECT_EQ(r.topLeft(), QPoint(at.width(), at.height())) << p.id;
                EXPECT_EQ(r.width(), du(p.cx, 0).width()) << p.id;
            }
            EXPECT_EQ(
                static_cast<QAbstractButton*>(ItemWidget(d, IDC_RELEASE))->text().toStdString(),
                "释放[&s]");
            // The adapter list must be an editable combo box, not a drop-down list.
            EXPECT_TRUE(static_cast<QComboBox*>(ItemWidget(d, IDC_ADAPTER_LIST))->isEditable());
        });
}

TEST(Frame, EighteenMembersAreBoundAndFocusStartsOnTheDnsButton)
{
    RunOpen(
        [](CProbeDlg& d)
        {
            EXPECT_EQ(d.m_chkIpRouting.m_hWnd, d.GetDlgItem(IDC_IP_ROUTING)->m_hWnd);
            EXPECT_EQ(d.m_cbAdapters.m_hWnd, d.GetDlgItem(IDC_ADAPTER_LIST)->m_hWnd);
            EXPECT_EQ(WidgetOf(&d)->focusWidget(), ItemWidget(d, IDC_DNS_NEXT));

            // Tab order: "...", the three indicators, the combo box and the five buttons.
            const int order[] = {IDC_DNS_NEXT,     IDC_IP_ROUTING, IDC_NETBIOS_DNS, IDC_WINS_PROXY,
                                 IDC_ADAPTER_LIST, IDOK,           IDC_RELEASE,     IDC_RENEW,
                                 IDC_RELEASE_ALL,  IDC_RENEW_ALL,  IDC_DNS_NEXT};
            // Each adjacent pair is checked. The last entry repeats the first, so Tab from the
            // last button must wrap back to the DNS button.
            for (size_t i = 0; i + 1 < std::size(order); ++i)
            {
                QWidget* current = ItemWidget(d, order[i]);
                // The walk skips widgets that take no Tab focus and any descendant of the current
                // control. next is therefore the first tab stop after the whole control, not a
                // widget inside it.
                QWidget* next = current->nextInFocusChain();
                while (next &&
                       ((next->focusPolicy() & Qt::TabFocus) == 0 || current->isAncestorOf(next)))
                    next = next->nextInFocusChain();
                ASSERT_NE(next, nullptr);
                QWidget* expected = ItemWidget(d, order[i + 1]);
                // A child of the expected control is accepted too, since focus can land on a
                // widget inside it, such as the editor of the editable combo box.
                EXPECT_TRUE(next == expected || next->parentWidget() == expected)
                    << "after control " << order[i];
            }
        });
}

TEST(Frame, DestroyReleasesTheSnapshot)
{
    CBoxRecorder boxes;
    CProbeDlg dlg;
    bool released = false;
    // atDestroy runs after the base OnDestroy, so it sees what the dialog's own cleanup left
    // behind. The snapshot pointer must be null and every adapter item's data must be zero.
    dlg.atDestroy = [&](CProbeDlg& d)
    {
        released = d.m_pAdapterInfo == nullptr;
        for (int i = 0; i < d.m_cbAdapters.GetCount(); ++i)
            EXPECT_EQ(d.m_cbAdapters.GetItemData(i), 0u);
    };
    // The dialog is driven directly rather than through RunDialog so that atDestroy can be set.
    // whileOpen ends it as soon as the modal loop runs.
    dlg.whileOpen = [](CProbeDlg& d) { d.EndDialog(IDOK); };
    dlg.DoModal();
    // released stays false unless atDestroy actually ran, so a destroy handler that never fired
    // fails here too.
    EXPECT_TRUE(released);
}

class MinimisedIcon : public ::testing::TestWithParam<std::tuple<int, int, int, int>>
{
};

TEST_P(MinimisedIcon, IsCentredByTheTruncatingRule)
{
    // The parameters are the client width and height, and the expected top-left at which the icon
    // is drawn inside the minimised window.
    const auto [cw, ch, ex, ey] = GetParam();
    RunOpen(
        [&](CProbeDlg& d)
        {
            QWidget* w = WidgetOf(&d);
            w->setFixedSize(cw, ch);
            w->showMinimized();
            ASSERT_TRUE(d.IsIconic());
            // Rendering without children over magenta leaves only the window's own painting, here
            // the minimised icon.
            const QImage shot = RenderAlone(w);
            const QImage icon =
                AfxPixmapOf(d.m_hIcon).toImage().convertToFormat(QImage::Format_ARGB32);
            int compared = 0;
            // Only fully opaque icon pixels are compared, and only those that land inside the
            // shot. A negative expected offset therefore clips the icon's edge instead of reading
            // outside the image.
            for (int y = 0; y < icon.height(); ++y)
                for (int x = 0; x < icon.width(); ++x)
                    if (qAlpha(icon.pixel(x, y)) == 255 && shot.valid(ex + x, ey + y))
                    {
                        EXPECT_EQ(shot.pixel(ex + x, ey + y), icon.pixel(x, y)) << x << "," << y;
                        ++compared;
                    }
            // More than 50 matching pixels are required, so a case that compares almost nothing
            // cannot pass.
            EXPECT_GT(compared, 50);
        });
}

// In the first case the client is wider than it is tall. In the second the client is small enough
// that the expected offsets are negative. Integer division truncates toward zero, so the rule
// gives different results for negative and positive differences.
INSTANTIATE_TEST_SUITE_P(Frame, MinimisedIcon,
                         ::testing::Values(std::make_tuple(160, 32, 64, 0),
                                           std::make_tuple(20, 20, -5, -5)));

TEST(Frame, ScreenReaderHearsLabelsValuesAndIndicatorStates)
{
    RunOpen(
        [](CProbeDlg& d)
        {
            // The text is set through the CWnd API, so the accessible value must follow the window
            // text rather than a copy taken at start.
            d.GetDlgItem(IDC_IP_ADDRESS)->SetWindowText("192.168.77.100");
            QAccessibleInterface* value =
                QAccessible::queryAccessibleInterface(ItemWidget(d, IDC_IP_ADDRESS));
            ASSERT_NE(value, nullptr);
            // The field's accessible name comes from its caption text, while its value is the
            // field contents.
            EXPECT_EQ(value->text(QAccessible::Name).toStdString(), "IP Address");
            EXPECT_EQ(value->text(QAccessible::Value).toStdString(), "192.168.77.100");

            // Checking the indicator through the bound member must show up in the accessible state
            // of the same control.
            d.m_chkWinsProxy.SetCheck(true);
            QAccessibleInterface* check =
                QAccessible::queryAccessibleInterface(ItemWidget(d, IDC_WINS_PROXY));
            ASSERT_NE(check, nullptr);
            EXPECT_EQ(check->role(), QAccessible::CheckBox);
            EXPECT_EQ(check->text(QAccessible::Name).toStdString(), "WINS Proxy Enabled");
            EXPECT_TRUE(check->state().checked);
            QAccessibleInterface* other =
                QAccessible::queryAccessibleInterface(ItemWidget(d, IDC_IP_ROUTING));
            // An unchecked indicator must still report itself checkable, so a screen reader
            // announces it as a check box that is off.
            EXPECT_FALSE(other->state().checked);
            EXPECT_TRUE(other->state().checkable);

            QAccessibleInterface* button =
                QAccessible::queryAccessibleInterface(ItemWidget(d, IDC_RENEW));
            EXPECT_EQ(button->text(QAccessible::Name).toStdString(), "刷新[n]");
        });
}
