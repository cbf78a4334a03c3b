// Message tables: static arrays of rows, each table chained to its base class's table.
// Dispatch walks from the most derived table to the base.
#pragma once

#include "platform/afx/afxdefs.h"

class CCmdTarget;
class CWnd;
struct CREATESTRUCT;
using LPCREATESTRUCT = CREATESTRUCT*;

using AFX_PMSG = void (CCmdTarget::*)();

// How a row's handler is called.
enum AfxSig : UINT
{
    // Zero, so a row of all zeros ends a table.
    AfxSig_end = 0,
    AfxSig_vv,  // void f()
    AfxSig_vwl, // void f(UINT, LPARAM)
    AfxSig_hv,  // HCURSOR f()
    AfxSig_vwp, // void f(UINT, CPoint)
    AfxSig_is,  // int f(LPCREATESTRUCT)
};

// One row: a message, a notification code and an ID range, with a handler and its signature. nID
// and nLastID are equal in command rows and 0 in window-message rows.
struct AFX_MSGMAP_ENTRY
{
    UINT nMessage;
    UINT nCode;
    UINT nID;
    UINT nLastID;
    UINT nSig;
    // Stored as a plain CCmdTarget member pointer; nSig says which type it must be cast back to
    // before the call.
    AFX_PMSG pfn;
};

struct AFX_MSGMAP
{
    // A getter rather than a pointer, because each table is a function-local static built on the
    // first call to its getter.
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    // Rows run from here up to the AfxSig_end row.
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// Finds the first row for (message, code, id) along the chain starting at pMap.
const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* pMap, UINT nMsg, UINT nCode,
                                            UINT nID);

// Overrides GetMessageMap, so the class must derive from one where it is virtual. The macro ends
// in private:, so members written after it are private.
#define DECLARE_MESSAGE_MAP()                                                                      \
protected:                                                                                         \
    static const AFX_MSGMAP* PASCAL GetThisMessageMap();                                           \
    const AFX_MSGMAP* GetMessageMap() const override;                                              \
                                                                                                   \
private:

// Defines both getters and opens the row array. ThisClass and TheBaseClass serve the row macros
// and END_MESSAGE_MAP, so rows must sit between the two macros. baseClass needs a table of its
// own, since its GetThisMessageMap is taken.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                     \
    const AFX_MSGMAP* theClass::GetMessageMap() const                                              \
    {                                                                                              \
        return GetThisMessageMap();                                                                \
    }                                                                                              \
    const AFX_MSGMAP* PASCAL theClass::GetThisMessageMap()                                         \
    {                                                                                              \
        using ThisClass [[maybe_unused]] = theClass;                                               \
        using TheBaseClass [[maybe_unused]] = baseClass;                                           \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

// Closes the array with the end row and builds the table once, linked to the base class's getter.
// GetMessageMap is virtual, so dispatch begins at the most derived table.
#define END_MESSAGE_MAP()                                                                          \
    {                                                                                              \
        0, 0, 0, 0, AfxSig_end, nullptr                                                            \
    }                                                                                              \
    }                                                                                              \
    ;                                                                                              \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]};  \
    return &messageMap;                                                                            \
    }

// The static_cast checks the handler against the exact type, so a wrong signature fails to
// compile. The reinterpret_cast then stores it as AFX_PMSG.
#define AFX_PMSG_CAST(type, fn) reinterpret_cast<AFX_PMSG>(static_cast<type>(fn))

// Matches WM_COMMAND from one ID with notification code 0. The static_cast requires memberFxn to
// be a void() member and ThisClass to derive from CCmdTarget.
#define ON_COMMAND(id, memberFxn)                                                                  \
    {                                                                                              \
        WM_COMMAND,                                                                                \
        0,                                                                                         \
        UINT(id),                                                                                  \
        UINT(id),                                                                                  \
        AfxSig_vv,                                                                                 \
        static_cast<AFX_PMSG>(static_cast<void (ThisClass::*)()>(&ThisClass::memberFxn))},
// Matches one notification code from one control ID. A BN_CLICKED row ignores any other
// notification from the same button.
#define ON_CONTROL(code, id, memberFxn)                                                            \
    {                                                                                              \
        WM_COMMAND,                                                                                \
        UINT(code),                                                                                \
        UINT(id),                                                                                  \
        UINT(id),                                                                                  \
        AfxSig_vv,                                                                                 \
        static_cast<AFX_PMSG>(static_cast<void (ThisClass::*)()>(&ThisClass::memberFxn))},
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)

// Window-message rows set the code and both IDs to 0. The cast requires the class to derive from
// CWnd and OnPaint to be void with no arguments.
#define ON_WM_PAINT()                                                                              \
    {WM_PAINT, 0, 0, 0, AfxSig_vv, AFX_PMSG_CAST(void(CWnd::*)(), &ThisClass::OnPaint)},
#define ON_WM_DESTROY()                                                                            \
    {WM_DESTROY, 0, 0, 0, AfxSig_vv, AFX_PMSG_CAST(void(CWnd::*)(), &ThisClass::OnDestroy)},
// Every system command reaches this one handler, as the command and lParam.
#define ON_WM_SYSCOMMAND()                                                                         \
    {WM_SYSCOMMAND,                                                                                \
     0,                                                                                            \
     0,                                                                                            \
     0,                                                                                            \
     AfxSig_vwl,                                                                                   \
     AFX_PMSG_CAST(void(CWnd::*)(UINT, LPARAM), &ThisClass::OnSysCommand)},
// The handler takes nothing and returns an HCURSOR.
#define ON_WM_QUERYDRAGICON()                                                                      \
    {WM_QUERYDRAGICON,                                                                             \
     0,                                                                                            \
     0,                                                                                            \
     0,                                                                                            \
     AfxSig_hv,                                                                                    \
     AFX_PMSG_CAST(HCURSOR(CWnd::*)(), &ThisClass::OnQueryDragIcon)},
// The handler gets the flags and the point. CCustomHost packs that point with y in the high 16
// bits and x in the low 16.
#define ON_WM_LBUTTONDOWN()                                                                        \
    {WM_LBUTTONDOWN,                                                                               \
     0,                                                                                            \
     0,                                                                                            \
     0,                                                                                            \
     AfxSig_vwp,                                                                                   \
     AFX_PMSG_CAST(void(CWnd::*)(UINT, CPoint), &ThisClass::OnLButtonDown)},
// The only row whose handler returns int, and it takes the create structure.
#define ON_WM_CREATE()                                                                             \
    {WM_CREATE, 0,         0,                                                                      \
     0,         AfxSig_is, AFX_PMSG_CAST(int(CWnd::*)(LPCREATESTRUCT), &ThisClass::OnCreate)},
