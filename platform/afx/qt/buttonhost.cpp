/*
 * Wraps a push button so that a click notifies the parent with BN_CLICKED and setting the window
 * text also sets the shown caption.
 */
#include "platform/afx/qt/buttonhost.h"

CButtonHost::CButtonHost(QWidget* parent) : QPushButton(parent), HWND__(this)
{
    QObject::connect(this, &QPushButton::clicked, [this] { AfxNotifyParent(this, BN_CLICKED); });
}

void CButtonHost::SetText(const std::string& text)
{
    HWND__::SetText(text);
    setText(QString::fromStdString(text));
}
