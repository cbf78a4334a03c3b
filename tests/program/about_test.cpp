// The About box: opened from the window menu, modal over the main dialog and centred on it,
// its content, the focus on OK, every way of closing it, and a fresh box at each opening.
#include <QAbstractButton>
#include <QLabel>

#include "afx_testing.h"
#include "tests/program/sysmenu_fixture.h"
#include "ui/AboutDlg.h"

namespace
{
// Walks only the dialog's direct children and compares the control id behind each widget's handle,
// so a nested widget with the same id is never returned. Widgets without a handle are skipped, and
// nullptr comes back when no child carries the id.
QWidget* Item(QWidget* dialog, int id)
{
    for (QWidget* w : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (HWND h = AfxHandleOf(w); h != nullptr && AfxControlIdOf(h) == id)
            return w;
    return nullptr;
}

// Keeps only the direct-child labels that hold a pixmap, in the order findChildren gives them. The
// centring test relies on that order to tell the icon (first) from the picture (second).
std::vector<QLabel*> Images(QWidget* dialog)
{
    std::vector<QLabel*> images;
    for (QLabel* l : dialog->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (!l->pixmap().isNull())
            images.push_back(l);
    return images;
}

// One way of closing the About box: name becomes the test's suffix, close acts on the open box,
// and result is what DoModal must return afterwards.
struct CCloseCase
{
    const char* name;
    void (*close)(QWidget*);
    INT_PTR result;
};
// Both the OK button and Enter accept the box and yield IDOK; Escape and the window's close box
// dismiss it and yield IDCANCEL.
const CCloseCase kCloseCases[] = {
    {"OkButton", [](QWidget* w) { static_cast<QAbstractButton*>(Item(w, IDOK))->click(); }, IDOK},
    {"Enter", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }, IDOK},
    {"Escape", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }, IDCANCEL},
    {"CloseBox", [](QWidget* w) { w->close(); }, IDCANCEL},
};

class AboutClose : public SysMenuFixture, public ::testing::WithParamInterface<CCloseCase>
{
};
} // namespace

TEST_P(AboutClose, EveryWayOfClosingEndsTheBoxAndLeavesTheDialogAsItWas)
{
    const CCloseCase& c = GetParam();
    Run(
        [&](CProbeDlg& d)
        {
            QWidget* main = WidgetOf(&d);
            const std::string host = ItemText(d, IDC_HOST_NAME);
            INT_PTR result = 0;
            CWatch watch;
            watch.During(
                main,
                [&]
                {
                    // Built directly with the main dialog as parent rather than through the menu,
                    // so the value DoModal returns can be checked against the case.
                    CAboutDlg about(&d);
                    result = about.DoModal();
                },
                [&](QWidget* about)
                {
                    EXPECT_EQ(about->parentWidget(), main);
                    EXPECT_TRUE(about->isModal());
                    EXPECT_EQ(about->focusWidget(), Item(about, IDOK)) << "focus starts on OK";
                    c.close(about);
                });
            // Exactly one modal window must have been seen during the call; a second one would
            // mean closing reopened something or another box appeared.
            ASSERT_EQ(watch.modals.size(), 1u);
            EXPECT_EQ(result, c.result);
            // Closing the box must not hide the main dialog or change its host-name field, and
            // StoredTop must still read none.
            EXPECT_TRUE(main->isVisible());
            EXPECT_EQ(ItemText(d, IDC_HOST_NAME), host);
            EXPECT_EQ(StoredTop(), "none");
        });
}

INSTANTIATE_TEST_SUITE_P(About, AboutClose, ::testing::ValuesIn(kCloseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SysMenuFixture, AboutBoxShowsItsContentCentredOverTheDialog)
{
    Run(
        [](CProbeDlg& d)
        {
            CWatch watch;
            watch.During(
                WidgetOf(&d), [&] { d.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0); },
                [&](QWidget* about)
                {
                    const QPoint offset =
                        about->geometry().center() - WidgetOf(&d)->geometry().center();
                    // A Manhattan distance of up to 2 pixels allows for rounding when an odd size
                    // difference is halved.
                    EXPECT_LE(offset.manhattanLength(), 2) << "centred over the main dialog";
                    const std::vector<QLabel*> images = Images(about);
                    ASSERT_EQ(images.size(), 2u);
                    EXPECT_EQ(images[0]->size(), QSize(32, 32)) << "the icon at its standard size";
                    EXPECT_EQ(images[1]->size(), QSize(220, 104)) << "the picture at its own size";
                    QWidget* link = Item(about, IDC_HYPERLINK);
                    ASSERT_NE(link, nullptr);
                    HWND h = AfxHandleOf(link);
                    EXPECT_EQ(AfxTextOf(h), "http://www.example.org/quorvel/");
                    EXPECT_TRUE(CWnd::FromHandle(h)->IsKindOf(RUNTIME_CLASS(CHyperlink)))
                        << "bound to the member";
                    QStringList texts;
                    for (QLabel* l : about->findChildren<QLabel*>())
                        texts << l->text();
                    EXPECT_TRUE(texts.contains("Quorvel 版本 1.1"));
                    EXPECT_TRUE(texts.contains("EMail:quorvel@example.org"));
                    QTest::keyClick(about, Qt::Key_Escape);
                });
            ASSERT_EQ(watch.modals.size(), 1u);
            EXPECT_EQ(watch.modals[0].toStdString(), "关于 Quorvel");
        });
}

TEST_F(SysMenuFixture, EachOpeningBuildsAFreshBoxWithItsOwnFontAndRegistersNoClassAgain)
{
    Run(
        [](CProbeDlg& d)
        {
            const auto openAndClose = [&]
            {
                CWatch watch;
                watch.During(
                    WidgetOf(&d), [&] { d.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0); },
                    [](QWidget* about) { QTest::keyClick(about, Qt::Key_Escape); });
                EXPECT_EQ(watch.modals.size(), 1u);
            };
            openAndClose();
            // After the first opening the link's window class exists, so the counts taken next are
            // measured from a state where it is already registered.
            EXPECT_TRUE(GetClassInfoA(AfxGetInstanceHandle(), "Hyperlink", nullptr));
            const int registrations = AfxClassRegistrationCount();
            const int fonts = AfxFontCreationCount();
            openAndClose();
            EXPECT_EQ(AfxClassRegistrationCount(), registrations);
            // The second opening registers no class again but creates exactly one more font, so
            // each box makes its own font rather than reusing one.
            EXPECT_EQ(AfxFontCreationCount(), fonts + 1);
        });
}

TEST_F(SysMenuFixture, ClickingTheLinkHandsTheAddressToTheShellAndTheBoxStaysOpen)
{
    std::vector<std::string> opened;
    // The hook replaces the shell call and records verb and file; the previous hook is kept so it
    // can be put back after Run.
    const AfxShellExecuteHook old = AfxSetShellExecuteHook(
        [&](const AFX_SHELLEXECUTE_INFO& info)
        {
            opened.push_back(info.verb + " " + info.file);
            return INT_PTR(42);
        });
    Run(
        [&](CProbeDlg& d)
        {
            CWatch watch;
            watch.During(
                WidgetOf(&d), [&] { d.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0); },
                [&](QWidget* about)
                {
                    QWidget* link = Item(about, IDC_HYPERLINK);
                    QTest::mouseClick(about->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                                      link->geometry().center());
                    // The link hands its address to the shell without closing the box, so Escape
                    // is still needed to end the modal loop.
                    EXPECT_TRUE(about->isVisible());
                    QTest::keyClick(about, Qt::Key_Escape);
                });
        });
    AfxSetShellExecuteHook(old);
    EXPECT_EQ(opened, std::vector<std::string>{"open http://www.example.org/quorvel/"});
}
