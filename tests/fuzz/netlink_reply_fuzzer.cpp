// An rtnetlink reply: the kernel's, but its parsers must still never read outside the bytes.
#include "fuzz_input.h"
#include "kernel/netlink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ParseNetlinkReply({data, size});
    return 0;
}
