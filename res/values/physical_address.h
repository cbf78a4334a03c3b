// A link-layer address as the dialog writes it: "52-54-00-12-34-56".
#pragma once

#include <iphlpapi.h>

#include <string>

// An AddressLength beyond the record's field would read past it: no more than the field
// holds is written.
std::string PhysicalAddressText(const IP_ADAPTER_INFO& info);
