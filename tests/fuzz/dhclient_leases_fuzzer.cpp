// dhclient's lease file, as the layer reads it from /var/lib/dhcp or a daemon's -lf.
#include "fuzz_input.h"
#include "clients/dhclient/dhclient_leases.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto leases = ParseDhclientLeases(FuzzText(data, size));
    for (const SDhclientLease& lease : leases)
        CurrentDhclientLease(leases, lease.Interface);
    return 0;
}
