// A push button of a dialog.
#pragma once

#include "platform/afx/qt/internal.h"

#include <QPushButton>

#include "platform/afx/qt/windowcore.h"

class CButtonHost : public QPushButton, public HWND__
{
public:
    explicit CButtonHost(QWidget* parent);
    void SetText(const std::string& text) override;
};
