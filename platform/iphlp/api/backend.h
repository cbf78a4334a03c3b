// The seam under the IP Helper calls: everything they report comes from one back end,
// the Linux one unless a test installs another. The calls themselves keep the contract
// (size query, one buffer, chaining, error numbers); a back end only supplies records.
#pragma once

#include "records/records.h"
#include "system/result.h"

#include <vector>

enum class EIpHelperCall
{
    GetNetworkParams,
    GetAdaptersInfo,
    GetInterfaceInfo,
    IpReleaseAddress,
    IpRenewAddress,
    GetAdapterDhcpClient,
    GetAdapterLinkInfo,
};

class CIpHelperBackend
{
public:
    virtual ~CIpHelperBackend() = default;

    // Asked first on every call; a failure code answers the call at once.
    virtual DWORD OnCall(EIpHelperCall call) { return NO_ERROR; }

    virtual CResult<SHostRecord> ReadHost() = 0;
    virtual CResult<std::vector<SAdapterRecord>> ReadAdapters() = 0;
    virtual CResult<std::vector<SInterfaceEntry>> ReadInterfaces() = 0;
    virtual DWORD Release(const IP_ADAPTER_INDEX_MAP& entry) = 0;
    virtual DWORD Renew(const IP_ADAPTER_INDEX_MAP& entry) = 0;
};

// Installs a back end the caller keeps alive (nullptr: the system's own) and returns the
// one it replaces (nullptr for the system's own). A size query's kept snapshot does not
// survive the change.
CIpHelperBackend* SetIpHelperBackend(CIpHelperBackend* backend);

// Which back end answers the calls now, for the calls themselves.
CIpHelperBackend& CurrentIpHelperBackend();

// Changes whenever a back end is installed, so that nothing read from the old one is kept.
unsigned IpHelperBackendGeneration();

class CIpHelperBackendGuard
{
public:
    explicit CIpHelperBackendGuard(CIpHelperBackend& backend)
        : m_pPrevious(SetIpHelperBackend(&backend))
    {
    }
    ~CIpHelperBackendGuard() { SetIpHelperBackend(m_pPrevious); }
    CIpHelperBackendGuard(const CIpHelperBackendGuard&) = delete;
    CIpHelperBackendGuard& operator=(const CIpHelperBackendGuard&) = delete;

private:
    CIpHelperBackend* m_pPrevious;
};
