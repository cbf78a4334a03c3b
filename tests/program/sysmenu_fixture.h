// The main dialog over a fake IP Helper with the settings store of this run: what the
// always-on-top item, the window menu and the About box tests share.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

#include "app/QuorvelApp.h"
#include "tests/program/fake_host_fixture.h"

inline QString StoreDir()
{
    return QString::fromUtf8(qgetenv("XDG_CONFIG_HOME")) + "/Omrik";
}
inline QString StoreFile()
{
    return StoreDir() + "/" + QString::fromUtf8(theApp.m_pszAppName) + ".conf";
}

// The stored Top entry as the file holds it, or "none".
inline std::string StoredTop()
{
    QFile f(StoreFile());
    if (!f.open(QIODevice::ReadOnly))
        return "none";
    const auto m = QRegularExpression("(?m)^Top=(\\S*)$").match(QString::fromUtf8(f.readAll()));
    return m.hasMatch() ? m.captured(1).toStdString() : "none";
}

inline void StoreTop(int value)
{
    QDir().mkpath(StoreDir());
    QFile f(StoreFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray("[Setup]\nTop=") + QByteArray::number(value) + "\n");
}

// The stacking state the window system is asked for.
inline bool IsTopmost(CWnd& d)
{
    QWidget* w = WidgetOf(&d);
    const Qt::WindowFlags f =
        w->windowHandle() && w->isVisible() ? w->windowHandle()->flags() : w->windowFlags();
    return f.testFlag(Qt::WindowStaysOnTopHint);
}

// The always-on-top item in the window menu: "checked", "unchecked" or "absent".
inline std::string TopItem(CWnd& d)
{
    CMenu* m = d.GetSystemMenu(FALSE);
    const UINT state = m ? m->GetMenuState(IDM_ALWAYS_ON_TOP, MF_BYCOMMAND) : UINT(-1);
    if (state == UINT(-1))
        return "absent";
    return (state & MF_CHECKED) ? "checked" : "unchecked";
}

// A click of the right button at pos in target, through the window system's way in.
inline void RightClick(QWidget* target, QPoint pos)
{
    QWidget* top = target->window();
    QTest::mouseClick(top->windowHandle(), Qt::RightButton, Qt::NoModifier,
                      target->mapTo(top, pos));
}

// Runs fn; each window that becomes modal over `main` meanwhile is recorded and handed to
// `close`, and each pop-up menu to `choose`.
struct CWatch
{
    std::vector<QString> modals;    // window titles
    std::vector<QStringList> menus; // item texts, "-" for separators, "*" before checked ones

    void During(QWidget* main, const std::function<void()>& fn,
                const std::function<void(QWidget*)>& close,
                const std::function<void(QMenu*)>& choose = {})
    {
        QPointer<QWidget> lastModal, lastMenu;
        const auto poll = [&]
        {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                menu && menu != lastMenu)
            {
                lastMenu = menu;
                menus.push_back(Texts(menu));
                if (choose)
                    choose(menu);
                else
                    menu->close();
                return;
            }
            QWidget* w = QApplication::activeModalWidget();
            if (w != nullptr && w != main && w != lastModal)
            {
                lastModal = w;
                modals.push_back(w->windowTitle());
                close(w);
            }
        };
        QTimer timer;
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, poll);
        timer.start();
        fn();
        // A control's own menu pops up without waiting for the user's choice.
        poll();
    }

    static QStringList Texts(QMenu* menu)
    {
        QStringList t;
        for (QAction* a : menu->actions())
            t << (a->isSeparator()
                      ? QStringLiteral("-")
                      : (a->isChecked() ? QStringLiteral("*") : QString()) + a->text());
        return t;
    }
};

struct SysMenuFixture : FakeHostFixture
{
    SysMenuFixture()
    {
        fake.Adapters = {CFakeIpHelper::Adapter(7, "eth0")};
        theApp.SetRegistryKey("Omrik");
        ClearStore();
    }
    ~SysMenuFixture() override { ClearStore(); }

    static void ClearStore()
    {
        QFile(StoreDir())
            .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner);
        QDir(StoreDir()).removeRecursively();
        QFile::remove(StoreDir());
    }
};
