// Message tables: rows reach the most derived handler first, unknown messages fall through
// to the base table, and commands a window does not handle go to the application.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/afx/afxwin.h"
#include "afx_testing.h"

namespace
{
// Handlers append here in call order; each test clears it first.
std::vector<std::string> g_calls;

class CBase : public CWnd
{
public:
    afx_msg void OnPaint() { g_calls.push_back("base paint"); }
    afx_msg void OnBaseCommand() { g_calls.push_back("base command"); }
    afx_msg void OnSysCommand(UINT nID, LPARAM)
    {
        g_calls.push_back("base sys " + std::to_string(nID));
    }
    DECLARE_MESSAGE_MAP()
};

// Base rows: paint, BN_CLICKED from control 7 and WM_SYSCOMMAND, which passes nID through.
BEGIN_MESSAGE_MAP(CBase, CWnd)
ON_WM_PAINT()
ON_BN_CLICKED(7, OnBaseCommand)
ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

class CDerived : public CBase
{
public:
    // The derived table lists WM_PAINT too, so its row wins over the base's.
    afx_msg void OnPaint() { g_calls.push_back("derived paint"); }
    afx_msg void OnSelChange() { g_calls.push_back("derived selchange"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDerived, CBase)
ON_WM_PAINT()
ON_CBN_SELCHANGE(9, OnSelChange)
END_MESSAGE_MAP()

class CTestApp : public CWinApp
{
public:
    CTestApp() : CWinApp("testapp") {}
    afx_msg void OnHelpCommand() { g_calls.push_back("app help"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
ON_COMMAND(ID_HELP, OnHelpCommand)
END_MESSAGE_MAP()
} // namespace

TEST(MessageMap, DerivedRowsWinAndBaseRowsStillServe)
{
    CDerived wnd;
    g_calls.clear();
    LRESULT r = 0;
    // Paint reaches only the derived handler; 0x28 reaches the base's syscommand as 40.
    EXPECT_TRUE(wnd.OnWndMsg(WM_PAINT, 0, 0, &r));
    EXPECT_TRUE(wnd.OnWndMsg(WM_SYSCOMMAND, 0x28, 0, &r));
    EXPECT_TRUE(wnd.OnCmdMsg(7, BN_CLICKED));
    EXPECT_TRUE(wnd.OnCmdMsg(9, CBN_SELCHANGE));
    // Control 9 has a row only for CBN_SELCHANGE, so BN_CLICKED from it finds none.
    EXPECT_FALSE(wnd.OnCmdMsg(9, BN_CLICKED)) << "a row matches code and id together";
    // No table has a row for WM_LBUTTONDOWN, so OnWndMsg returns false.
    EXPECT_FALSE(wnd.OnWndMsg(WM_LBUTTONDOWN, 0, 0, &r));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"derived paint", "base sys 40", "base command",
                                                 "derived selchange"}));
}

TEST(MessageMap, ApplicationTableSeesCommandsOfItsOwn)
{
    CTestApp app;
    g_calls.clear();
    // The application's table answers ID_HELP sent with code 0.
    EXPECT_TRUE(app.OnCmdMsg(ID_HELP, 0));
    EXPECT_EQ(g_calls, std::vector<std::string>{"app help"});
}

TEST(Strings, ListWalkAndFormat)
{
    CStringList list(10);
    // An empty list has a null head position.
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    for (const char* s : {"a", "", "c"})
        list.AddTail(s);
    std::vector<std::string> seen;
    // GetNext returns the current element and advances pos, ending at null; the empty string stays
    // an element.
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        seen.push_back(list.GetNext(pos).str());
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "", "c"}));

    CString s;
    s.Format("错误信息: %s", std::string(300, 'x').c_str());
    // GetLength counts bytes: four three-byte UTF-8 characters, a colon and a space make 14, and
    // the 300 x's follow.
    EXPECT_EQ(s.GetLength(), 14 + 300) << "formatting is never cut short";
}

TEST(Strings, TimeFormatsInLocalTime)
{
    // POSIX "CST-8" is UTC+8, so time 0 reads 08:00 local.
    setenv("TZ", "CST-8", 1);
    tzset();
    EXPECT_STREQ(CTime(0).Format("%Y-%m-%d %H:%M:%S"), "1970-01-01 08:00:00");
    // 4294967295 is 2^32-1 seconds, past the signed 32-bit range, and must still format.
    EXPECT_STREQ(CTime(4294967295LL).Format("%Y-%m-%d %H:%M:%S"), "2106-02-07 14:28:15");
    // Clears TZ and re-reads it, so later tests no longer see this zone.
    unsetenv("TZ");
    tzset();
}
