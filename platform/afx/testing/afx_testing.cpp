/*
 * Gives tests a view of the parts behind a handle (widget, id, text, class), cursor, icon or font,
 * plus counters the layer bumps through its hooks. Event counts come from a temporary event filter
 * installed around a callback: on one widget for paints, or on the application for shown top-level
 * windows. It also loads language module files for a test, reports their gaps, and measures a
 * combo box's closed height in dialog units.
 */
#include "platform/afx/testing/afx_testing.h"

#include <QApplication>
#include <QEvent>

#include "platform/afx/qt/combohost.h"
#include "platform/afx/qt/dialoghost.h"
#include "platform/afx/qt/fonts.h"
#include "platform/afx/qt/gdidata.h"
#include "platform/afx/qt/imagecache.h"
#include "platform/afx/qt/language.h"
#include "platform/afx/qt/language_check.h"
#include "platform/afx/qt/testhooks.h"
#include "platform/afx/qt/windowcore.h"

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

namespace
{
// Counts fonts reported through AfxTestingFontCreated and is never reset within the process.
int g_nFontsCreated = 0;
bool g_bSocketInitFails = false;

// Counts the events of one type that reach the watched objects while it lives.
class CEventCounter : public QObject
{
public:
    explicit CEventCounter(std::function<bool(QObject*, QEvent*)> counts)
        : m_fnCounts(std::move(counts))
    {
    }
    int Count() const { return m_nCount; }
    // Counts every matching event but returns false, so each event still reaches its target
    // unchanged.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        m_nCount += m_fnCounts(o, e) ? 1 : 0;
        return false;
    }

private:
    std::function<bool(QObject*, QEvent*)> m_fnCounts;
    int m_nCount = 0;
};
} // namespace

// The layer calls these (weak symbols there) only in processes that link this target.
bool AfxTestingSocketInitFails()
{
    return g_bSocketInitFails;
}

void AfxSetSocketInitFails(bool bFail)
{
    g_bSocketInitFails = bFail;
}

void AfxTestingFontCreated()
{
    ++g_nFontsCreated;
}

int AfxFontCreationCount()
{
    return g_nFontsCreated;
}

int AfxClassRegistrationCount()
{
    return static_cast<int>(AfxRegisteredClasses().size());
}

// With no widget, fn still runs and 0 is returned. The filter lives on the stack and is removed
// before the count is read.
int AfxPaintsDuring(HWND hWnd, const std::function<void()>& fn)
{
    QWidget* w = AfxWidgetOf(hWnd);
    if (w == nullptr)
    {
        fn();
        return 0;
    }
    CEventCounter counter([](QObject*, QEvent* e) { return e->type() == QEvent::Paint; });
    w->installEventFilter(&counter);
    fn();
    w->removeEventFilter(&counter);
    return counter.Count();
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

int AfxClosedComboHeight(const AFX_DLGTEMPLATE& t, const AFX_DLGITEM& item)
{
    const QFont font = AfxDialogFont(t.lpszFont, t.nPointSize, t.nWeight, t.bItalic != 0);
    CComboHost combo(nullptr, item.style);
    combo.setFont(font);
    const CDialogUnits du = CDialogUnits::FromFont(font);
    // Converts pixels to dialog units rounded up, at 8 units per baseY pixels. A 21-pixel field
    // with baseY 16 gives (168+15)/16 = 11.
    return (combo.ClosedHeight() * 8 + du.baseY - 1) / du.baseY;
}

// The dialog host has no parent and is owned here, so destroying the test window deletes it.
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
    CEventCounter counter(
        [](QObject* o, QEvent* e)
        {
            return e->type() == QEvent::Show && o->isWidgetType() &&
                   static_cast<QWidget*>(o)->isWindow();
        });
    // On the application, the filter sees events for every object; only Show events of top-level
    // widgets are counted.
    qApp->installEventFilter(&counter);
    fn();
    qApp->removeEventFilter(&counter);
    return counter.Count();
}

// An empty path clears any language module in use. A file that fails to load leaves the current
// module in place and returns its error.
std::string AfxUseLanguageFile(const std::string& path, const char* program)
{
    if (path.empty())
    {
        AfxUseLanguageModule(nullptr);
        return {};
    }
    std::string error;
    std::unique_ptr<CLanguageModule> module = AfxLoadLanguageFile(path, program, error);
    if (module)
        AfxUseLanguageModule(std::move(module));
    return error;
}

std::vector<std::string> AfxLanguageFileGaps(const std::string& path, const char* program,
                                             std::span<const UINT> windowMenuStrings,
                                             std::span<const std::string> messages)
{
    std::string error;
    const std::unique_ptr<CLanguageModule> module = AfxLoadLanguageFile(path, program, error);
    if (!module)
        return {path + ": " + error};
    // The program's resources must already be set, since the module is compared against them.
    return AfxLanguageModuleGaps(*module, *AfxGetModuleResources(), windowMenuStrings, messages);
}
