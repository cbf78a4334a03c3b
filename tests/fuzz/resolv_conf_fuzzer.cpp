// /etc/resolv.conf and systemd-resolved's upstream list.
#include "fuzz_input.h"
#include "host/resolv_conf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ParseResolvConf(FuzzText(data, size));
    return 0;
}
