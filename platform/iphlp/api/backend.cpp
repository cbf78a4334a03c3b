/*
 * Holds the installed back end in an atomic pointer, falling back to the system's own when none is
 * set. It counts each installation so kept records can be detected as stale.
 */
#include "api/backend.h"
#include "api/linux_backend.h"

#include <atomic>

namespace
{
std::atomic<CIpHelperBackend*> g_pBackend{nullptr};
std::atomic<unsigned> g_nGeneration{0};
} // namespace

CIpHelperBackend* SetIpHelperBackend(CIpHelperBackend* backend)
{
    ++g_nGeneration;
    return g_pBackend.exchange(backend);
}

CIpHelperBackend& CurrentIpHelperBackend()
{
    CIpHelperBackend* backend = g_pBackend.load();
    return backend ? *backend : SystemIpHelperBackend();
}

unsigned IpHelperBackendGeneration()
{
    return g_nGeneration.load();
}
