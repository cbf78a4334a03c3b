// The standard controls the program binds to member objects.
#pragma once

#include "platform/afx/wnd.h"

// Adds nothing to CWnd, including the SetWindowText the dialog calls.
class CStatic : public CWnd
{
};

// Each method sends the matching CB_ message and narrows its result to int, so failures come back
// as CB_ERR (-1).
class CComboBox : public CWnd
{
public:
    int AddString(LPCTSTR lpszString)
    {
        return int(SendMessage(CB_ADDSTRING, 0, LPARAM(lpszString)));
    }
    int GetCount() const { return int(Self()->SendMessage(CB_GETCOUNT)); }
    int GetCurSel() const { return int(Self()->SendMessage(CB_GETCURSEL)); }
    int SetCurSel(int nSelect) { return int(SendMessage(CB_SETCURSEL, WPARAM(nSelect))); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    DWORD_PTR GetItemData(int nIndex) const
    {
        return DWORD_PTR(Self()->SendMessage(CB_GETITEMDATA, WPARAM(nIndex)));
    }
    int SetItemData(int nIndex, DWORD_PTR dwItemData)
    {
        return int(SendMessage(CB_SETITEMDATA, WPARAM(nIndex), LPARAM(dwItemData)));
    }
    // Passing -1 for nStartAfter searches from the first entry.
    int FindString(int nStartAfter, LPCTSTR lpszString) const
    {
        return int(Self()->SendMessage(CB_FINDSTRING, WPARAM(nStartAfter), LPARAM(lpszString)));
    }

private:
    // Casts away const so the const getters can call SendMessage.
    CComboBox* Self() const { return const_cast<CComboBox*>(this); }
};
