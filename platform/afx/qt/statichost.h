// Static text, icon and picture controls.
#pragma once

#include "platform/afx/qt/internal.h"

#include <QLabel>

#include "platform/afx/qt/windowcore.h"

class CStaticHost : public QLabel, public HWND__
{
public:
    explicit CStaticHost(QWidget* parent, DWORD style);
    void SetText(const std::string& text) override;
};

// Static text with the old mnemonic prefix: "&&" is an ampersand, a single "&" disappears.
QString AfxStripPrefix(const QString& text);
