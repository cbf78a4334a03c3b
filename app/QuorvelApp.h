// The application object.
#pragma once

#include "platform/afx/afxwin.h"

class CQuorvelApp : public CWinApp
{
public:
    CQuorvelApp();

    // Runs the main dialog modally, then returns FALSE so no message loop follows.
    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};

extern CQuorvelApp theApp;
