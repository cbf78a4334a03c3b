/*
 * Writes each address byte as two upper-case hex digits, with '-' between bytes.
 */
#include "res/values/physical_address.h"

#include <algorithm>

std::string PhysicalAddressText(const IP_ADAPTER_INFO& info)
{
    constexpr char DIGITS[] = "0123456789ABCDEF";
    // For example, an AddressLength of 6 gives six pairs and five dashes, 17 characters in all.
    const UINT length = std::min<UINT>(info.AddressLength, sizeof(info.Address));
    std::string text;
    text.reserve(length * 3);
    for (UINT i = 0; i < length; ++i)
    {
        if (i)
            text += '-';
        // The high nibble comes first: byte 0x5A becomes "5A".
        text += DIGITS[info.Address[i] >> 4];
        text += DIGITS[info.Address[i] & 0x0F];
    }
    return text;
}
