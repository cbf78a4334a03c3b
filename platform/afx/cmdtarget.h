// Root of every class that has a message table.
#pragma once

#include "platform/afx/msgmap.h"
#include "platform/afx/object.h"

class CCmdTarget : public CObject
{
    DECLARE_DYNAMIC(CCmdTarget)

public:
    // Runs the WM_COMMAND row for (nID, nCode) of this object's table chain; FALSE when none.
    virtual BOOL OnCmdMsg(UINT nID, int nCode);

    static const AFX_MSGMAP* PASCAL GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};
