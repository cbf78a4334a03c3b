// What `dhcpcd -U` prints: key=value lines.
#include "fuzz_input.h"
#include "clients/dhcpcd/dhcpcd_lease.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ParseDhcpcdDump(FuzzText(data, size), 1700000000);
    return 0;
}
