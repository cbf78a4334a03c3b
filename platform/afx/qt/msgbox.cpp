/*
 * Shows the layer's message boxes through Qt. Both AfxMessageBox forms default the icon to
 * exclamation and make the main window the owner, then call AfxShowMessageBox. That function
 * passes the text through the language module and falls back to the application name for the
 * caption. The result goes to the hook set by AfxSetMessageBoxHook when there is one; otherwise a
 * modal QMessageBox with a single OK button is shown and IDOK is returned.
 */
#include "platform/afx/msgbox.h"
#include "platform/afx/seams/afx_seams.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/afx/cstring.h"
#include "platform/afx/qt/language.h"
#include "platform/afx/qt/windowcore.h"
#include "platform/afx/winapp.h"

namespace
{
struct CBoxIcon
{
    UINT nType;
    QMessageBox::Icon icon;
};
// The icon bits of the type are compared for equality with each entry; a value matching none
// leaves NoIcon.
constexpr CBoxIcon kBoxIcons[] = {
    {MB_ICONHAND, QMessageBox::Critical},
    {MB_ICONQUESTION, QMessageBox::Question},
    {MB_ICONEXCLAMATION, QMessageBox::Warning},
    {MB_ICONASTERISK, QMessageBox::Information},
};

AfxMessageBoxHook& Hook()
{
    static AfxMessageBoxHook hook;
    return hook;
}
} // namespace

AfxMessageBoxHook AfxSetMessageBoxHook(AfxMessageBoxHook hook)
{
    // The previous hook is returned so that the caller can put it back.
    return std::exchange(Hook(), std::move(hook));
}

int AfxShowMessageBox(HWND hOwner, LPCSTR lpszText, LPCSTR lpszCaption, UINT nType)
{
    // The program's texts, in the language module's words where it has them.
    const AFX_MSGBOX_INFO info{AfxMessageText(lpszText ? lpszText : ""),
                               lpszCaption ? lpszCaption : AfxGetAppName(), nType, hOwner};
    // The hook receives the already-translated text and the chosen caption.
    if (Hook())
        return Hook()(info);
    // The box is owned by the owner's top-level window, or by the active window when no handle is
    // given.
    QWidget* owner = hOwner ? hOwner->m_pWidget->window() : QApplication::activeWindow();
    QMessageBox box(owner);
    box.setWindowTitle(QString::fromStdString(info.caption));
    // Plain text format makes any markup in a message show literally.
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(info.text));
    box.setIcon(QMessageBox::NoIcon);
    for (const CBoxIcon& icon : kBoxIcons)
        if (icon.nType == (nType & MB_ICONMASK))
            box.setIcon(icon.icon);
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
    // The loaded text then takes the same path as a text passed in, translation included.
    text.LoadString(nIDPrompt);
    return AfxMessageBox(text, nType);
}
