// What the dialog reads at start, through the IP Helper layer: GetNetworkParams and
// GetAdaptersInfo, each a size query and a fill, as the program makes them.
//
// Usage: iphlp-read [--repeat N]   prints "iphlp MILLISECONDS" per run.
#include "bench/timing.h"
#include <iphlpapi.h>

#include <algorithm>
#include <memory>

namespace
{

template <class Record> DWORD ReadSized(DWORD (*call)(Record*, PULONG))
{
    ULONG size = 0;
    call(nullptr, &size);
    auto buffer = std::make_unique<BYTE[]>(std::max<ULONG>(size, 1));
    return call(reinterpret_cast<Record*>(buffer.get()), &size);
}

} // namespace

int main(int argc, char** argv)
{
    const long repeat = bench::RepeatCount(argc, argv, 20);
    if (repeat == 0 || argc != 1)
    {
        std::fprintf(stderr, "usage: iphlp-read [--repeat N]\n");
        return 2;
    }
    for (long i = 0; i < repeat; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        const DWORD host = ReadSized(GetNetworkParams);
        const DWORD adapters = ReadSized(GetAdaptersInfo);
        const double ms = bench::MillisecondsSince(start);
        if (host != NO_ERROR || adapters != NO_ERROR)
        {
            std::fprintf(stderr, "iphlp-read: GetNetworkParams %lu, GetAdaptersInfo %lu\n",
                         static_cast<unsigned long>(host), static_cast<unsigned long>(adapters));
            return 1;
        }
        bench::PrintSample("iphlp", ms);
    }
    return 0;
}
