// Handles, geometry records and the message, style and command numbers the program uses.
#pragma once

#include "platform/common/wintypes.h"

// Each handle type points to its own incomplete struct, so different handle kinds do not convert
// into each other. HCURSOR shares HICON's type, and HGDIOBJ, being void*, accepts any of them.
struct HWND__;
using HWND = HWND__*;
struct HICON__;
using HICON = HICON__*;
using HCURSOR = HICON;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
struct HMENU__;
using HMENU = HMENU__*;
struct HDC__;
using HDC = HDC__*;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
using HGDIOBJ = void*;

struct RECT
{
    // Width is right minus left: CRect(10, 20, 110, 70) is 100 wide and 50 high.
    LONG left, top, right, bottom;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;

struct POINT
{
    LONG x, y;
};

struct SIZE
{
    LONG cx, cy;
};

class CPoint : public POINT
{
public:
    CPoint() : POINT{0, 0} {}
    CPoint(int x, int y) : POINT{x, y} {}
};

class CRect : public RECT
{
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    // Lets a RECT filled elsewhere become a CRect.
    CRect(const RECT& r) : RECT(r) {}
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    // Moves every side inward: (0, 0, 100, 50) deflated by (5, 3) becomes (5, 3, 95, 47), which is
    // 90 by 44.
    void DeflateRect(int x, int y)
    {
        left += x;
        top += y;
        right -= x;
        bottom -= y;
    }
    // These conversions let a CRect be passed wherever a RECT pointer is taken.
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
};

// Splits a packed value: 0x00010002 gives LOWORD 2 and HIWORD 1. In WM_COMMAND, the Win32 wParam
// carries the control ID low and the notification code high.
inline constexpr WORD LOWORD(DWORD_PTR v)
{
    return WORD(v & 0xFFFF);
}
inline constexpr WORD HIWORD(DWORD_PTR v)
{
    return WORD((v >> 16) & 0xFFFF);
}
inline constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi)
{
    // MAKEWPARAM(2, 1) rebuilds 0x00010002.
    return WPARAM(DWORD(lo) | DWORD(hi) << 16);
}
inline constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b)
{
    // Red is the low byte: RGB(0x12, 0x34, 0x56) is 0x00563412. The Get*Value functions shift it
    // back and truncate to a BYTE.
    return COLORREF(r | (g << 8) | (b << 16));
}
inline constexpr BYTE GetRValue(COLORREF c)
{
    return BYTE(c);
}
inline constexpr BYTE GetGValue(COLORREF c)
{
    return BYTE(c >> 8);
}
inline constexpr BYTE GetBValue(COLORREF c)
{
    return BYTE(c >> 16);
}
// Resource ids travel as pointers whose value is the number, as in the old platform.
inline LPCSTR MAKEINTRESOURCE(UINT id)
{
    return reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(id));
}
inline bool IS_INTRESOURCE(LPCSTR p)
{
    // True when the pointer value fits in 16 bits, so MAKEINTRESOURCE(128) reads as an id. An id
    // of 0x10000 or more would be taken for a string pointer.
    return (reinterpret_cast<UINT_PTR>(p) >> 16) == 0;
}

// Window messages.
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_ICONERASEBKGND = 0x0027;
constexpr UINT WM_QUERYDRAGICON = 0x0037;
constexpr UINT WM_SETICON = 0x0080;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_CONTEXTMENU = 0x007B;

constexpr WPARAM ICON_SMALL = 0;
// Values for the wParam of WM_SETICON, choosing which icon slot is set.
constexpr WPARAM ICON_BIG = 1;

// Notification codes.
constexpr UINT BN_CLICKED = 0;
// The nCode that AfxFindMessageEntry matches along with the control ID: a button click is 0, a
// combo selection change is 1.
constexpr UINT CBN_SELCHANGE = 1;

// Combo box messages.
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_FINDSTRING = 0x014C;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
// Returned by combo box messages on failure. CB_GETCURSEL returns it when nothing is selected,
// which is why callers test for a negative selection.
constexpr LRESULT CB_ERR = -1;

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
// WS_OVERLAPPED is 0, so it cannot be tested with a bit mask; it means neither WS_POPUP nor
// WS_CHILD is set.
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;

constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_GROUPBOX = 0x7;
// The button type is a value in the low four bits, not a flag. Compare (style & BS_TYPEMASK) ==
// BS_GROUPBOX, because BS_GROUPBOX (7) & BS_DEFPUSHBUTTON (1) is nonzero.
constexpr DWORD BS_TYPEMASK = 0xF;

constexpr DWORD SS_LEFT = 0x0;
constexpr DWORD SS_CENTER = 0x1;
constexpr DWORD SS_RIGHT = 0x2;
constexpr DWORD SS_ICON = 0x3;
constexpr DWORD SS_BITMAP = 0xE;
// SS_BITMAP (0xE) shares the SS_RIGHT bit (0x2), so the static type must be compared after masking
// with SS_TYPEMASK.
constexpr DWORD SS_TYPEMASK = 0x1F;
constexpr DWORD SS_NOPREFIX = 0x80;
constexpr DWORD SS_SUNKEN = 0x1000;

constexpr DWORD CBS_DROPDOWN = 0x2;
// CBS_DROPDOWNLIST (3) contains CBS_DROPDOWN's bit (2), so a bit test for a drop-down also matches
// a drop-down list.
constexpr DWORD CBS_DROPDOWNLIST = 0x3;
constexpr DWORD CBS_AUTOHSCROLL = 0x40;
constexpr DWORD CBS_SORT = 0x100;

// Window class styles.
constexpr UINT CS_VREDRAW = 0x1;
constexpr UINT CS_HREDRAW = 0x2;
constexpr UINT CS_DBLCLKS = 0x8;

// Dialog and message box results and types.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
// MB_OK is 0, the default. One icon value from the range in MB_ICONMASK may be ORed in.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_ICONMASK = 0xF0;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;

// System commands.
constexpr UINT SC_MOVE = 0xF010;
// In Win32, the low four bits of a WM_SYSCOMMAND wParam are reserved, so these are compared after
// masking with 0xFFF0.
constexpr UINT SC_CLOSE = 0xF060;
constexpr UINT SC_KEYMENU = 0xF100;

// Commands handled by the framework.
constexpr UINT ID_HELP = 0xE146;

// Menus.
constexpr UINT MF_STRING = 0x0;
// All three are 0, so they add no bits; only MF_CHECKED marks a checked item.
constexpr UINT MF_BYCOMMAND = 0x0;
constexpr UINT MF_UNCHECKED = 0x0;
constexpr UINT MF_CHECKED = 0x8;
constexpr UINT MF_SEPARATOR = 0x800;

// SetWindowPos.
constexpr UINT SWP_NOSIZE = 0x1;
// Flags ORed together; each one tells SetWindowPos to ignore the matching argument.
constexpr UINT SWP_NOMOVE = 0x2;
constexpr UINT SWP_NOZORDER = 0x4;
constexpr UINT SWP_NOACTIVATE = 0x10;

// System metrics and colours.
constexpr int SM_CXICON = 11;
// Indexes for reading system metrics and system colours, not values.
constexpr int SM_CYICON = 12;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;

// Images.
constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT IMAGE_CURSOR = 2;
constexpr UINT LR_DEFAULTCOLOR = 0x0;

// ShellExecute show commands.
constexpr int SW_SHOWNORMAL = 1;

// Text drawing.
constexpr UINT DT_TOP = 0x0;
// DT_TOP and DT_LEFT are 0, the defaults, so only centring, right alignment and the other flags
// add bits.
constexpr UINT DT_LEFT = 0x0;
constexpr UINT DT_CENTER = 0x1;
constexpr UINT DT_RIGHT = 0x2;
constexpr UINT DT_SINGLELINE = 0x20;
constexpr UINT DT_NOPREFIX = 0x800;
// Background modes for drawing text; TRANSPARENT leaves the background unpainted.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
// Raster operation that copies the source straight to the destination.
constexpr DWORD SRCCOPY = 0x00CC0020;

// Calling-convention and marker words of the old sources; empty here.
#define afx_msg
#define PASCAL
#define AFXAPI
#define CALLBACK
