#include "platform/afx/qt/dlgtemplate.h"

#include <QComboBox>
#include <QLineEdit>
#include <strings.h>

#include "platform/afx/qt/accessible.h"
#include "platform/afx/qt/fonts.h"
#include "platform/afx/qt/buttonhost.h"
#include "platform/afx/qt/combohost.h"
#include "platform/afx/qt/customhost.h"
#include "platform/afx/qt/dialoghost.h"
#include "platform/afx/qt/grouphost.h"
#include "platform/afx/qt/statichost.h"
#include "platform/afx/qt/imagecache.h"
#include "platform/afx/wndclass.h"

namespace
{
bool IsClass(LPCSTR cls, const char* name)
{
    return cls != nullptr && strcasecmp(cls, name) == 0;
}

bool IsBuiltIn(LPCSTR cls)
{
    return IsClass(cls, "button") || IsClass(cls, "static") || IsClass(cls, "combobox");
}

QWidget* CreateStatic(QWidget* parent, const AFX_DLGITEM& item, const CDialogUnits& du)
{
    auto* w = new CStaticHost(parent, item.style);
    const DWORD type = item.style & SS_TYPEMASK;
    if (type == SS_ICON)
    {
        // An icon static shows the icon at the standard icon size, whatever the template says.
        if (HICON h = LoadIcon(nullptr, MAKEINTRESOURCE(item.nImage)))
            w->setPixmap(h->pixmap);
        w->setGeometry(du.X(item.x), du.Y(item.y), 32, 32);
        return w;
    }
    if (type == SS_BITMAP)
    {
        const QImage img = CImageCache::Instance().Bitmap(item.nImage);
        w->setPixmap(QPixmap::fromImage(img));
        w->setGeometry(du.X(item.x), du.Y(item.y), img.width(), img.height());
        return w;
    }
    w->SetText(item.lpszText ? item.lpszText : "");
    return w;
}

QWidget* CreateButton(QWidget* parent, const AFX_DLGITEM& item)
{
    const DWORD type = item.style & BS_TYPEMASK;
    if (type == BS_GROUPBOX)
    {
        auto* g = new CGroupHost(parent);
        g->SetText(item.lpszText ? item.lpszText : "");
        return g;
    }
    auto* b = new CButtonHost(parent);
    b->SetText(item.lpszText ? item.lpszText : "");
    // The old dialog manager's default button: a push button that takes the focus (Tab,
    // Shift+Tab, its mnemonic, a click) is the default while it keeps the focus, so Enter
    // presses it; when the focus moves to a control that is not a push button, the
    // template's default button is the default again. Qt's dialog does the same with
    // auto-default buttons and one main default.
    b->setAutoDefault(true);
    b->setDefault(type == BS_DEFPUSHBUTTON);
    return b;
}

QWidget* CreateControl(QWidget* parent, const AFX_DLGITEM& item, const CDialogUnits& du)
{
    QWidget* w = nullptr;
    if (IsClass(item.lpszClass, "static"))
        w = CreateStatic(parent, item, du);
    else if (IsClass(item.lpszClass, "button"))
        w = CreateButton(parent, item);
    else if (IsClass(item.lpszClass, "combobox"))
        w = new CComboHost(parent, item.style);
    else
    {
        auto* c = new CCustomHost(parent, AfxFindClass(item.lpszClass));
        c->SetText(item.lpszText ? item.lpszText : "");
        w = c;
    }
    HWND h = HWND__::FromWidget(w);
    h->m_nID = static_cast<UINT>(item.id);
    h->m_dwStyle = item.style;
    h->m_dwExStyle = item.exStyle;
    if (h->m_strClass.empty())
        h->m_strClass = item.lpszClass;
    const DWORD staticType = item.style & SS_TYPEMASK;
    const bool sizedByImage =
        IsClass(item.lpszClass, "static") && (staticType == SS_ICON || staticType == SS_BITMAP);
    if (!sizedByImage)
    {
        const auto* combo = dynamic_cast<const CComboHost*>(w);
        const int height = combo ? combo->ClosedHeight() : du.Y(item.cy);
        w->setGeometry(du.X(item.x), du.Y(item.y), du.X(item.cx), height);
    }
    w->setEnabled(!(item.style & WS_DISABLED));
    w->setVisible(item.style & WS_VISIBLE);
    return w;
}

void ApplyFocusPolicy(QWidget* w, const AFX_DLGITEM& item)
{
    const bool tabStop = item.style & WS_TABSTOP;
    if (dynamic_cast<CCustomHost*>(w) != nullptr)
        w->setFocusPolicy(tabStop ? Qt::TabFocus : Qt::NoFocus); // a click gives no focus
    else if (dynamic_cast<QAbstractButton*>(w) != nullptr || dynamic_cast<QComboBox*>(w) != nullptr)
        w->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    else
        w->setFocusPolicy(Qt::NoFocus);
}
} // namespace

std::unique_ptr<CDialogHost> AfxCreateDialogIndirect(const AFX_DLGTEMPLATE& t, QWidget* parent)
{
    for (int i = 0; i < t.nItems; ++i)
        if (!IsBuiltIn(t.pItems[i].lpszClass) && AfxFindClass(t.pItems[i].lpszClass) == nullptr)
            return nullptr;

    auto host = std::make_unique<CDialogHost>(parent);
    host->m_dwStyle = t.style;
    host->m_dwExStyle = t.exStyle;
    host->m_nID = t.nID;
    host->SetText(t.lpszCaption ? t.lpszCaption : "");
    const QFont font = AfxDialogFont(t.lpszFont, t.nPointSize, t.nWeight, t.bItalic != 0);
    host->setFont(font);
    const CDialogUnits du = CDialogUnits::FromFont(font);
    host->setFixedSize(du.X(t.cx), du.Y(t.cy));
    // Qt exports a dialog without a parent as transient for a hidden group leader, which
    // panels leave off the taskbar; an application window is a top-level window of its own.
    const bool appWindow = parent == nullptr || (t.exStyle & WS_EX_APPWINDOW);
    Qt::WindowFlags flags =
        (appWindow ? Qt::Window : Qt::Dialog) | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (t.style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    host->setWindowFlags(flags);

    std::vector<QWidget*> controls;
    QWidget* previousTabStop = nullptr;
    for (int i = 0; i < t.nItems; ++i)
    {
        const AFX_DLGITEM& item = t.pItems[i];
        QWidget* w = CreateControl(host.get(), item, du);
        ApplyFocusPolicy(w, item);
        if (item.style & WS_TABSTOP)
        {
            if (previousTabStop != nullptr)
                QWidget::setTabOrder(previousTabStop, w);
            previousTabStop = w;
        }
        controls.push_back(w);
    }
    // Group boxes frame the controls drawn over them.
    for (QWidget* w : controls)
        if (dynamic_cast<CGroupHost*>(w) != nullptr)
            w->lower();
    AfxNameControlsForAccessibility(controls);
    return host;
}

QWidget* AfxFirstTabStop(QWidget* dialog)
{
    for (QWidget* w : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    {
        HWND h = HWND__::FromWidget(w);
        if (h != nullptr && (h->m_dwStyle & WS_TABSTOP) && w->isEnabled() && !w->isHidden())
            return w;
    }
    return nullptr;
}
