// The top-level window of a dialog: its caption, icons, window menu and keys.
#pragma once

#include "platform/afx/qt/internal.h"

#include <QDialog>
#include <memory>

#include "platform/afx/menu.h"
#include "platform/afx/qt/windowcore.h"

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
