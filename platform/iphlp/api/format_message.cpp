// Texts for the error numbers the layer returns. Each ends in a line end, as callers that
// show the text unchanged expect.
#include <iphlpapi.h>

#include <cstdlib>
#include <cstring>

namespace
{

struct SMessage
{
    DWORD Code;
    const char* Text;
};

const SMessage MESSAGES[] = {
    {NO_ERROR, "The operation succeeded.\n"},
    {ERROR_FILE_NOT_FOUND, "A file the network configuration is read from was not found.\n"},
    {ERROR_ACCESS_DENIED, "Permission denied: changing a DHCP lease needs administrator rights, "
                          "which this program was not given (run it as root or through pkexec).\n"},
    {ERROR_NOT_ENOUGH_MEMORY, "There is not enough memory to complete the operation.\n"},
    {ERROR_GEN_FAILURE, "The system could not read or change the network configuration (a "
                        "DHCP client failed).\n"},
    {ERROR_NOT_SUPPORTED, "This operation is not supported for this network adapter: no DHCP "
                          "client that can release or renew its lease manages it.\n"},
    {ERROR_INVALID_PARAMETER, "An invalid argument was passed to the operation.\n"},
    {ERROR_BUFFER_OVERFLOW, "The buffer is too small for the network configuration.\n"},
    {ERROR_INSUFFICIENT_BUFFER, "The buffer is too small for the interface table.\n"},
    {ERROR_INVALID_NAME, "The network adapter's name cannot be given to its DHCP client: it is "
                         "empty, too long, holds a \"/\" or begins with \"-\" (which the "
                         "client would read as an option).\n"},
    {ERROR_NO_DATA, "No network adapter was found.\n"},
    {ERROR_NOT_FOUND, "The network adapter was not found.\n"},
    {ERROR_TIMEOUT, "The operation timed out: the DHCP server did not answer in time.\n"},
};

const char* FindText(DWORD code)
{
    for (const SMessage& message : MESSAGES)
        if (message.Code == code)
            return message.Text;
    return nullptr;
}

} // namespace

DWORD FormatMessageA(DWORD dwFlags, const void* lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                     LPSTR lpBuffer, DWORD nSize, void* Arguments)
{
    const char* text = (dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) ? FindText(dwMessageId) : nullptr;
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
