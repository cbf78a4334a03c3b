// A display-only yes/no indicator: a sunken square that carries a thick black check mark
// while its state is on.
#pragma once

#include "platform/afx/afxwin.h"

class CCheck : public CWnd
{
public:
    CCheck();
    ~CCheck() override;

    void SetCheck(bool bCheck);
    BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr) override;
    virtual BOOL CreateIndicator(const RECT& rect, CWnd* pParentWnd, UINT nID);

    // A screen reader hears a check box and its state.
    AfxAccRole GetAccessibleRole() const override { return AfxAccRole::CheckBox; }
    bool GetAccessibleChecked() const override { return m_bCheck; }

protected:
    CString m_strClassName;
    bool m_bCheck;

    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};
