/*
 * FormatMessageA allocates the message buffer itself; the text is copied out and the buffer is
 * freed with LocalFree.
 */
#include "res/values/error_text.h"

std::string SystemMessageText(DWORD error)
{
    char* buffer = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, LANG_USER_DEFAULT, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    std::string text;
    // A zero length means the system has no text for the code, which leaves the result empty.
    if (length != 0 && buffer)
        text.assign(buffer, length);
    if (buffer)
        LocalFree(buffer);
    return text;
}
