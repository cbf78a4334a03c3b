#include "platform/afx/qt/waithook.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <wait_hook.h>

namespace
{

// Paints and the window manager's requests (its pings) are served; clicks and keys wait
// until the call that waits returns. Only the application's thread has windows to serve.
void ServeWindows(std::chrono::milliseconds budget)
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->thread() != QThread::currentThread())
        return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents,
                                    static_cast<int>(budget.count()));
}

} // namespace

void AfxInstallWaitHook()
{
    SetWaitHook(&ServeWindows);
}
