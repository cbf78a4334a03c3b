/*
 * Send pushes a pending record, passes the message to the attached CWnd's WindowProc or else to
 * CallDefault, and pops the record on the way out. CallDefault and CallCurrentDefault read the top
 * record, so a handler can reach Qt's default for the event behind the message. Nested Sends stack
 * their records. The destructor clears the CWnd back-pointers to this window.
 */
#include "platform/afx/qt/windowcore.h"

#include "platform/afx/qt/accessible.h"

#include "platform/afx/wnd.h"

HWND__::HWND__(QWidget* self) : m_pWidget(self)
{
    AfxEnableAccessibility();
}

HWND__::~HWND__()
{
    // The attached object outlives its window; it must not point at a dead one.
    if (m_pWnd != nullptr && m_pWnd->m_hWnd == this)
        m_pWnd->m_hWnd = nullptr;
    if (m_pWrapper)
        m_pWrapper->m_hWnd = nullptr;
}

// A cross-cast from the widget to its HWND__ base: null for widgets that are not one, and for a
// null w.
HWND HWND__::FromWidget(const QWidget* w)
{
    return dynamic_cast<HWND>(const_cast<QWidget*>(w));
}

LRESULT HWND__::Send(UINT message, WPARAM wParam, LPARAM lParam,
                     const std::function<LRESULT()>& fnDefault)
{
    // The record points at the caller's fnDefault. That pointer stays valid because the record is
    // popped before Send returns.
    m_pending.push_back(CPending{message, wParam, lParam, fnDefault ? &fnDefault : nullptr});
    // The pop runs in a destructor, so the record goes on every exit, exceptions included.
    struct CPop
    {
        std::vector<CPending>& v;
        ~CPop() { v.pop_back(); }
    } pop{m_pending};
    if (m_pWnd != nullptr)
        return m_pWnd->WindowProc(message, wParam, lParam);
    return CallDefault(message, wParam, lParam);
}

LRESULT HWND__::CallDefault(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The Qt default is used only when the top record is this message; inside a WM_PAINT send,
    // CallDefault(WM_SETTEXT, ...) goes to Native.
    if (!m_pending.empty() && m_pending.back().message == message && m_pending.back().fnDefault)
        return (*m_pending.back().fnDefault)();
    return Native(message, wParam, lParam);
}

LRESULT HWND__::CallCurrentDefault()
{
    if (m_pending.empty())
        return 0;
    // The record is copied, because the default may Send again and grow m_pending, which would
    // leave a reference dangling.
    const CPending p = m_pending.back();
    return p.fnDefault ? (*p.fnDefault)() : Native(p.message, p.wParam, p.lParam);
}

LRESULT HWND__::Native(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETTEXT)
    {
        // SetText is virtual, so a control such as CStaticHost also updates its widget.
        SetText(lParam ? reinterpret_cast<LPCSTR>(lParam) : "");
        return TRUE;
    }
    return 0;
}

void HWND__::SetText(const std::string& text)
{
    m_strText = text;
}

void AfxNotifyParent(HWND hCtrl, UINT nCode)
{
    // hCtrl must not be null. The low word of wParam holds the control ID cut to 16 bits, and the
    // high word holds nCode.
    QWidget* parent = hCtrl->m_pWidget->parentWidget();
    HWND hParent = parent ? HWND__::FromWidget(parent) : nullptr;
    if (hParent != nullptr)
        hParent->Send(WM_COMMAND, MAKEWPARAM(WORD(hCtrl->m_nID), WORD(nCode)),
                      reinterpret_cast<LPARAM>(hCtrl));
}
