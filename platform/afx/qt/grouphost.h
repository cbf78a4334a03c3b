// A group box: a frame with a title around its neighbours.
#pragma once

#include "platform/afx/qt/internal.h"

#include <QGroupBox>

#include "platform/afx/qt/windowcore.h"

class CGroupHost : public QGroupBox, public HWND__
{
public:
    explicit CGroupHost(QWidget* parent);
    void SetText(const std::string& text) override;
};
