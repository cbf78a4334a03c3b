/*
 * Releases or renews the address lease of the adapter entries that match one interface index. It
 * reads the interface table from the IP Helper API in two calls, one for the size and one for the
 * data, then calls IpReleaseAddress or IpRenewAddress on each matching entry and times each call.
 * Each outcome is printed as one line with verb, index, code, milliseconds and message text, which
 * SystemText gets from the system.
 */
#include "lease_command.h"
#include <iphlpapi.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace
{

std::string SystemText(DWORD code)
{
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, LANG_USER_DEFAULT, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    // The system's message text normally ends with a line break, so the printf formats add none.
    // The fallback text carries its own.
    std::string copy = length && text ? std::string(text, length) : std::string("(no text)\n");
    LocalFree(text);
    return copy;
}

} // namespace

unsigned long RunLeaseCommand(const SLeaseCommand& command)
{
    const char* verb = command.Renew ? "renew" : "release";
    ULONG size = 0;
    // The first call passes no table and only reports the byte count needed in size.
    GetInterfaceInfo(nullptr, &size);
    // At least one byte is allocated so the buffer is never empty, even when size comes back as 0.
    auto buffer = std::make_unique<std::byte[]>(size ? size : 1);
    auto* table = reinterpret_cast<PIP_INTERFACE_INFO>(buffer.get());
    if (const DWORD error = GetInterfaceInfo(table, &size))
    {
        std::printf("%s %lu %lu 0 GetInterfaceInfo: %s", verb, command.Index,
                    static_cast<unsigned long>(error), SystemText(error).c_str());
        return error;
    }
    // The entries are addressed from the Adapter field's offset in the raw buffer, so the loop can
    // index past the array's declared length.
    auto* entries = reinterpret_cast<IP_ADAPTER_INDEX_MAP*>(buffer.get() +
                                                            offsetof(IP_INTERFACE_INFO, Adapter));
    unsigned long result = 0;
    bool found = false;
    for (LONG i = 0; i < table->NumAdapters; ++i)
    {
        if (entries[i].Index != command.Index)
            continue;
        found = true;
        const auto start = std::chrono::steady_clock::now();
        const DWORD code =
            command.Renew ? IpRenewAddress(&entries[i]) : IpReleaseAddress(&entries[i]);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        std::printf("%s %lu %lu %.1f %s", verb, command.Index, static_cast<unsigned long>(code), ms,
                    SystemText(code).c_str());
        if (code)
            result = code;
    }
    if (!found)
        std::printf("%s %lu - 0 no interface entry with this index\n", verb, command.Index);
    std::fflush(stdout);
    // ERROR_NOT_FOUND is returned when no entry matched; otherwise the last nonzero call code, or
    // 0.
    return found ? result : ERROR_NOT_FOUND;
}
