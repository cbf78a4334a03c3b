#include "api/early_read.h"
#include "api/kept_snapshot.h"

#include <toolkit_start.h>

#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace
{

std::mutex g_lock;
SKeptSnapshot<SHostRecord> g_host;
SKeptSnapshot<std::vector<SAdapterRecord>> g_adapters;

// Joined when the toolkit has started; joined at exit too, should a start end another way.
struct SReader
{
    std::thread Thread;
    ~SReader()
    {
        if (Thread.joinable())
            Thread.join();
    }
} g_reader;

// In the order the program asks: the host, then its adapters. A read that fails keeps
// nothing, and the program's own call reads again and reports what it finds. The records are
// as old as the read's end, as a size query's are: a read that waited long on a slow daemon
// is not thrown away by the age check only for the program's call to wait as long again.
void Read()
{
    try
    {
        const unsigned generation = IpHelperBackendGeneration();
        CIpHelperBackend& backend = CurrentIpHelperBackend();
        CResult<SHostRecord> host = backend.ReadHost();
        CResult<std::vector<SAdapterRecord>> adapters = backend.ReadAdapters();
        const auto taken = SKeptSnapshot<SHostRecord>::Clock::now();
        const std::lock_guard lock(g_lock);
        if (host.Ok())
            Keep(g_host, std::move(host.Value()), generation, taken);
        if (adapters.Ok())
            Keep(g_adapters, std::move(adapters.Value()), generation, taken);
    }
    catch (const std::exception&)
    {
    }
}

void Begin()
{
    try
    {
        g_reader.Thread = std::thread(Read);
    }
    catch (const std::system_error&)
    {
        // No thread to be had: the program reads when it asks, as without a toolkit.
    }
}

void End()
{
    if (g_reader.Thread.joinable())
        g_reader.Thread.join();
}

[[maybe_unused]] const bool g_bAdded = (AddToolkitStartWork({&Begin, &End}), true);

} // namespace

std::optional<SHostRecord> TakeEarlyHost()
{
    const std::lock_guard lock(g_lock);
    return TakeKept(g_host);
}

std::optional<std::vector<SAdapterRecord>> TakeEarlyAdapters()
{
    const std::lock_guard lock(g_lock);
    return TakeKept(g_adapters);
}
