#include "res/values/physical_address.h"

#include <algorithm>
#include <cstdio>

std::string PhysicalAddressText(const IP_ADAPTER_INFO& info)
{
    const UINT length = std::min<UINT>(info.AddressLength, sizeof(info.Address));
    std::string text;
    for (UINT i = 0; i < length; ++i)
    {
        char pair[4];
        std::snprintf(pair, sizeof pair, i ? "-%02X" : "%02X", info.Address[i]);
        text += pair;
    }
    return text;
}
