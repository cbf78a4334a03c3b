// The application object, its start-up path and its per-user settings.
#pragma once

#include <string>
#include "platform/afx/wnd.h"

class CWinApp : public CCmdTarget
{
public:
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int ExitInstance();

    // Names the settings root: organisation lpszRegistryKey, application m_pszAppName.
    void SetRegistryKey(LPCTSTR lpszRegistryKey);
    UINT GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault);
    BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);

    // The executable's file name without its extension unless the constructor named one.
    LPCTSTR m_pszAppName = nullptr;
    LPCTSTR m_pszRegistryKey = nullptr;
    CWnd* m_pMainWnd = nullptr;

    afx_msg void OnHelp();

    // Layer use: fixes the application name from the executable's path.
    void SetAppNameFromModule(const char* modulePath);

protected:
    DECLARE_MESSAGE_MAP()

private:
    // The settings file; empty before SetRegistryKey.
    std::string ProfilePath() const;
    CString m_strAppName;
    CString m_strRegistryKey;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
LPCTSTR AfxGetAppName();

// Starts the socket layer. Linux has none that needs starting, so this succeeds unless a
// test has asked it to fail.
BOOL AfxSocketInit(void* lpwsaData = nullptr);

// The process entry: makes the Qt application, runs InitInstance and ends.
int AfxWinMain(int argc, char** argv);
