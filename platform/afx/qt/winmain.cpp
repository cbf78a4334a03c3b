// The process entry of a program built on the layer.
#include <QApplication>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "platform/afx/qt/accessible.h"
#include "platform/afx/qt/language.h"
#include "platform/afx/qt/paintprobe.h"
#include "platform/afx/qt/waithook.h"
#include "platform/afx/winapp.h"

#include <toolkit_start.h>

namespace
{
bool g_bStarting = true;

// Qt ends the process with abort() when it cannot reach a display; a desktop program
// should say so in one line and exit instead of leaving a core dump.
void StartupMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    if (type == QtFatalMsg && g_bStarting)
    {
        std::fprintf(stderr, "%s: cannot start the user interface: %s\n", AfxGetAppName(),
                     msg.section('\n', 0, 0).toLocal8Bit().constData());
        std::_Exit(1);
    }
    if (type != QtDebugMsg)
        std::fprintf(stderr, "%s\n", msg.toLocal8Bit().constData());
    if (type == QtFatalMsg)
        std::abort();
}
} // namespace

int AfxWinMain(int argc, char** argv)
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return 1;
    const bool haveDisplay =
        std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
    if (!haveDisplay)
    {
        std::fprintf(stderr,
                     "%s: cannot start the user interface: no display (DISPLAY is not set)\n",
                     AfxGetAppName());
        return 1;
    }
    qInstallMessageHandler(StartupMessageHandler);
    // The locale the toolkit sets first thing, set before another layer's work begins beside
    // the toolkit's start: setting it while another thread formats or parses is not safe. That
    // work ends before the program's code runs.
    std::setlocale(LC_ALL, "");
    BeginToolkitStartWork();
    QApplication qapp(argc, argv);
    g_bStarting = false;
    qInstallMessageHandler(nullptr);
#ifdef AFX_DESKTOP_FILE_NAME
    // Lets the desktop match the windows to the program's launcher and icon: the Wayland
    // app id and, on X11, _GTK_APPLICATION_ID and _KDE_NET_WM_DESKTOP_FILE.
    QGuiApplication::setDesktopFileName(QStringLiteral(AFX_DESKTOP_FILE_NAME));
#endif
#if defined(AFX_LANGUAGE_DIR) && defined(AFX_LANGUAGE_PROGRAM)
    // Before the first resource is looked up, as the program's code expects.
    AfxLoadUserLanguage(AFX_LANGUAGE_DIR, AFX_LANGUAGE_PROGRAM);
#endif
    AfxEnableAccessibility();
    AfxInstallFirstPaintProbe();
    // A release or renewal may wait on polkit's password dialog: the dialog keeps painting.
    AfxInstallWaitHook();
    EndToolkitStartWork();
    app->InitInstance();
    return app->ExitInstance();
}

int main(int argc, char** argv)
{
    return AfxWinMain(argc, argv);
}
