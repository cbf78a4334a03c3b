/*
 * Implements the link. The constructor registers a window class carrying the hand cursor from the
 * resources, unless the class already exists, and builds a 14-unit underlined Arial font that
 * lives as long as the window object. Both create functions ignore the class name they are given
 * and use that class. OnPaint draws the window text centred in the highlight colour on the button
 * face, and a left press passes the same text to ShellExecuteA with the open verb.
 */
#include "controls/Hyperlink.h"

#include <cstring>

#include "res/resource.h"

// Pairs with DECLARE_DYNAMIC in the header to give the class run-time type information.
IMPLEMENT_DYNAMIC(CHyperlink, CWnd)

BEGIN_MESSAGE_MAP(CHyperlink, CWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_CREATE()
END_MESSAGE_MAP()

CHyperlink::CHyperlink()
{
    m_strClassName = "Hyperlink";
    HINSTANCE hInst = AfxGetInstanceHandle();
    // Loaded on every construction but used only when this instance is the one that registers the
    // class.
    HCURSOR hCursor = ::LoadCursorA(hInst, MAKEINTRESOURCE(IDC_LINK_HAND));
    WNDCLASS wndcls;
    if (!::GetClassInfoA(hInst, m_strClassName, &wndcls))
    {
        wndcls.style = CS_DBLCLKS;
        wndcls.lpfnWndProc = ::DefWindowProcA;
        wndcls.cbClsExtra = wndcls.cbWndExtra = 0;
        wndcls.hInstance = hInst;
        wndcls.hIcon = nullptr;
        wndcls.hCursor = hCursor;
        wndcls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wndcls.lpszMenuName = nullptr;
        wndcls.lpszClassName = m_strClassName;
        if (!AfxRegisterClass(&wndcls))
            AfxThrowResourceException();
    }

    LOGFONT lf;
    std::memset(&lf, 0, sizeof lf);
    // A positive height asks GDI for a font of this cell height in logical units.
    lf.lfHeight = 14;
    lf.lfUnderline = TRUE;
    lf.lfCharSet = ANSI_CHARSET;
    std::strcpy(lf.lfFaceName, "Arial");
    // If creation fails, m_font has no handle and OnPaint keeps the DC's own font.
    m_font.CreateFontIndirectA(&lf);
}

CHyperlink::~CHyperlink()
{
    // Frees the GDI font created in the constructor.
    m_font.DeleteObject();
}

// As with CreateEx below, the class name given is replaced by the registered one, so the hand
// cursor and background always apply.
BOOL CHyperlink::Create(LPCTSTR, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID, CCreateContext* pContext)
{
    return CWnd::Create(m_strClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext);
}

BOOL CHyperlink::CreateEx(DWORD dwExStyle, LPCTSTR, LPCTSTR lpszWindowName, DWORD dwStyle,
                          const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    return CWnd::CreateEx(dwExStyle, m_strClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID,
                          lpParam);
}

int CHyperlink::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    // -1 from the base aborts creation of the window.
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    return 0;
}

void CHyperlink::OnPaint()
{
    CPaintDC dc(this);
    CString strText;
    GetWindowText(strText);
    CRect rcClient;
    GetClientRect(&rcClient);

    if (m_font.GetSafeHandle() != nullptr)
        dc.SelectObject(&m_font);
    dc.SetTextColor(::GetSysColor(COLOR_HIGHLIGHT));
    dc.SetBkColor(::GetSysColor(COLOR_BTNFACE));
    // OPAQUE fills behind each glyph with the face colour set above.
    dc.SetBkMode(OPAQUE);
    // DT_CENTER centres horizontally only; the text sits at the top of the client area.
    dc.DrawText(strText, &rcClient, DT_CENTER);
}

void CHyperlink::OnLButtonDown(UINT nFlags, CPoint point)
{
    CString strText;
    // The window text is the target exactly as shown, with no checking.
    GetWindowText(strText);
    // Owned by the desktop, not the dialog: the opened page outlives the About box.
    ::ShellExecuteA(::GetDesktopWindow()->m_hWnd, "open", strText, "", nullptr, SW_SHOWNORMAL);
    // Passes the press on to the default handling after the shell call.
    CWnd::OnLButtonDown(nFlags, point);
}
