// The About box: product, version, the maker's details and a link to the maker's site.
#pragma once

#include "controls/Hyperlink.h"
#include "platform/afx/afxwin.h"
#include "res/resource.h"

class CAboutDlg : public CDialog
{
public:
    explicit CAboutDlg(CWnd* pParent);
    ~CAboutDlg() override;

    enum
    {
        IDD = IDD_ABOUTBOX
    };

protected:
    CHyperlink m_hyperlink;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    DECLARE_MESSAGE_MAP()
};
