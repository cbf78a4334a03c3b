// Samba's smb.conf.
#include "fuzz_input.h"
#include "host/host_record.h"

// Hands the fuzzer's bytes, as text, to ParseSmbConf and drops its result.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ParseSmbConf(FuzzText(data, size));
    return 0;
}
