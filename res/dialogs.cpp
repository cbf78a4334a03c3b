// The dialog templates: controls in template order, which is also the tab order.
#include "res/dialogs.h"

#include "res/resource.h"

namespace
{
// Every control is a visible child; each kind below adds its own style bits to this base.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kGroupBox = kChild | BS_GROUPBOX;
constexpr DWORD kLabel = kChild | SS_RIGHT;
// Value fields are centred and sunken, and SS_NOPREFIX makes them show an '&' as written instead
// of taking it as an access-key mark.
constexpr DWORD kValue = kChild | SS_CENTER | SS_NOPREFIX | SS_SUNKEN;
constexpr DWORD kButton = kChild | BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kDefButton = kChild | BS_DEFPUSHBUTTON | WS_TABSTOP;
// Check boxes carry no BS_ style because they are built from kCheckClass, not from "button".
constexpr DWORD kCheck = kChild | WS_TABSTOP;
// Given as one raw style word rather than composed from named flags like the constants above.
constexpr DWORD kCombo =
    0x50210102; // child, visible, vertical scroll bar, tab stop, drop-down, sorted
// The class that the three IDC_IP_ROUTING, IDC_NETBIOS_DNS and IDC_WINS_PROXY controls are created
// from.
constexpr const char* kCheckClass = "Quorvel:Check";

// Each row is class, style, extended style, x, y, width, height, id, text and an image resource
// id. Sizes are in dialog units, and -1 is the id of labels and frames. Labels end at 9+105 = 114,
// so value fields at x 117 sit 3 units to their right. Row order is the tab order, so a group box
// listed after its contents does not change where Tab goes. The combo's height of 150 counts its
// dropped list, not the closed field.
const AFX_DLGITEM kMainItems[] = {
    {"button", kGroupBox, 0, 3, 291, 246, 27, -1, "", 0},
    {"static", kLabel, 0, 9, 12, 105, 9, -1, "Host Name ", 0},
    {"static", kValue, 0, 117, 12, 123, 12, IDC_HOST_NAME, "", 0},
    {"static", kLabel, 0, 9, 27, 105, 9, -1, "DNS Servers ", 0},
    {"static", kValue, 0, 117, 27, 108, 12, IDC_DNS_SERVERS, "", 0},
    {"static", kLabel, 0, 9, 42, 105, 9, -1, "Node Type ", 0},
    {"static", kValue, 0, 117, 42, 108, 12, IDC_NODE_TYPE, "", 0},
    {"static", kLabel, 0, 9, 57, 105, 9, -1, "NetBIOS Scope Id ", 0},
    {"static", kValue, 0, 117, 57, 123, 12, IDC_SCOPE_ID, "", 0},
    {"button", kButton, 0, 228, 27, 14, 12, IDC_DNS_NEXT, "...", 0},
    {"static", kLabel, 0, 9, 72, 105, 9, -1, "IP Routing Enabled ", 0},
    {kCheckClass, kCheck, 0, 117, 72, 12, 12, IDC_IP_ROUTING, "Custom1", 0},
    {"static", kLabel, 0, 12, 87, 99, 9, -1, "NetBIOS Resolution Uses DNS", 0},
    {kCheckClass, kCheck, 0, 117, 87, 12, 12, IDC_NETBIOS_DNS, "Custom2", 0},
    {"static", kLabel, 0, 138, 74, 84, 9, -1, "WINS Proxy Enabled ", 0},
    {kCheckClass, kCheck, 0, 225, 72, 12, 12, IDC_WINS_PROXY, "Custom3", 0},
    {"button", kGroupBox, 0, 3, 0, 246, 105, -1, "Host Information", 0},
    {"static", kLabel, 0, 9, 129, 105, 9, -1, "Physical Address ", 0},
    {"static", kValue, 0, 117, 129, 105, 12, IDC_PHYSICAL_ADDRESS, "", 0},
    {"combobox", kCombo, 0, 117, 114, 126, 150, IDC_ADAPTER_LIST, "", 0},
    {"static", kLabel, 0, 9, 144, 105, 9, -1, "IP Address ", 0},
    {"static", kValue, 0, 117, 144, 105, 12, IDC_IP_ADDRESS, "", 0},
    {"static", kLabel, 0, 9, 159, 105, 9, -1, "Subnet Mask ", 0},
    {"static", kValue, 0, 117, 159, 105, 12, IDC_SUBNET_MASK, "", 0},
    {"static", kLabel, 0, 9, 174, 105, 9, -1, "Default Gateway ", 0},
    {"static", kValue, 0, 117, 174, 105, 12, IDC_DEFAULT_GATEWAY, "", 0},
    {"static", kLabel, 0, 9, 189, 105, 9, -1, "Type ", 0},
    {"static", kValue, 0, 117, 189, 105, 12, IDC_ADAPTER_TYPE, "", 0},
    {"static", kLabel, 0, 9, 204, 105, 9, -1, "DHCP Server ", 0},
    {"static", kValue, 0, 117, 204, 105, 12, IDC_DHCP_SERVER, "", 0},
    {"static", kLabel, 0, 9, 219, 105, 9, -1, "Primary WINS Server ", 0},
    {"static", kValue, 0, 117, 219, 105, 12, IDC_PRIMARY_WINS, "", 0},
    {"static", kLabel, 0, 9, 234, 105, 9, -1, "Secondary WINS Server ", 0},
    {"static", kValue, 0, 117, 234, 105, 12, IDC_SECONDARY_WINS, "", 0},
    {"static", kLabel, 0, 9, 252, 105, 9, -1, "Lease Obtained ", 0},
    {"static", kValue, 0, 117, 252, 126, 12, IDC_LEASE_OBTAINED, "", 0},
    {"static", kLabel, 0, 9, 267, 105, 9, -1, "Lease Expires ", 0},
    {"static", kValue, 0, 117, 267, 126, 12, IDC_LEASE_EXPIRES, "", 0},
    {"button", kGroupBox | WS_GROUP, 0, 3, 105, 246, 184, -1, "Ethernet Adapter Information", 0},
    {"button", kDefButton, 0, 6, 300, 42, 14, IDOK, "确定", 0},
    {"button", kButton, 0, 51, 300, 42, 14, IDC_RELEASE, "释放[&s]", 0},
    {"button", kButton, 0, 96, 300, 42, 14, IDC_RENEW, "刷新[&n]", 0},
    {"button", kButton, 0, 141, 300, 51, 14, IDC_RELEASE_ALL, "全部释放[&a]", 0},
    {"button", kButton, 0, 195, 300, 51, 14, IDC_RENEW_ALL, "全部刷新[&w]", 0},
};

// In the SS_ICON and SS_BITMAP rows the text is null and the last field names the image
// (IDR_MAINFRAME, IDB_ABOUT). The rows with WS_GROUP start new keyboard groups.
const AFX_DLGITEM kAboutItems[] = {
    {"static", kChild | SS_ICON, 0, 11, 12, 21, 21, -1, nullptr, IDR_MAINFRAME},
    {"static", kChild | SS_LEFT | WS_GROUP | SS_NOPREFIX, 0, 41, 7, 99, 8, -1, "Quorvel 版本 1.1",
     0},
    {"static", kChild | SS_LEFT | WS_GROUP, 0, 41, 21, 142, 8, -1, "版权所有 (C) 2026 Omrik 工作室",
     0},
    {"button", kDefButton | WS_GROUP, 0, 178, 7, 36, 16, IDOK, "确定", 0},
    {"static", kChild | SS_BITMAP, 0, 37, 59, 147, 64, -1, nullptr, IDB_ABOUT},
    {"Hyperlink", kChild | WS_TABSTOP, 0, 7, 152, 207, 10, IDC_HYPERLINK,
     "http://www.example.org/quorvel/", 0},
    {"static", kChild | SS_LEFT | WS_GROUP, 0, 41, 37, 121, 8, -1, "EMail:quorvel@example.org", 0},
};
} // namespace

// Fields are id, style, extended style, position, size 251 by 322 units, caption, a 9-point font
// of weight 400, the face, and the rows. The main dialog is WS_VISIBLE, and WS_EX_APPWINDOW gives
// it a taskbar entry. The count comes from std::size, so adding a row to kMainItems needs no other
// change.
const AFX_DLGTEMPLATE kMainDialog = {IDD_QUORVEL_DIALOG,
                                     WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU |
                                         DS_MODALFRAME | DS_SETFONT,
                                     WS_EX_APPWINDOW,
                                     0,
                                     0,
                                     251,
                                     322,
                                     "IP Configuration",
                                     9,
                                     400,
                                     0,
                                     0,
                                     "宋体",
                                     kMainItems,
                                     static_cast<int>(std::size(kMainItems))};

// Unlike the main dialog, the about box has no WS_VISIBLE and no extended style.
const AFX_DLGTEMPLATE kAboutDialog = {IDD_ABOUTBOX,
                                      DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION |
                                          WS_SYSMENU,
                                      0,
                                      0,
                                      0,
                                      221,
                                      169,
                                      "关于 Quorvel",
                                      9,
                                      400,
                                      0,
                                      0,
                                      "宋体",
                                      kAboutItems,
                                      static_cast<int>(std::size(kAboutItems))};
