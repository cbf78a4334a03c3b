/*
 * Wraps SystemMessageText's result in a CString for message boxes.
 */
#include "netcfg/ErrorText.h"

#include "res/values/error_text.h"

CString SystemErrorText(DWORD dwError)
{
    return CString(SystemMessageText(dwError));
}
