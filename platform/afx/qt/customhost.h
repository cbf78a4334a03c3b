// A control of a registered window class: paints the class background until an object is
// attached, then hands paint and mouse events to that object's message table.
#pragma once

#include "platform/afx/qt/internal.h"

#include <QWidget>

#include "platform/afx/qt/windowcore.h"

class CCustomHost : public QWidget, public HWND__
{
public:
    CCustomHost(QWidget* parent, const WNDCLASS* wc);
    // The next paint keeps what is on screen instead of filling the class background first.
    void SkipNextErase() { m_bSkipErase = true; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool m_bSkipErase = false;
    bool m_bLastChecked = false;
};
