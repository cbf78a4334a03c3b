#include "platform/afx/qt/dialoghost.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QShortcut>
#include <QWindow>

#include "platform/afx/qt/imagecache.h"
#include "platform/afx/qt/windowmenu.h"

CDialogHost::CDialogHost(QWidget* parent) : QDialog(parent), HWND__(this)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Shift+F10 does what the Menu key does: the focused control's menu where it has one
    // (an edit field), else the window menu.
    auto* shiftF10 = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
    QObject::connect(shiftF10, &QShortcut::activated,
                     [this]
                     {
                         QWidget* target = focusWidget() ? focusWidget() : this;
                         const QPoint pos = target->rect().center();
                         QContextMenuEvent event(QContextMenuEvent::Keyboard, pos,
                                                 target->mapToGlobal(pos));
                         QApplication::sendEvent(target, &event);
                     });
    // Reaches the application only where the window manager does not take it for its own.
    auto* altSpace = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
    QObject::connect(altSpace, &QShortcut::activated,
                     [this] { AfxTrackSystemMenu(this, mapToGlobal(QPoint(0, 0))); });
}

void CDialogHost::SetText(const std::string& text)
{
    HWND__::SetText(text);
    setWindowTitle(QString::fromStdString(text));
}

void CDialogHost::ApplyIcons()
{
    QIcon icon;
    for (HICON h : {m_hSmallIcon, m_hBigIcon})
        if (h != nullptr)
            icon.addPixmap(h->pixmap);
    setWindowIcon(icon);
}

LRESULT CDialogHost::Native(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_CLOSE:
        // A dialog closes as if Esc was pressed.
        Send(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0)
        {
        case SC_CLOSE:
            Send(WM_CLOSE, 0, 0);
            return 0;
        case SC_MOVE:
            if (windowHandle() != nullptr)
                windowHandle()->startSystemMove();
            return 0;
        default:
            return 0;
        }
    case WM_SETICON:
    {
        HICON old = wParam == ICON_BIG ? m_hBigIcon : m_hSmallIcon;
        (wParam == ICON_BIG ? m_hBigIcon : m_hSmallIcon) = reinterpret_cast<HICON>(lParam);
        ApplyIcons();
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_ICONERASEBKGND:
    {
        // Drawing happens in the paint context the handler holds; the background is
        // already the window colour there.
        return TRUE;
    }
    default:
        return HWND__::Native(message, wParam, lParam);
    }
}

void CDialogHost::paintEvent(QPaintEvent* event)
{
    Send(WM_PAINT, 0, 0,
         [this, event]
         {
             QDialog::paintEvent(event);
             return LRESULT(0);
         });
}

void CDialogHost::closeEvent(QCloseEvent* event)
{
    // The close box and Alt+F4: the dialog decides through its system command.
    event->ignore();
    Send(WM_SYSCOMMAND, SC_CLOSE, 0);
}

void CDialogHost::contextMenuEvent(QContextMenuEvent* event)
{
    // From the keyboard the menu opens at the top left, where the window menu belongs.
    const QPoint pos = event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                   : mapToGlobal(QPoint(0, 0));
    if (!AfxTrackSystemMenu(this, pos))
        event->ignore();
}

void CDialogHost::reject()
{
    // Esc is the Cancel command.
    Send(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

void CDialogHost::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier)
    {
        Send(WM_COMMAND, MAKEWPARAM(WORD(ID_HELP), 0), 0);
        return;
    }
    QDialog::keyPressEvent(event);
}
