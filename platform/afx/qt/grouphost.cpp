#include "platform/afx/qt/grouphost.h"

CGroupHost::CGroupHost(QWidget* parent) : QGroupBox(parent), HWND__(this)
{
    setFocusPolicy(Qt::NoFocus);
    // A group box only frames its neighbours: clicks go through it to the dialog.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CGroupHost::SetText(const std::string& text)
{
    HWND__::SetText(text);
    setTitle(QString::fromStdString(text));
}
