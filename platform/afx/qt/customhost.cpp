/*
 * Hosts a control of a registered window class: the constructor takes the class's cursor, and
 * paint and left-button events become messages sent on to the window. After each paint the
 * object's checked state is compared with the last one seen, and a change is reported to screen
 * readers.
 */
#include "platform/afx/qt/customhost.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/afx/qt/accessible.h"
#include "platform/afx/qt/gdidata.h"
#include "platform/afx/qt/imagecache.h"
#include "platform/afx/wnd.h"
#include "platform/afx/wndclass.h"

CCustomHost::CCustomHost(QWidget* parent, const WNDCLASS* wc) : QWidget(parent), HWND__(this)
{
    m_pClass = wc;
    m_strClass = wc->lpszClassName;
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (wc->hCursor != nullptr)
        setCursor(wc->hCursor->cursor);
}

void CCustomHost::paintEvent(QPaintEvent*)
{
    if (!m_bSkipErase)
    {
        QPainter p(this);
        p.fillRect(rect(), AfxBrushColor(m_pClass->hbrBackground));
    }
    // The skip covers a single paint; later paints fill the background again.
    m_bSkipErase = false;
    Send(WM_PAINT, 0, 0, [] { return LRESULT(0); });
    // A state the program draws is a state a screen reader should hear about.
    const bool checked = m_pWnd != nullptr && m_pWnd->GetAccessibleChecked();
    if (checked != m_bLastChecked)
    {
        m_bLastChecked = checked;
        AfxNotifyAccessibleState(this);
    }
}

void CCustomHost::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
    {
        event->ignore();
        return;
    }
    const QPoint pt = event->position().toPoint();
    // The point is packed with y in the high word and x in the low 16 bits: (5, 3) becomes
    // 0x30005.
    Send(WM_LBUTTONDOWN, 0x1, (pt.y() << 16) | (pt.x() & 0xFFFF), [] { return LRESULT(0); });
}

void CCustomHost::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
    {
        event->ignore();
        return;
    }
    // Without CS_DBLCLKS the second press of a double-click is a plain press.
    if (m_pClass->style & CS_DBLCLKS)
        Send(WM_LBUTTONDBLCLK, 0x1, 0, [] { return LRESULT(0); });
    else
        mousePressEvent(event);
}
