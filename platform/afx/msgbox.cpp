/*
 * Shows message boxes through a hook that can be replaced. When a hook is set, it gets the text,
 * the caption, the type and the owner, and its result is returned. Otherwise a plain-text
 * QMessageBox runs modally, with an icon taken from the type. The Qt box has only an OK button and
 * returns IDOK whatever buttons the type asks for.
 */
#include "platform/afx/msgbox.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/afx/cstring.h"
#include "platform/afx/windowcore.h"
#include "platform/afx/winapp.h"

namespace
{
AfxMessageBoxHook& Hook()
{
    static AfxMessageBoxHook hook;
    return hook;
}
} // namespace

AfxMessageBoxHook AfxSetMessageBoxHook(AfxMessageBoxHook hook)
{
    // Returns the hook it replaces so that a caller can put it back. An empty hook brings back the
    // Qt box.
    return std::exchange(Hook(), std::move(hook));
}

int AfxShowMessageBox(HWND hOwner, LPCSTR lpszText, LPCSTR lpszCaption, UINT nType)
{
    const AFX_MSGBOX_INFO info{lpszText ? lpszText : "",
                               lpszCaption ? lpszCaption : AfxGetAppName(), nType, hOwner};
    if (Hook())
        return Hook()(info);
    // Without an owner the box is parented to the active window, which may be null.
    QWidget* owner = hOwner ? hOwner->m_pWidget->window() : QApplication::activeWindow();
    QMessageBox box(owner);
    box.setWindowTitle(QString::fromStdString(info.caption));
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(info.text));
    switch (nType & MB_ICONMASK)
    {
    case MB_ICONHAND:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONEXCLAMATION:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONASTERISK:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return IDOK;
}

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT)
{
    if ((nType & MB_ICONMASK) == 0)
        nType |= MB_ICONEXCLAMATION;
    CWnd* main = AfxGetMainWnd();
    return AfxShowMessageBox(main ? main->m_hWnd : nullptr, lpszText, nullptr, nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT)
{
    CString text;
    // A missing string leaves the text empty, and the box still shows.
    text.LoadString(nIDPrompt);
    return AfxMessageBox(text, nType);
}
