/*
 * Implements the indicator. The constructor registers a window class unless one of that name
 * exists, and both create functions build the window with that class whatever name they are given.
 * SetCheck stores the state and repaints only on a change; OnPaint draws a sunken frame, the face
 * and, while the state is on, a mark of four offset two-segment strokes, all into a memory bitmap
 * copied to the screen at once.
 */
#include "controls/Check.h"

BEGIN_MESSAGE_MAP(CCheck, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

CCheck::CCheck()
{
    m_strClassName = "Quorvel:Check";
    WNDCLASS wndcls;
    HINSTANCE hInst = AfxGetInstanceHandle();
    // Only the first instance registers the class; later ones find it already there.
    if (!::GetClassInfoA(hInst, m_strClassName, &wndcls))
    {
        wndcls.style = CS_DBLCLKS;
        wndcls.lpfnWndProc = ::DefWindowProcA;
        wndcls.cbClsExtra = wndcls.cbWndExtra = 0;
        wndcls.hInstance = hInst;
        wndcls.hIcon = nullptr;
        wndcls.hCursor = nullptr;
        // A system colour index plus one is how a window class takes a system colour as its
        // background brush.
        wndcls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wndcls.lpszMenuName = nullptr;
        wndcls.lpszClassName = m_strClassName;
        // A failed registration throws, so no instance exists without its class.
        if (!AfxRegisterClass(&wndcls))
            AfxThrowResourceException();
    }
    m_bCheck = false;
}

CCheck::~CCheck() = default;

void CCheck::SetCheck(bool bCheck)
{
    if (bCheck == m_bCheck)
        return;
    m_bCheck = bCheck;
    // FALSE skips erasing the background, since OnPaint covers the whole client area.
    InvalidateRect(nullptr, FALSE);
}

// The class name passed in is ignored: the window always uses the class registered above.
BOOL CCheck::Create(LPCTSTR, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, CCreateContext* pContext)
{
    return CWnd::Create(m_strClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext);
}

// A visible child with no text, for placing the indicator by rectangle alone.
BOOL CCheck::CreateIndicator(const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(m_strClassName, nullptr, WS_CHILD | WS_VISIBLE, rect, pParentWnd, nID,
                        nullptr);
}

void CCheck::OnPaint()
{
    CPaintDC dc(this);
    CRect rcClient;
    GetClientRect(&rcClient);

    const COLORREF clrFace = ::GetSysColor(COLOR_BTNFACE);
    const COLORREF clrShadow = ::GetSysColor(COLOR_BTNSHADOW);
    const COLORREF clrHighlight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    CBrush brFace(clrFace);

    // Composed off-screen and copied in one transfer, so a change never flickers.
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&dc, rcClient.Width(), rcClient.Height());
    CDC dcMem;
    dcMem.CreateCompatibleDC(&dc);
    CBitmap* pOldBitmap = dcMem.SelectObject(&bmp);

    // Shadow on the top and left edges with highlight on the bottom and right makes the square
    // look sunken.
    dcMem.Draw3dRect(&rcClient, clrShadow, clrHighlight);
    CRect rcInside = rcClient;
    rcInside.DeflateRect(1, 1);
    dcMem.FillRect(&rcInside, &brFace);

    if (m_bCheck)
    {
        // Integer division: for a 16x16 client the inside is 14x14, so a = 2*(14/3) = 8 and b =
        // 2*(14/5) = 4. Each stroke runs from (left, top+8) down to (left+4-i, bottom) and up to
        // (right-i, top); i from 0 to 3 shifts the lower point and upper end one pixel left each
        // time, which thickens the mark.
        const int a = 2 * (rcInside.Height() / 3);
        const int b = 2 * (rcInside.Width() / 5);
        for (int i = 0; i < 4; i++)
        {
            dcMem.MoveTo(rcInside.left, rcInside.top + a);
            dcMem.LineTo(rcInside.left + b - i, rcInside.bottom);
            dcMem.LineTo(rcInside.right - i, rcInside.top);
        }
    }

    dc.BitBlt(0, 0, rcClient.Width(), rcClient.Height(), &dcMem, 0, 0, SRCCOPY);
    // The old bitmap goes back in before the memory DC is deleted, so bmp is not selected into a
    // DC when it is destroyed.
    dcMem.SelectObject(pOldBitmap);
    dcMem.DeleteDC();
}
