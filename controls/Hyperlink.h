// A web address shown as an underlined link; a press hands the text to the shell to open.
#pragma once

#include "platform/afx/afxwin.h"

class CHyperlink : public CWnd
{
    DECLARE_DYNAMIC(CHyperlink)

public:
    CHyperlink();
    ~CHyperlink() override;

    BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr) override;
    BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                  const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr) override;

    // A screen reader hears a link.
    AfxAccRole GetAccessibleRole() const override { return AfxAccRole::Link; }

protected:
    CString m_strClassName;
    CFont m_font;

    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    DECLARE_MESSAGE_MAP()
};
