// A combo box and the CB_ messages it answers.
#pragma once

#include "platform/afx/qt/internal.h"

#include <QComboBox>

#include "platform/afx/qt/windowcore.h"

class CComboHost : public QComboBox, public HWND__
{
public:
    explicit CComboHost(QWidget* parent, DWORD style);
    LRESULT Native(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The closed field, in pixels: the template's height includes the dropped-down list,
    // the field itself is as high as its font and frame need.
    int ClosedHeight() const;

private:
    int AddString(const QString& text);
    int FindString(int nStartAfter, const QString& prefix) const;

    bool m_bEdited = false; // the user has typed since an item was last chosen
};
