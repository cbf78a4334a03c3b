// Runs the real main dialog in a test: actions while it is open, boxes answered by a hook.
#pragma once

#include <QImage>
#include <QPalette>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/afx/afxwin.h"
#include "afx_testing.h"
#include "ui/QuorvelDlg.h"

// Opens the protected parts of the dialog to the tests.
class CProbeDlg : public CQuorvelDlg
{
public:
    using CQuorvelDlg::FillAdapterList;
    using CQuorvelDlg::m_cbAdapters;
    using CQuorvelDlg::m_chkIpRouting;
    using CQuorvelDlg::m_chkNetbiosDns;
    using CQuorvelDlg::m_chkWinsProxy;
    using CQuorvelDlg::m_hIcon;
    using CQuorvelDlg::m_listDns;
    using CQuorvelDlg::m_nDnsIndex;
    using CQuorvelDlg::m_pAdapterInfo;
    using CQuorvelDlg::OnAdapterSelChange;
    using CQuorvelDlg::OnDnsNext;
    using CQuorvelDlg::OnRelease;
    using CQuorvelDlg::OnReleaseAll;
    using CQuorvelDlg::OnRenew;
    using CQuorvelDlg::OnRenewAll;
    using CQuorvelDlg::OnSysCommand;

    std::function<void(CProbeDlg&)> whileOpen;
    std::function<void(CProbeDlg&)> atDestroy;
    // The window is made without a window menu, as a template without WS_SYSMENU would be.
    bool bNoSysMenu = false;

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
};

// Records every message box and answers it with OK.
class CBoxRecorder
{
public:
    CBoxRecorder();
    ~CBoxRecorder();
    std::vector<AFX_MSGBOX_INFO> boxes;
    std::vector<std::string> Texts() const;

private:
    AfxMessageBoxHook m_old;
};

// Opens the main dialog, runs fn while it is open, and closes it unless fn ended it; returns
// the end code. Without a window menu when bNoSysMenu is set.
INT_PTR RunDialog(const std::function<void(CProbeDlg&)>& fn, bool bNoSysMenu = false);

// The application's colours for one test: the given roles changed, all put back at the end.
class CPaletteScope
{
public:
    explicit CPaletteScope(std::initializer_list<std::pair<QPalette::ColorRole, QRgb>> colours);
    ~CPaletteScope();
    CPaletteScope(const CPaletteScope&) = delete;
    CPaletteScope& operator=(const CPaletteScope&) = delete;

private:
    QPalette m_saved;
};

QWidget* WidgetOf(CWnd* w);
QWidget* ItemWidget(CWnd& dlg, int id);
std::string ItemText(CWnd& dlg, int id);
// Focus changes and keys reach an active window only; true once w is the active window.
bool MakeActive(QWidget* w);
// Renders a window alone, without its children.
QImage RenderAlone(QWidget* w);
