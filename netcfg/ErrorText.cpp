#include "netcfg/ErrorText.h"

#include <iphlpapi.h>

CString SystemErrorText(DWORD dwError)
{
    LPSTR lpMsgBuf = nullptr;
    const DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, dwError, LANG_USER_DEFAULT, reinterpret_cast<LPSTR>(&lpMsgBuf), 0, nullptr);
    CString strText;
    if (n != 0 && lpMsgBuf != nullptr)
        strText = lpMsgBuf;
    if (lpMsgBuf != nullptr)
        LocalFree(lpMsgBuf);
    return strText;
}
