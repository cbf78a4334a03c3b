// dhcpcd's lease file: the stored DHCP acknowledgement.
#include "fuzz_input.h"
#include "clients/dhcpcd/dhcpcd_lease.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ParseDhcpLeasePacket({data, size}, 1700000000);
    return 0;
}
