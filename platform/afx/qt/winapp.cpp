/*
 * The application object registers itself in g_pApp, and the global accessors read that pointer.
 * Its name comes from the constructor argument, or else from the executable's base name. The
 * profile calls join the registry key and the application name into an INI path through
 * AfxProfilePath. Without a key there is no store, so reads give the default and writes fail.
 * AfxSocketInit fails only when the weak testing hook exists and says so.
 */
#include "platform/afx/winapp.h"

#include "platform/afx/qt/profile.h"
#include "platform/afx/qt/testhooks.h"
#include "platform/afx/qt/windowcore.h"

#include <QApplication>
#include <QString>
#include <string>

namespace
{
// The most recently constructed CWinApp; null before any exists and after that one is destroyed.
CWinApp* g_pApp = nullptr;

// "/opt/x/tool.bin" gives "tool" and "a.b.c" gives "a.b"; ".hidden" keeps its dot because dot must
// be above 0.
std::string BaseNameWithoutExtension(const std::string& path)
{
    std::string name =
        path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}
} // namespace

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR lpszAppName)
{
    g_pApp = this;
    if (lpszAppName != nullptr)
    {
        m_strAppName = lpszAppName;
        m_pszAppName = m_strAppName;
    }
    else
    {
        SetAppNameFromModule("/proc/self/exe");
    }
}

CWinApp::~CWinApp()
{
    // Cleared only when no later CWinApp has taken its place.
    if (g_pApp == this)
        g_pApp = nullptr;
}

void CWinApp::SetAppNameFromModule(const char* modulePath)
{
    std::string path = modulePath;
    if (path == "/proc/self/exe")
    {
        char buf[4096];
        // readlink adds no terminator, so the string is built from n bytes; when it fails, the
        // name is "app".
        const ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
        path = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string("app");
    }
    m_strAppName = BaseNameWithoutExtension(path).c_str();
    m_pszAppName = m_strAppName;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}
int CWinApp::ExitInstance()
{
    return 0;
}

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey)
{
    m_strRegistryKey = lpszRegistryKey ? lpszRegistryKey : "";
    m_pszRegistryKey = m_strRegistryKey;
}

std::string CWinApp::ProfilePath() const
{
    // While m_pszRegistryKey is null, the empty path makes GetProfileInt return nDefault and
    // WriteProfileInt return FALSE.
    if (m_pszRegistryKey == nullptr)
        return std::string();
    return AfxProfilePath(m_pszRegistryKey, m_pszAppName ? m_pszAppName : "");
}

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault)
{
    const std::string path = ProfilePath();
    const auto value = path.empty() ? std::nullopt : AfxReadProfile(path, lpszSection, lpszEntry);
    if (!value)
        return static_cast<UINT>(nDefault);
    bool ok = false;
    // A value that is not a base-10 int, such as "12abc", gives nDefault; -1 comes back as the
    // UINT 0xFFFFFFFF.
    const int n = QString::fromStdString(*value).toInt(&ok);
    return static_cast<UINT>(ok ? n : nDefault);
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue)
{
    const std::string path = ProfilePath();
    // Stored as decimal text, which GetProfileInt parses back.
    return !path.empty() && AfxWriteProfile(path, lpszSection, lpszEntry, std::to_string(nValue));
}

void CWinApp::OnHelp()
{
    // The program ships no help content; F1 does nothing rather than open an empty viewer.
}

void AfxWindowDestroyed(CWnd* pWnd)
{
    if (g_pApp != nullptr && g_pApp->m_pMainWnd == pWnd)
        g_pApp->m_pMainWnd = nullptr;
}

CWinApp* AfxGetApp()
{
    return g_pApp;
}
CWnd* AfxGetMainWnd()
{
    return g_pApp ? g_pApp->m_pMainWnd : nullptr;
}
LPCTSTR AfxGetAppName()
{
    // Never null: an empty string when there is no application or no name.
    return g_pApp && g_pApp->m_pszAppName ? g_pApp->m_pszAppName : "";
}

BOOL AfxSocketInit(void*)
{
    // A weak symbol is null when the testing target is not linked, and then the result is always
    // TRUE.
    return AfxTestingSocketInitFails != nullptr && AfxTestingSocketInitFails() ? FALSE : TRUE;
}
