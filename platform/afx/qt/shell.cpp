/*
 * ShellExecuteA packs its arguments into an AFX_SHELLEXECUTE_INFO and gives it to the hook when
 * one is set. Without a hook, an empty or "open" verb runs the opener, detached, with the file as
 * its only argument, and any other verb gives SE_ERR_NOASSOC. AfxSetShellExecuteHook and
 * AfxSetShellOpener replace the hook and the opener, which are both function-local statics.
 */
#include "platform/afx/shell.h"
#include "platform/afx/seams/afx_seams.h"

#include <QProcess>
#include <QStringList>
#include <strings.h>
#include <unistd.h>
#include <utility>

namespace
{
AfxShellExecuteHook& Hook()
{
    static AfxShellExecuteHook hook;
    return hook;
}

std::string& Opener()
{
    static std::string opener = "/usr/bin/xdg-open";
    return opener;
}

// Checks run in order: an empty file gives SE_ERR_FNF, a leading "-" gives SE_ERR_ACCESSDENIED,
// and an opener that cannot be executed gives SE_ERR_NOASSOC before any start is tried.
INT_PTR Open(const std::string& file, LPCSTR lpDirectory)
{
    if (file.empty())
        return SE_ERR_FNF;
    // xdg-open has no end-of-options marker: a leading "-" would be taken as an option.
    if (file.front() == '-')
        return SE_ERR_ACCESSDENIED;
    if (access(Opener().c_str(), X_OK) != 0)
        return SE_ERR_NOASSOC;
    // A null lpDirectory becomes an empty QString, which leaves the working directory to Qt's
    // default.
    const bool started = QProcess::startDetached(
        QString::fromStdString(Opener()), QStringList{QString::fromStdString(file)},
        lpDirectory ? QString::fromUtf8(lpDirectory) : QString());
    constexpr INT_PTR kStarted = 42; // any value above 32
    return started ? kStarted : SE_ERR_NOASSOC;
}
} // namespace

// Returns the previous hook, so the caller can put it back.
AfxShellExecuteHook AfxSetShellExecuteHook(AfxShellExecuteHook hook)
{
    return std::exchange(Hook(), std::move(hook));
}

std::string AfxSetShellOpener(std::string path)
{
    return std::exchange(Opener(), std::move(path));
}

HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters,
                        LPCSTR lpDirectory, int nShowCmd)
{
    // Null strings become empty ones, so the fifth field keeps the fact that lpParameters was
    // null.
    const AFX_SHELLEXECUTE_INFO info{hwnd,
                                     lpOperation ? lpOperation : "",
                                     lpFile ? lpFile : "",
                                     lpParameters ? lpParameters : "",
                                     lpParameters == nullptr,
                                     nShowCmd};
    INT_PTR result = SE_ERR_NOASSOC;
    // A set hook takes every verb, "open" included; only without one is the verb compared,
    // case-insensitively.
    if (Hook())
        result = Hook()(info);
    else if (info.verb.empty() || strcasecmp(info.verb.c_str(), "open") == 0)
        // A document or address takes no parameters: the opener gets the text alone.
        result = Open(info.file, lpDirectory);
    return reinterpret_cast<HINSTANCE>(result);
}
