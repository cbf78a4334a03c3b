// systemd-networkd's lease files and the .network files it runs.
#include "fuzz_input.h"
#include "clients/networkd/networkd_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = FuzzText(data, size);
    NetworkdLease(text, 1700000000);
    NetworkdLease(text, std::nullopt);
    NetworkFileWantsDhcp4(text);
    return 0;
}
