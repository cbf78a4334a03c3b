// systemd-networkd's Manager.Describe JSON.
#include "fuzz_input.h"
#include "clients/networkd/networkd_files.h"

// Reads the bytes as text into links and hands each link found to NetworkdConfigures, dropping
// every result.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (const SNetworkdLink& link : NetworkdLinks(FuzzText(data, size)))
        NetworkdConfigures(link);
    return 0;
}
