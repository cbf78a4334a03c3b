// Start-up: the socket failure path, the end codes, and that nothing is stored.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/QuorvelApp.h"
#include "tests/program/harness.h"

namespace
{
// Points into the temporary config home that main sets, where the store would appear if anything
// were saved.
QString ConfigDir()
{
    return QString::fromUtf8(qgetenv("XDG_CONFIG_HOME")) + "/Omrik";
}

// Closes the next dialog the application opens, the way fn says.
void WhenTheDialogOpens(const std::function<void(QWidget*)>& fn)
{
    // A zero-delay timer fires once the modal loop started by InitInstance is running, so the
    // dialog is by then the active modal widget.
    QTimer::singleShot(0,
                       [fn]
                       {
                           QWidget* w = QApplication::activeModalWidget();
                           ASSERT_NE(w, nullptr);
                           fn(w);
                       });
}
} // namespace

TEST(Startup, SocketFailureShowsOneBoxAndNoDialogAndStoresNothing)
{
    QDir(ConfigDir()).removeRecursively();
    // Makes socket start-up fail for this InitInstance. It is reset right afterwards so later
    // tests get working sockets.
    AfxSetSocketInitFails(true);
    CBoxRecorder boxes;
    BOOL result = TRUE;
    // No windows shown means the failure returns before any dialog appears.
    const int shown = AfxWindowsShownDuring([&] { result = theApp.InitInstance(); });
    AfxSetSocketInitFails(false);

    EXPECT_FALSE(result);
    EXPECT_EQ(shown, 0);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Windows sockets initialization failed.");
    // The box caption is the application's name.
    EXPECT_EQ(boxes.boxes[0].caption, std::string(theApp.m_pszAppName));
    EXPECT_EQ(boxes.boxes[0].nType & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(theApp.m_pMainWnd, nullptr) << "no dialog was made";
    EXPECT_FALSE(QDir(ConfigDir()).exists());
}

class EndCodes : public ::testing::TestWithParam<std::pair<const char*, int>>
{
};

TEST_P(EndCodes, EveryWayOfClosingEndsTheProcessPathAndStoresNothing)
{
    QDir(ConfigDir()).removeRecursively();
    CBoxRecorder boxes; // host or adapter failures on this machine must not block the test
    const std::string how = GetParam().first;
    CProbeDlg dlg;
    // whileOpen runs once the dialog is open. Each branch closes it one way, and DoModal returns
    // the resulting end code.
    dlg.whileOpen = [how](CProbeDlg& d)
    {
        QWidget* w = WidgetOf(&d);
        if (how == "ok button")
            static_cast<QAbstractButton*>(ItemWidget(d, IDOK))->click();
        else if (how == "enter")
        {
            // Enter on a control that is no push button presses the template's default one.
            if (!MakeActive(w))
            {
                d.EndDialog(-1); // an end code no case expects: the test fails, and ends
                return;
            }
            // Focus goes to the combo rather than a push button, so Enter has to reach the default
            // button through the dialog.
            ItemWidget(d, IDC_ADAPTER_LIST)->setFocus(Qt::TabFocusReason);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(w, &enter);
        }
        else if (how == "escape")
        {
            // Escape sent to the dialog widget is expected to end it as IDCANCEL.
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(w, &esc);
        }
        else if (how == "close box")
            w->close();
        else if (how == "system menu close")
            d.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    };
    // IDOK is expected for the button and Enter, and IDCANCEL for the other three ways.
    EXPECT_EQ(dlg.DoModal(), GetParam().second);
    EXPECT_FALSE(QDir(ConfigDir()).exists());
}

INSTANTIATE_TEST_SUITE_P(Dialog, EndCodes,
                         ::testing::Values(std::make_pair("ok button", IDOK),
                                           std::make_pair("enter", IDOK),
                                           std::make_pair("escape", IDCANCEL),
                                           std::make_pair("close box", IDCANCEL),
                                           std::make_pair("system menu close", IDCANCEL)));

TEST(Startup, InitInstanceRunsTheDialogAndReturnsFalse)
{
    CBoxRecorder boxes;
    WhenTheDialogOpens([](QWidget* w) { w->close(); });
    // InitInstance returns FALSE even after a normal close, because the dialog is the whole run.
    EXPECT_FALSE(theApp.InitInstance());
    EXPECT_EQ(theApp.m_pMainWnd, nullptr) << "the main window is gone with the dialog";
}
