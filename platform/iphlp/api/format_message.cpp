// Texts for the error numbers the layer returns, in the user's language for messages. Each
// ends in a line end, as callers that show the text unchanged expect.
#include "api/system_texts.h"
#include <iphlpapi.h>

#include <cstdlib>
#include <cstring>

DWORD FormatMessageA(DWORD dwFlags, const void* lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                     LPSTR lpBuffer, DWORD nSize, void* Arguments)
{
    const char* text = (dwFlags & FORMAT_MESSAGE_FROM_SYSTEM)
                           ? SystemText(dwMessageId, UserMessageLanguage())
                           : nullptr;
    if (!text || !lpBuffer)
        return 0;
    const std::size_t length = std::strlen(text);
    if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER)
    {
        auto* copy = static_cast<char*>(std::malloc(length + 1));
        if (!copy)
            return 0;
        std::memcpy(copy, text, length + 1);
        *reinterpret_cast<char**>(lpBuffer) = copy;
        return static_cast<DWORD>(length);
    }
    if (nSize <= length)
        return 0;
    std::memcpy(lpBuffer, text, length + 1);
    return static_cast<DWORD>(length);
}

HLOCAL LocalFree(HLOCAL hMem)
{
    std::free(hMem);
    return nullptr;
}
