// The Qt widgets behind the native windows the layer creates, one per kind of control.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "platform/afx/menu.h"
#include "platform/afx/windowcore.h"

class CButtonHost : public QPushButton, public HWND__
{
public:
    explicit CButtonHost(QWidget* parent);
    void SetText(const std::string& text) override;
};

class CGroupHost : public QGroupBox, public HWND__
{
public:
    explicit CGroupHost(QWidget* parent);
    void SetText(const std::string& text) override;
};

class CStaticHost : public QLabel, public HWND__
{
public:
    explicit CStaticHost(QWidget* parent, DWORD style);
    void SetText(const std::string& text) override;
};

class CComboHost : public QComboBox, public HWND__
{
public:
    explicit CComboHost(QWidget* parent, DWORD style);
    LRESULT Native(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    int AddString(const QString& text);
    int FindString(int nStartAfter, const QString& prefix) const;
};

// A control of a registered window class: paints the class background until an object is
// attached, then hands paint and mouse events to that object's message table.
class CCustomHost : public QWidget, public HWND__
{
public:
    CCustomHost(QWidget* parent, const WNDCLASS* wc);
    // The next paint keeps what is on screen instead of filling the class background first.
    void SkipNextErase() { m_bSkipErase = true; }
    int PaintCount() const { return m_nPaints; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool m_bSkipErase = false;
    bool m_bLastChecked = false;
    int m_nPaints = 0;
};

class CDialogHost : public QDialog, public HWND__
{
public:
    explicit CDialogHost(QWidget* parent);
    LRESULT Native(UINT message, WPARAM wParam, LPARAM lParam) override;
    void SetText(const std::string& text) override;
    void reject() override;

    HICON m_hBigIcon = nullptr;
    HICON m_hSmallIcon = nullptr;
    std::unique_ptr<CMenu> m_pSysMenu;

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Right button on the background, a group box or a button, and the Menu key: the
    // window menu.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ApplyIcons();
};

// The colour of a class background brush (a system colour index plus one, or a brush).
QColor AfxBrushColor(HBRUSH hbr);
// Static text with the old mnemonic prefix: "&&" is an ampersand, a single "&" disappears.
QString AfxStripPrefix(const QString& text);
