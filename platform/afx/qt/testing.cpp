/*
 * Test accessors that open up the layer's internals: they map handles to widgets and back and read
 * HWND__ fields. A null handle, font or icon gives a neutral value. The file also converts dialog
 * units and measures a closed combo box, owns a parentless dialog host as a test window, and
 * counts the top-level windows that a call shows.
 */
#include "platform/afx/testing.h"

#include <QApplication>
#include <QEvent>

#include "platform/afx/qt/combohost.h"
#include "platform/afx/qt/customhost.h"
#include "platform/afx/qt/dialoghost.h"
#include "platform/afx/qt/fonts.h"
#include "platform/afx/qt/gdidata.h"
#include "platform/afx/qt/imagecache.h"

QWidget* AfxWidgetOf(HWND hWnd)
{
    return hWnd ? hWnd->m_pWidget : nullptr;
}

QWidget* AfxWidgetOf(const CWnd* pWnd)
{
    return pWnd ? AfxWidgetOf(pWnd->m_hWnd) : nullptr;
}

HWND AfxHandleOf(const QWidget* w)
{
    return HWND__::FromWidget(w);
}

int AfxControlIdOf(HWND hWnd)
{
    return hWnd ? static_cast<int>(hWnd->m_nID) : 0;
}

std::string AfxTextOf(HWND hWnd)
{
    return hWnd ? hWnd->m_strText : std::string();
}

std::string AfxClassNameOf(HWND hWnd)
{
    return hWnd ? hWnd->m_strClass : std::string();
}

void AfxRemoveStyle(HWND hWnd, DWORD dwStyle)
{
    if (hWnd != nullptr)
        hWnd->m_dwStyle &= ~dwStyle;
}

// Paints are counted only by custom-control windows; any other window gives 0.
int AfxPaintCountOf(HWND hWnd)
{
    auto* custom = hWnd ? dynamic_cast<CCustomHost*>(hWnd->m_pWidget) : nullptr;
    return custom ? custom->PaintCount() : 0;
}

QCursor AfxCursorOf(HCURSOR hCursor)
{
    return hCursor ? hCursor->cursor : QCursor();
}

QPixmap AfxPixmapOf(HICON hIcon)
{
    return hIcon ? hIcon->pixmap : QPixmap();
}

QFont AfxQFontOf(const CFont& font)
{
    return font.Data() ? font.Data()->font : QFont();
}

QSize AfxDialogUnitsToPixels(const QFont& dialogFont, int cx, int cy)
{
    const CDialogUnits du = CDialogUnits::FromFont(dialogFont);
    return QSize(du.X(cx), du.Y(cy));
}

// A throwaway combo with the template's font is measured, and its pixel height is turned into
// vertical dialog units, rounding up. For example, 26 px with baseY 16 gives (208 + 15) / 16 = 13.
int AfxClosedComboHeight(const AFX_DLGTEMPLATE& t, const AFX_DLGITEM& item)
{
    const QFont font = AfxDialogFont(t.lpszFont, t.nPointSize, t.nWeight, t.bItalic != 0);
    CComboHost combo(nullptr, item.style);
    combo.setFont(font);
    const CDialogUnits du = CDialogUnits::FromFont(font);
    return (combo.ClosedHeight() * 8 + du.baseY - 1) / du.baseY;
}

// The dialog host has no parent, so it is a top-level widget, owned and destroyed by this object.
CAfxTestWindow::CAfxTestWindow() : m_pWidget(std::make_unique<CDialogHost>(nullptr)) {}
CAfxTestWindow::~CAfxTestWindow() = default;

HWND CAfxTestWindow::Handle() const
{
    return HWND__::FromWidget(m_pWidget.get());
}

QWidget* CAfxTestWindow::Widget() const
{
    return m_pWidget.get();
}

int AfxWindowsShownDuring(const std::function<void()>& fn)
{
    // Counts Show events of widgets that are windows; returning false lets each event go on to its
    // receiver.
    struct CShowCounter : QObject
    {
        int shows = 0;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            // The bool adds 0 or 1, so a window shown twice during fn counts twice.
            shows += e->type() == QEvent::Show && o->isWidgetType() &&
                     static_cast<QWidget*>(o)->isWindow();
            return false;
        }
    } counter;
    // An application-wide filter sees the events of every object, so windows created inside fn are
    // counted too.
    qApp->installEventFilter(&counter);
    fn();
    qApp->removeEventFilter(&counter);
    return counter.shows;
}
