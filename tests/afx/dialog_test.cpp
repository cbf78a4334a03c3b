// Dialogs from templates: creation, layout in dialog units, focus, ending, destruction.
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

#include "platform/afx/afxwin.h"
#include "platform/afx/qt/fonts.h"
#include "platform/afx/qt/buttonhost.h"
#include "platform/afx/qt/combohost.h"
#include "platform/afx/qt/dialoghost.h"
#include "afx_testing.h"

namespace
{
// Each row gives a window class, styles, a further field, then x, y, width and height in dialog
// units, the control id, the text and an image number; the layout test checks item 10 against
// du.X(50), du.Y(4), du.X(60), du.Y(12). The tab stops run 11, IDOK, 12 in row order, and the
// tests expect control 11 to get the focus first.
const AFX_DLGITEM kItems[] = {
    {"static", WS_CHILD | WS_VISIBLE | SS_RIGHT, 0, 4, 4, 40, 9, -1, "Label ", 0},
    {"static", WS_CHILD | WS_VISIBLE | SS_CENTER | SS_NOPREFIX | SS_SUNKEN, 0, 50, 4, 60, 12, 10,
     "", 0},
    {"Test:Custom", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 50, 20, 12, 12, 11, "Custom1", 0},
    {"button", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 4, 40, 40, 14, IDOK, "OK",
     0},
    {"button", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 0, 50, 40, 40, 14, 12, "&Go", 0},
};
// The single item names a class that is never registered, so the tests expect building template
// 501 to fail before any dialog code runs.
const AFX_DLGITEM kBadItems[] = {
    {"No:Such:Class", WS_CHILD | WS_VISIBLE, 0, 0, 0, 10, 10, 5, "", 0},
};
// Dialog 500 is 120 by 60 dialog units, with DS_SETFONT and a 9-point, weight-400 face; the layout
// test builds its CDialogUnits from the same face, size and weight, so expected pixels and real
// pixels come from one font.
const AFX_DLGTEMPLATE kTemplate = {500,
                                   WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
                                   0,
                                   0,
                                   0,
                                   120,
                                   60,
                                   "Test",
                                   9,
                                   400,
                                   0,
                                   0,
                                   "宋体",
                                   kItems,
                                   int(std::size(kItems))};
// The item count 1 is written by hand and must match kBadItems.
const AFX_DLGTEMPLATE kBad = {501,    WS_POPUP | WS_CAPTION | DS_SETFONT,
                              0,      0,
                              0,      50,
                              50,     "Bad",
                              9,      400,
                              0,      0,
                              "宋体", kBadItems,
                              1};
const AFX_DLGTEMPLATE* const kDialogs[] = {&kTemplate, &kBad};
// Only dialogs are supplied, so the other pointer and count pairs are null and zero; the count 2
// must match kDialogs.
const AFX_MODULE_RESOURCES kResources = {kDialogs, 2, nullptr, 0, nullptr, 0};

// SetUp calls this before every test, so the class may already exist; the GetClassInfoA check
// returns early then, and no second registration is tried.
void RegisterCustomClass()
{
    WNDCLASS wc{};
    if (GetClassInfoA(AfxGetInstanceHandle(), "Test:Custom", &wc))
        return;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = DefWindowProcA;
    // Win32 convention: a system colour index plus one stands for that colour's brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "Test:Custom";
    // A fatal gtest assertion inside a void helper ends only this helper, not the calling test.
    ASSERT_TRUE(AfxRegisterClass(&wc));
}

// The hooks let a test act inside initialisation (onInit) or once the modal loop runs (whileOpen),
// and the counters record how often initialisation, destruction and the Go button's handler ran.
class CTestDlg : public CDialog
{
public:
    explicit CTestDlg(UINT id) : CDialog(id) {}
    std::function<void(CTestDlg&)> onInit;
    std::function<void(CTestDlg&)> whileOpen;
    int inits = 0, destroys = 0, goClicks = 0;
    // Bound to control 11 by DoDataExchange; the layout test reads its widget and expects the
    // handle to be gone after DoModal.
    CWnd m_custom;

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, 11, m_custom); }
    BOOL OnInitDialog() override
    {
        // The base runs first, so the counter and hooks see a dialog the base has already
        // initialised.
        CDialog::OnInitDialog();
        ++inits;
        if (onInit)
            onInit(*this);
        if (whileOpen)
            QTimer::singleShot(0, [this] { whileOpen(*this); });
        // TRUE leaves the focus to the dialog, and the layout test expects it on control 11, the
        // first WS_TABSTOP item.
        return TRUE;
    }
    afx_msg void OnDestroy()
    {
        ++destroys;
        CWnd::OnDestroy();
    }
    afx_msg void OnGo() { ++goClicks; }
    DECLARE_MESSAGE_MAP()
};

// WM_DESTROY and BN_CLICKED from control 12 have rows here; all other messages fall through to
// CDialog's table.
BEGIN_MESSAGE_MAP(CTestDlg, CDialog)
ON_WM_DESTROY()
ON_BN_CLICKED(12, OnGo)
END_MESSAGE_MAP()

QWidget* Widget(CWnd* w)
{
    // w must have a live window; m_hWnd is dereferenced without a check.
    return w->m_hWnd->m_pWidget;
}

struct DialogFixture : ::testing::Test
{
    void SetUp() override
    {
        // Installs the templates and the custom class before each test, so ids 500 and 501
        // resolve.
        AfxSetModuleResources(&kResources);
        RegisterCustomClass();
    }
};
} // namespace

TEST_F(DialogFixture, UnregisteredClassMeansMinusOneAndNothingRuns)
{
    // Template 501 has a control of an unregistered class: DoModal gives -1, and neither
    // OnInitDialog nor OnDestroy runs.
    CTestDlg dlg(501);
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_EQ(dlg.inits, 0);
    EXPECT_EQ(dlg.destroys, 0);
    // Id 999 is in no resource table, which also gives -1.
    CTestDlg missing(999);
    EXPECT_EQ(missing.DoModal(), -1);
}

TEST_F(DialogFixture, LayoutInDialogUnitsFocusAndEscape)
{
    CTestDlg dlg(500);
    QRect valueRect, customRect;
    QSize clientSize;
    UINT focusedId = 0;
    bool visible = false;
    // Everything is measured while the window exists, because the widgets are gone once DoModal
    // returns; Escape then ends the dialog with IDCANCEL.
    dlg.whileOpen = [&](CTestDlg& d)
    {
        visible = Widget(&d)->isVisible();
        clientSize = Widget(&d)->size();
        valueRect = Widget(d.GetDlgItem(10))->geometry();
        customRect = Widget(&d.m_custom)->geometry();
        if (QWidget* f = Widget(&d)->focusWidget())
            focusedId = HWND__::FromWidget(f) ? HWND__::FromWidget(f)->m_nID : 0;
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(Widget(&d), &esc);
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(visible);

    // The expected sizes convert the template's dialog units to pixels with the same font: the 120
    // by 60 client area must be du.X(120) by du.Y(60).
    const CDialogUnits du = CDialogUnits::FromFont(AfxDialogFont("宋体", 9, 400, false));
    EXPECT_EQ(clientSize, QSize(du.X(120), du.Y(60)));
    EXPECT_EQ(valueRect, QRect(du.X(50), du.Y(4), du.X(60), du.Y(12)));
    EXPECT_EQ(customRect, QRect(du.X(50), du.Y(20), du.X(12), du.Y(12)));
    EXPECT_EQ(dlg.inits, 1);
    EXPECT_EQ(dlg.destroys, 1);
    EXPECT_EQ(dlg.m_custom.m_hWnd, nullptr) << "detached when the window is gone";
    EXPECT_EQ(focusedId, 11u) << "the first tab stop has the focus";
}

TEST_F(DialogFixture, OkButtonEndsWithIdokAndButtonsReachTheTable)
{
    CTestDlg dlg(500);
    dlg.whileOpen = [](CTestDlg& d)
    {
        // The cast assumes handles of "button" items are CButtonHost objects; Go is clicked while
        // the dialog is still open, before OK ends it.
        static_cast<CButtonHost*>(d.GetDlgItem(12)->m_hWnd)->click();
        static_cast<CButtonHost*>(d.GetDlgItem(IDOK)->m_hWnd)->click();
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.goClicks, 1);
}

TEST_F(DialogFixture, CloseBoxEndsWithIdcancel)
{
    CTestDlg dlg(500);
    // Closing the window, as its close box does, must end the dialog with IDCANCEL.
    dlg.whileOpen = [](CTestDlg& d) { Widget(&d)->close(); };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(DialogFixture, EndDialogDuringInitialisationNeverShowsTheWindow)
{
    CTestDlg dlg(500);
    dlg.onInit = [](CTestDlg& d) { d.EndDialog(IDCANCEL); };
    INT_PTR result = 0;
    // AfxWindowsShownDuring counts windows shown during the call; ending in OnInitDialog must show
    // none, yet OnDestroy still runs once.
    EXPECT_EQ(AfxWindowsShownDuring([&] { result = dlg.DoModal(); }), 0);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dlg.destroys, 1);
}

TEST_F(DialogFixture, MessageBoxesCarryTheApplicationNameAndIcon)
{
    CWinApp app("quorvel");
    std::vector<AFX_MSGBOX_INFO> boxes;
    // The hook records every box and answers IDOK, so no box waits for a user; the old hook is put
    // back before the ASSERT, which could otherwise return early and leave the hook installed.
    auto old = AfxSetMessageBoxHook(
        [&](const AFX_MSGBOX_INFO& i)
        {
            boxes.push_back(i);
            return IDOK;
        });
    // A box without owner: the caption must be the application's name and the icon an exclamation.
    AfxMessageBox("application box");
    CTestDlg dlg(500);
    // A box owned by the dialog: same caption, no icon bits, and an owner handle.
    dlg.onInit = [](CTestDlg& d) { d.MessageBox("dialog box"); };
    dlg.whileOpen = [](CTestDlg& d) { d.EndDialog(IDOK); };
    dlg.DoModal();
    AfxSetMessageBoxHook(old);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "quorvel");
    EXPECT_EQ(boxes[0].nType & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes[1].caption, "quorvel");
    EXPECT_EQ(boxes[1].nType & MB_ICONMASK, 0u);
    EXPECT_NE(boxes[1].hOwner, nullptr);
}

namespace
{
// An application whose own table routes ID_HELP to a counter.
class CHelpApp : public CWinApp
{
public:
    CHelpApp() : CWinApp("helpapp") {}
    int helps = 0;
    afx_msg void OnHelpCommand() { ++helps; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHelpApp, CWinApp)
ON_COMMAND(ID_HELP, OnHelpCommand)
END_MESSAGE_MAP()
} // namespace

TEST_F(DialogFixture, F1AloneReachesTheApplicationsHelpCommand)
{
    CHelpApp app;
    CTestDlg dlg(500);
    // Plain F1 and Shift+F1 are both sent; only the plain one may reach the application's ID_HELP
    // row, so helps must end at 1.
    dlg.whileOpen = [](CTestDlg& d)
    {
        for (Qt::KeyboardModifiers mods :
             {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)})
        {
            QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, mods);
            QApplication::sendEvent(Widget(&d), &f1);
        }
        d.EndDialog(IDOK);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(app.helps, 1) << "Shift+F1 is not the help key";
}

namespace
{
// Only valid for ids of "button" items, here IDOK and 12.
QPushButton* Button(CWnd& d, int id)
{
    return static_cast<QPushButton*>(Widget(d.GetDlgItem(id)));
}

// Sends a synchronous key press only, with no release.
void Key(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &press);
}

// Where the focus goes before Enter, and what Enter must then do.
struct CDefaultCase
{
    const char* name;
    std::function<void(CTestDlg&)> focus;
    int goClicks;  // presses of the "Go" push button
    int endCode;   // 0: the dialog is still open after Enter
    int defaultId; // the button drawn as the default one before Enter
};

// Every case starts with the focus on control 11; the last two columns say how many times Go is
// pressed and which button shows as default.
const CDefaultCase kDefaultCases[] = {
    {"tab onto a push button",
     [](CTestDlg& d)
     {
         // From 11 the tab stops run IDOK then 12, so two Tabs land on Go.
         Key(Widget(&d)->focusWidget(), Qt::Key_Tab);
         Key(Widget(&d)->focusWidget(), Qt::Key_Tab);
     },
     1, 0, 12},
    {"shift tab back onto a push button", [](CTestDlg& d)
     { Key(Widget(&d)->focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier); }, 1, 0, 12},
    {"click on a push button", [](CTestDlg& d) { Button(d, 12)->setFocus(Qt::MouseFocusReason); },
     1, 0, 12},
    {"focus on a control that is no push button", [](CTestDlg&) {}, 0, IDOK, IDOK},
    {"onto a push button and off again",
     [](CTestDlg& d)
     {
         // The focus passes through Go and back to 11, so the default mark must return to IDOK and
         // Enter must press it.
         Button(d, 12)->setFocus(Qt::TabFocusReason);
         Widget(&d.m_custom)->setFocus(Qt::BacktabFocusReason);
     },
     0, IDOK, IDOK},
};

// Same SetUp as DialogFixture, run once per row of kDefaultCases.
class DefaultButton : public DialogFixture, public ::testing::WithParamInterface<CDefaultCase>
{
};
} // namespace

TEST_P(DefaultButton, EnterPressesTheFocusedPushButtonElseTheTemplatesDefault)
{
    const CDefaultCase& c = GetParam();
    CTestDlg dlg(500);
    int defaultId = 0;
    dlg.whileOpen = [&](CTestDlg& d)
    {
        // Focus changes reach an active window only.
        Widget(&d)->activateWindow();
        if (!QTest::qWaitForWindowActive(Widget(&d)))
        {
            d.EndDialog(-1); // an end code no case expects: the test fails, and ends
            return;
        }
        // Every case starts from control 11, the first tab stop.
        Widget(&d.m_custom)->setFocus(Qt::TabFocusReason);
        c.focus(d);
        // Records which of the two buttons shows as default after the case's focus moves and
        // before Enter.
        for (int id : {IDOK, 12})
            if (Button(d, id)->isDefault())
                defaultId = id;
        // Enter goes to the focused widget, or to the dialog itself when nothing has the focus.
        Key(Widget(&d)->focusWidget() ? Widget(&d)->focusWidget() : Widget(&d), Qt::Key_Return);
        // Only when the case expects the dialog to stay open and its window still exists is it
        // ended with 77, a code no button gives, so a result of 77 shows Enter ended nothing.
        if (d.m_hWnd != nullptr && c.endCode == 0)
            d.EndDialog(77);
    };
    EXPECT_EQ(dlg.DoModal(), c.endCode == 0 ? 77 : c.endCode);
    EXPECT_EQ(dlg.goClicks, c.goClicks);
    EXPECT_EQ(defaultId, c.defaultId);
}

INSTANTIATE_TEST_SUITE_P(Dialog, DefaultButton, ::testing::ValuesIn(kDefaultCases),
                         [](const auto& info)
                         {
                             std::string n = info.param.name;
                             // gtest parameter names may contain only letters, digits and
                             // underscores, so spaces become underscores.
                             std::replace(n.begin(), n.end(), ' ', '_');
                             return n;
                         });

TEST_F(DialogFixture, TheMainWindowIsForgottenWithItsWindow)
{
    CWinApp app("mainwnd");
    CTestDlg dlg(500);
    // While the dialog is open AfxGetMainWnd must return it; once its window is destroyed, both
    // m_pMainWnd and AfxGetMainWnd must be null.
    app.m_pMainWnd = &dlg;
    CWnd* during = nullptr;
    dlg.whileOpen = [&](CTestDlg& d)
    {
        during = AfxGetMainWnd();
        d.EndDialog(IDOK);
    };
    dlg.DoModal();
    EXPECT_EQ(during, &dlg);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

// Its text-changed events need a live accessibility bus: tests/e2e/a11y_check.py hears them.
TEST_F(DialogFixture, AValueFieldReadsAsItsTextLabelledByItsLabel)
{
    CTestDlg dlg(500);
    dlg.whileOpen = [](CTestDlg& d)
    {
        CWnd* field = d.GetDlgItem(10);
        field->SetWindowText("192.0.2.2");
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(Widget(field));
        ASSERT_NE(a, nullptr);
        // Item 0's text is "Label " with a trailing space, but the field's accessible name must be
        // exactly "Label"; the label relation's own name is compared after trimmed(), so it may
        // keep the space.
        EXPECT_EQ(a->text(QAccessible::Name).toStdString(), "Label");
        ASSERT_NE(a->textInterface(), nullptr);
        // The whole text, from 0 to characterCount, must be what SetWindowText set.
        EXPECT_EQ(a->textInterface()->text(0, a->textInterface()->characterCount()), "192.0.2.2");
        const auto labels = a->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels[0].first->text(QAccessible::Name).trimmed().toStdString(), "Label");
        d.EndDialog(IDOK);
    };
    dlg.DoModal();
}

namespace
{
class CLinkWnd : public CWnd
{
public:
    // The only change from CWnd: the accessible role is Link.
    AfxAccRole GetAccessibleRole() const override { return AfxAccRole::Link; }
};
} // namespace

// Run in a process of its own (see CMakeLists.txt): no dialog has been made before.
TEST(FirstWindow, AWindowMadeByCodeBeforeAnyDialogHasItsRoleAndName)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Test:FirstLink";
    AfxRegisterClass(&wc);
    CAfxTestWindow parent;
    CWnd parentWnd;
    // Gives the test window a CWnd, so it can serve as the link's parent.
    parentWnd.SubclassWindow(parent.Handle());
    CLinkWnd link;
    ASSERT_TRUE(link.Create("Test:FirstLink", "http://example.org/", WS_CHILD | WS_VISIBLE,
                            CRect(0, 0, 100, 20), &parentWnd, 7));
    // The role must come from the override and the name from the window text given to Create.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(AfxWidgetOf(link.m_hWnd));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Link);
    EXPECT_EQ(a->text(QAccessible::Name).toStdString(), "http://example.org/");
    // Releases the handle from parentWnd before the locals go out of scope in reverse order: link,
    // parentWnd, then parent.
    parentWnd.UnsubclassWindow();
}
