// The native side of a window: every widget the layer creates carries one HWND__, which
// holds what the old platform kept per window and routes Qt's events into messages.
#pragma once

#include "platform/afx/qt/internal.h"

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "platform/afx/wnd.h"
#include "platform/afx/wndclass.h"

class CWnd;

struct HWND__
{
    explicit HWND__(QWidget* self);
    virtual ~HWND__();
    HWND__(const HWND__&) = delete;
    HWND__& operator=(const HWND__&) = delete;

    QWidget* m_pWidget;
    UINT m_nID = 0;
    DWORD m_dwStyle = 0;
    DWORD m_dwExStyle = 0;
    std::string m_strClass;
    std::string m_strText;
    CWnd* m_pWnd = nullptr;             // the object attached to this window, if any
    std::unique_ptr<CWnd> m_pWrapper;   // FromHandle's object when none is attached
    const WNDCLASS* m_pClass = nullptr; // registered class of a custom control

    // Sends a message: to the attached object's table, else to the native handling.
    // fnDefault is what Qt would have done with the event behind the message.
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam,
                 const std::function<LRESULT()>& fnDefault = {});
    // The native handling of a message: the Qt default of the message now being sent
    // when it is that message, else Native.
    LRESULT CallDefault(UINT message, WPARAM wParam, LPARAM lParam);
    // The native handling of the message now being sent, with its own parameters.
    LRESULT CallCurrentDefault();

    // What each kind of native control does with a message nobody handled.
    virtual LRESULT Native(UINT message, WPARAM wParam, LPARAM lParam);
    virtual void SetText(const std::string& text);

    static HWND FromWidget(const QWidget* w);

private:
    struct CPending
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        const std::function<LRESULT()>* fnDefault;
    };
    std::vector<CPending> m_pending;
};

// The registered class of that name, or null.
const WNDCLASS* AfxFindClass(LPCSTR lpClassName);
// The registered classes. A list keeps each record's address stable for the windows that
// point at it; a class is never unregistered, so its size counts the registrations that
// succeeded (which the testing target reports).
struct CRegisteredClass
{
    WNDCLASS wc;
    std::string name;
};
std::list<CRegisteredClass>& AfxRegisteredClasses();

// Called once pWnd's window is destroyed: the application has no main window any more
// when it was that one.
void AfxWindowDestroyed(CWnd* pWnd);

// Routes WM_COMMAND from a control to its dialog.
void AfxNotifyParent(HWND hCtrl, UINT nCode);
