/*
 * Runs the real dialog under test control. CProbeDlg adds two callbacks: whileOpen is queued once
 * initialisation finishes, and atDestroy runs after the base destroy handler. RunDialog wraps a
 * test body in whileOpen and ends the dialog afterwards. CBoxRecorder and CPaletteScope each swap
 * a global setting for their lifetime and restore it in their destructor. The remaining helpers
 * map dialog items to their Qt widgets, read item text, activate a window, and render a window
 * without its children.
 */
#include "tests/program/harness.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QTest>
#include <QTimer>

BEGIN_MESSAGE_MAP(CProbeDlg, CQuorvelDlg)
ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL CProbeDlg::OnInitDialog()
{
    // The style is removed before the base initialisation runs, so the base sets the dialog up as
    // if the template had no window menu.
    if (bNoSysMenu)
        AfxRemoveStyle(m_hWnd, WS_SYSMENU);
    const BOOL r = CQuorvelDlg::OnInitDialog();
    // Bound to the window, so that a dialog ended during its initialisation never runs it.
    if (whileOpen)
        QTimer::singleShot(0, WidgetOf(this), [this] { whileOpen(*this); });
    return r;
}

void CProbeDlg::OnDestroy()
{
    // The base handler runs first, so atDestroy observes the state left by the dialog's own
    // cleanup.
    CQuorvelDlg::OnDestroy();
    if (atDestroy)
        atDestroy(*this);
}

CBoxRecorder::CBoxRecorder()
{
    // The previous hook is kept so the destructor can restore it. Recorders that nest therefore
    // unwind in reverse order.
    m_old = AfxSetMessageBoxHook(
        [this](const AFX_MSGBOX_INFO& info)
        {
            boxes.push_back(info);
            return IDOK;
        });
}

CBoxRecorder::~CBoxRecorder()
{
    AfxSetMessageBoxHook(m_old);
}

std::vector<std::string> CBoxRecorder::Texts() const
{
    std::vector<std::string> t;
    for (const auto& b : boxes)
        t.push_back(b.text);
    return t;
}

INT_PTR RunDialog(const std::function<void(CProbeDlg&)>& fn, bool bNoSysMenu)
{
    CProbeDlg dlg;
    dlg.bNoSysMenu = bNoSysMenu;
    dlg.whileOpen = [fn](CProbeDlg& d)
    {
        fn(d);
        if (WidgetOf(&d)->isVisible()) // a choice in fn may have ended it already
            d.EndDialog(IDOK);
    };
    return dlg.DoModal();
}

CPaletteScope::CPaletteScope(std::initializer_list<std::pair<QPalette::ColorRole, QRgb>> colours)
    : m_saved(QApplication::palette())
{
    // The saved palette is copied, so roles not listed keep their current colours.
    QPalette pal = m_saved;
    for (const auto& [role, rgb] : colours)
        pal.setColor(role, QColor(rgb));
    QApplication::setPalette(pal);
}

CPaletteScope::~CPaletteScope()
{
    QApplication::setPalette(m_saved);
}

QWidget* WidgetOf(CWnd* w)
{
    return AfxWidgetOf(w);
}
QWidget* ItemWidget(CWnd& dlg, int id)
{
    return WidgetOf(dlg.GetDlgItem(id));
}

std::string ItemText(CWnd& dlg, int id)
{
    CString s;
    dlg.GetDlgItem(id)->GetWindowText(s);
    return s.str();
}

bool MakeActive(QWidget* w)
{
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

QImage RenderAlone(QWidget* w)
{
    QPixmap pixmap(w->size());
    pixmap.fill(Qt::magenta);
    w->render(&pixmap, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return pixmap.toImage();
}
