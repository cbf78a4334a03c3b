/*
 * Ties program CWnd objects to native window handles whose widgets are Qt widgets. A handle points
 * back at its attached CWnd through m_pWnd, and FromHandle falls back to a wrapper that the handle
 * itself owns. CreateEx builds a CCustomHost under the parent's widget, attaches it and sends
 * WM_CREATE before showing it. DestroyWindow sends WM_DESTROY, detaches, deletes the widget and
 * calls PostNcDestroy. WindowProc tries the message table through OnWndMsg and falls back to
 * DefWindowProc; the default handlers forward to Default.
 */
#include "platform/afx/wnd.h"

#include <QApplication>
#include <QWindow>
#include <cstring>

#include "platform/afx/qt/customhost.h"
#include "platform/afx/qt/windowmenu.h"
#include "platform/afx/menu.h"
#include "platform/afx/msgbox.h"
#include "platform/afx/resources.h"
#include "platform/afx/qt/windowcore.h"
#include "platform/afx/wndclass.h"

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

const CWnd CWnd::wndTop;
// SetWindowPos compares wndTopMost and wndNoTopMost only by address; their contents are never read
// there.
const CWnd CWnd::wndTopMost;
const CWnd CWnd::wndNoTopMost;

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::CWnd() = default;

// Clears the handle's back pointer only when it still names this object, so a handle now attached
// to another CWnd keeps that attachment; the native window is not destroyed here.
CWnd::~CWnd()
{
    if (m_hWnd != nullptr && m_hWnd->m_pWnd == this)
        m_hWnd->m_pWnd = nullptr;
}

// Returns the attached CWnd when there is one. Otherwise it makes one wrapper per handle on the
// first call and reuses it, so repeated calls give the same pointer. The wrapper is owned by
// m_pWrapper and is never set as m_pWnd.
CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (hWnd == nullptr)
        return nullptr;
    if (hWnd->m_pWnd != nullptr)
        return hWnd->m_pWnd;
    if (!hWnd->m_pWrapper)
    {
        hWnd->m_pWrapper = std::make_unique<CWnd>();
        hWnd->m_pWrapper->m_hWnd = hWnd;
    }
    return hWnd->m_pWrapper.get();
}

// Fails on a null handle, when this object already has a window, or when another CWnd is attached
// to hWnd, so this call never replaces an existing attachment.
BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (hWnd == nullptr || m_hWnd != nullptr || hWnd->m_pWnd != nullptr)
        return FALSE;
    hWnd->m_pWnd = this;
    m_hWnd = hWnd;
    return TRUE;
}

// Returns the handle it held, or null. It clears the back pointer only if it pointed here, and
// forgets the handle either way.
HWND CWnd::UnsubclassWindow()
{
    HWND h = m_hWnd;
    if (h != nullptr && h->m_pWnd == this)
        h->m_pWnd = nullptr;
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, CCreateContext*)
{
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID);
}

// Needs a registered class and a parent that already has a window, so a top-level window cannot be
// made this way. The host is attached before WM_CREATE goes out, so OnCreate can already use
// m_hWnd.
BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    const WNDCLASS* wc = AfxFindClass(lpszClassName);
    if (wc == nullptr || m_hWnd != nullptr || pParentWnd == nullptr ||
        pParentWnd->m_hWnd == nullptr)
        return FALSE;
    auto* host = new CCustomHost(pParentWnd->m_hWnd->m_pWidget, wc); // owned by its parent widget
    host->m_nID = nID;
    host->m_dwStyle = dwStyle;
    host->m_dwExStyle = dwExStyle;
    host->SetText(lpszWindowName ? lpszWindowName : "");
    host->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    m_hWnd = host;
    host->m_pWnd = this;
    // The fields go in declaration order cy, cx, y, x. For rect {10,20,110,70}, cy is 50 and cx is
    // 100.
    CREATESTRUCT cs{lpParam,
                    AfxGetInstanceHandle(),
                    nullptr,
                    pParentWnd->m_hWnd,
                    int(rect.bottom - rect.top),
                    int(rect.right - rect.left),
                    int(rect.top),
                    int(rect.left),
                    LONG(dwStyle),
                    lpszWindowName,
                    lpszClassName,
                    dwExStyle};
    // An OnCreate that returns -1 refuses creation: the window is destroyed again, which leaves
    // m_hWnd null, and CreateEx fails.
    if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1)
    {
        DestroyWindow();
        return FALSE;
    }
    // The host is shown only after WM_CREATE succeeded, and only if WS_VISIBLE was asked for.
    host->setVisible(dwStyle & WS_VISIBLE);
    return TRUE;
}

// WM_DESTROY is sent while the window is still attached, so OnDestroy sees a live m_hWnd.
// Detaching before the delete keeps this object from holding a handle that no longer exists.
// PostNcDestroy runs last, when the object has no window.
BOOL CWnd::DestroyWindow()
{
    if (m_hWnd == nullptr)
        return FALSE;
    HWND h = m_hWnd;
    h->Send(WM_DESTROY, 0, 0);
    UnsubclassWindow();
    delete h->m_pWidget; // the widget owns its HWND__ part
    AfxWindowDestroyed(this);
    PostNcDestroy();
    return TRUE;
}

// Searches only the direct children of this widget that have a handle. The first match in the
// order findChildren returns wins, so duplicate ids give that earlier child.
CWnd* CWnd::GetDlgItem(int nID) const
{
    if (m_hWnd == nullptr)
        return nullptr;
    for (QWidget* child : m_hWnd->m_pWidget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    {
        HWND h = HWND__::FromWidget(child);
        if (h != nullptr && static_cast<int>(h->m_nID) == nID)
            return FromHandle(h);
    }
    return nullptr;
}

BOOL CWnd::EnableWindow(BOOL bEnable)
{
    if (m_hWnd == nullptr)
        return FALSE;
    // The return value says whether the window was disabled before the call, not whether the call
    // worked.
    const bool wasDisabled = !m_hWnd->m_pWidget->isEnabled();
    m_hWnd->m_pWidget->setEnabled(bEnable != FALSE);
    return wasDisabled;
}

BOOL CWnd::IsIconic() const
{
    // Asks the top-level window, so a child reports its dialog's minimized state.
    return m_hWnd && m_hWnd->m_pWidget->window()->isMinimized();
}

void CWnd::SetWindowText(LPCTSTR lpszString)
{
    // A null text is sent as an empty string, so the handler always gets a valid pointer.
    SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpszString ? lpszString : ""));
}

void CWnd::GetWindowText(CString& rString) const
{
    // Reads the text stored on the handle instead of sending a message; with no window the result
    // is empty.
    rString = m_hWnd ? m_hWnd->m_strText.c_str() : "";
}

int CWnd::GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const
{
    if (lpszStringBuf == nullptr || nMaxCount <= 0)
        return 0;
    const std::string& s = m_hWnd ? m_hWnd->m_strText : std::string();
    // Copies at most nMaxCount-1 bytes and always terminates. With nMaxCount 4 and the text
    // "hello", the buffer gets "hel" and 3 is returned.
    const size_t n = std::min(s.size(), static_cast<size_t>(nMaxCount - 1));
    std::memcpy(lpszStringBuf, s.data(), n);
    lpszStringBuf[n] = '\0';
    return static_cast<int>(n);
}

void CWnd::GetClientRect(LPRECT lpRect) const
{
    // Client coordinates start at 0,0; with no window the rectangle is empty.
    const QRect r = m_hWnd ? m_hWnd->m_pWidget->rect() : QRect();
    *lpRect = RECT{0, 0, r.width(), r.height()};
}

void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase)
{
    if (m_hWnd == nullptr)
        return;
    // With bErase FALSE, only a custom host is told to skip its next background erase; other
    // widgets just repaint.
    if (!bErase)
        if (auto* custom = dynamic_cast<CCustomHost*>(m_hWnd->m_pWidget))
            custom->SkipNextErase();
    // RECT's right and bottom are exclusive, while QRect's corner points are inclusive, hence the
    // -1: {0,0,10,5} covers pixels 0..9 by 0..4.
    if (lpRect == nullptr)
        m_hWnd->m_pWidget->update();
    else
        m_hWnd->m_pWidget->update(QRect(QPoint(lpRect->left, lpRect->top),
                                        QPoint(lpRect->right - 1, lpRect->bottom - 1)));
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon)
{
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

// Only wndTopMost and wndNoTopMost change stacking; any other pWndInsertAfter, wndTop included,
// leaves the order alone. Move and size are each applied unless their SWP_NO flag is set.
BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    if (m_hWnd == nullptr)
        return FALSE;
    QWidget* w = m_hWnd->m_pWidget;
    if (!(nFlags & SWP_NOZORDER) &&
        (pWndInsertAfter == &wndTopMost || pWndInsertAfter == &wndNoTopMost))
    {
        const bool on = pWndInsertAfter == &wndTopMost;
        // On a shown window only the stacking state may change: no unmap, no new window.
        if (w->windowHandle() != nullptr && w->isVisible())
        {
            w->windowHandle()->setFlag(Qt::WindowStaysOnTopHint, on);
            // The widget keeps its own copy of the flags; it must not tell an old state.
            w->overrideWindowFlags(on ? w->windowFlags() | Qt::WindowStaysOnTopHint
                                      : w->windowFlags() & ~Qt::WindowStaysOnTopHint);
        }
        else
            w->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    }
    if (!(nFlags & SWP_NOMOVE))
        w->move(x, y);
    if (!(nFlags & SWP_NOSIZE))
        w->resize(cx, cy);
    return TRUE;
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const
{
    return AfxGetSystemMenu(m_hWnd, bRevert);
}

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType)
{
    return AfxShowMessageBox(m_hWnd, lpszText, lpszCaption, nType);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return m_hWnd ? m_hWnd->Send(message, wParam, lParam) : 0;
}

// The message table gets the first say. A handled message returns the value OnWndMsg stored; only
// an unhandled one reaches DefWindowProc.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

// WM_COMMAND bypasses the table and goes to command routing. Other messages are looked up by
// message number alone, with both ids 0. An entry whose signature is none of the five known kinds
// counts as unhandled.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_COMMAND)
        return OnCommand(wParam, lParam);
    const AFX_MSGMAP_ENTRY* e = AfxFindMessageEntry(GetMessageMap(), message, 0, 0);
    if (e == nullptr)
        return FALSE;
    LRESULT r = 0;
    switch (e->nSig)
    {
    case AfxSig_vv:
        (this->*reinterpret_cast<void (CWnd::*)()>(e->pfn))();
        break;
    case AfxSig_vwl:
        (this->*reinterpret_cast<void (CWnd::*)(UINT, LPARAM)>(e->pfn))(static_cast<UINT>(wParam),
                                                                        lParam);
        break;
    case AfxSig_hv:
        r = reinterpret_cast<LRESULT>((this->*reinterpret_cast<HCURSOR (CWnd::*)()>(e->pfn))());
        break;
    // lParam carries the point as two signed 16-bit halves: 0x00140005 gives x 5 and y 20, and
    // 0xFFFF in the low half gives x -1.
    case AfxSig_vwp:
        (this->*reinterpret_cast<void (CWnd::*)(UINT, CPoint)>(e->pfn))(
            static_cast<UINT>(wParam), CPoint(static_cast<short>(lParam & 0xFFFF),
                                              static_cast<short>((lParam >> 16) & 0xFFFF)));
        break;
    // OnCreate's int becomes the result, so -1 reaches CreateEx as a refusal.
    case AfxSig_is:
        r = (this->*reinterpret_cast<int (CWnd::*)(LPCREATESTRUCT)>(e->pfn))(
            reinterpret_cast<LPCREATESTRUCT>(lParam));
        break;
    default:
        return FALSE;
    }
    if (pResult != nullptr)
        *pResult = r;
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM)
{
    // Splits wParam into its low word (command id) and high word (notification code) for OnCmdMsg.
    return OnCmdMsg(LOWORD(wParam), HIWORD(wParam));
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return m_hWnd ? m_hWnd->CallDefault(message, wParam, lParam) : 0;
}

// Takes no arguments: the handle supplies the default processing for the message it is handling
// now, unlike DefWindowProc, which is given the message.
LRESULT CWnd::Default()
{
    return m_hWnd ? m_hWnd->CallCurrentDefault() : 0;
}

// Each default handler passes its message on through Default; OnQueryDragIcon and OnCreate convert
// the result to their return type.
void CWnd::OnPaint()
{
    Default();
}
void CWnd::OnDestroy()
{
    Default();
}
void CWnd::OnSysCommand(UINT, LPARAM)
{
    Default();
}
HCURSOR CWnd::OnQueryDragIcon()
{
    return reinterpret_cast<HCURSOR>(Default());
}
void CWnd::OnLButtonDown(UINT, CPoint)
{
    Default();
}
int CWnd::OnCreate(LPCREATESTRUCT)
{
    return static_cast<int>(Default());
}

// One process-wide CWnd with no native window; its m_hWnd stays null, so the methods above that
// check m_hWnd return early or give zero on it.
CWnd* GetDesktopWindow()
{
    static CWnd desktop;
    return &desktop;
}
