// The calls the program makes. A size query keeps the snapshot it measured for a short
// while, so the fill that follows answers from the same records even if an interface came
// or went in between; anything else takes a fresh snapshot.
#include "api/backend.h"
#include <iphlpapi.h>
#include "api/record_writer.h"
#include "system/client_limits.h"

#include <chrono>
#include <new>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>

namespace
{

using Clock = std::chrono::steady_clock;

template <class T> struct SKeptSnapshot
{
    std::optional<T> Records;
    unsigned Generation = 0;
    Clock::time_point Taken;
};

// A query and its fill come from the same thread; other threads keep their own.
thread_local SKeptSnapshot<SHostRecord> t_keptHost;
thread_local SKeptSnapshot<std::vector<SAdapterRecord>> t_keptAdapters;
thread_local SKeptSnapshot<std::vector<SInterfaceEntry>> t_keptInterfaces;

template <class T> std::optional<T> TakeKept(SKeptSnapshot<T>& kept)
{
    std::optional<T> records;
    records.swap(kept.Records);
    if (records && (kept.Generation != IpHelperBackendGeneration() ||
                    Clock::now() - kept.Taken > SNAPSHOT_KEPT))
        records.reset();
    return records;
}

template <class T> void Keep(SKeptSnapshot<T>& kept, T records)
{
    kept.Records = std::move(records);
    kept.Generation = IpHelperBackendGeneration();
    kept.Taken = Clock::now();
}

template <class T> struct SCallTraits
{
    EIpHelperCall Call;
    CResult<T> (CIpHelperBackend::*Read)();
    ULONG (*Size)(const T&);
    void (*Write)(const T&, void*);
    bool (*Empty)(const T&);
    DWORD Overflow;
};

// No exception leaves the layer: the program is written against calls that return error
// numbers, and memory that ran out while reading what others wrote is such an error.
template <class Call> DWORD Guarded(Call call)
{
    try
    {
        return call();
    }
    catch (const std::bad_alloc&)
    {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    catch (const std::exception&)
    {
        return ERROR_GEN_FAILURE;
    }
}

// The DHCP clients of the adapters the last fill of this thread wrote: a tool that names the
// client of each adapter it has just read asks once per adapter, and a fresh read for each
// would make a read of N links take N reads.
struct SFilledClients
{
    std::unordered_map<DWORD, UINT> ByIndex;
    unsigned Generation = 0;
    Clock::time_point Taken;
};
thread_local std::optional<SFilledClients> t_filledClients;

void KeepFilled(const std::vector<SAdapterRecord>& adapters)
{
    SFilledClients filled;
    for (const SAdapterRecord& adapter : adapters)
        filled.ByIndex[adapter.Index] = adapter.DhcpClient;
    filled.Generation = IpHelperBackendGeneration();
    filled.Taken = Clock::now();
    t_filledClients = std::move(filled);
}

// The client of the adapter with that index as this thread's last fill gave it, while that
// fill is the current back end's and fresh.
std::optional<UINT> FilledClientOf(DWORD Index)
{
    const std::optional<SFilledClients>& filled = t_filledClients;
    if (!filled || filled->Generation != IpHelperBackendGeneration() ||
        Clock::now() - filled->Taken > SNAPSHOT_KEPT)
        return std::nullopt;
    const auto client = filled->ByIndex.find(Index);
    if (client == filled->ByIndex.end())
        return std::nullopt;
    return client->second;
}

template <class T>
DWORD AnswerCall(const SCallTraits<T>& traits, SKeptSnapshot<T>& kept, void* buffer, PULONG size)
{
    if (!size)
        return ERROR_INVALID_PARAMETER;
    std::optional<T> records = TakeKept(kept);
    CIpHelperBackend& backend = CurrentIpHelperBackend();
    if (const DWORD error = backend.OnCall(traits.Call))
        return error;
    if (!records)
    {
        CResult<T> fresh = (backend.*traits.Read)();
        if (!fresh.Ok())
            return fresh.Error();
        records = std::move(fresh.Value());
    }
    if (traits.Empty(*records))
        return ERROR_NO_DATA;
    const ULONG needed = traits.Size(*records);
    if (!buffer || *size < needed)
    {
        *size = needed;
        Keep(kept, std::move(*records));
        return traits.Overflow;
    }
    traits.Write(*records, buffer);
    if constexpr (std::is_same_v<T, std::vector<SAdapterRecord>>)
        KeepFilled(*records);
    return NO_ERROR;
}

template <class T> bool IsEmpty(const T& records)
{
    return records.empty();
}

bool NeverEmpty(const SHostRecord&)
{
    return false;
}

const SCallTraits<SHostRecord> HOST_CALL = {EIpHelperCall::GetNetworkParams,
                                            &CIpHelperBackend::ReadHost,
                                            HostRecordSize,
                                            WriteHostRecord,
                                            NeverEmpty,
                                            ERROR_BUFFER_OVERFLOW};
const SCallTraits<std::vector<SAdapterRecord>> ADAPTERS_CALL = {EIpHelperCall::GetAdaptersInfo,
                                                                &CIpHelperBackend::ReadAdapters,
                                                                AdapterRecordsSize,
                                                                WriteAdapterRecords,
                                                                IsEmpty,
                                                                ERROR_BUFFER_OVERFLOW};
const SCallTraits<std::vector<SInterfaceEntry>> INTERFACES_CALL = {
    EIpHelperCall::GetInterfaceInfo,
    &CIpHelperBackend::ReadInterfaces,
    InterfaceTableSize,
    WriteInterfaceTable,
    IsEmpty,
    ERROR_INSUFFICIENT_BUFFER};

DWORD AnswerLeaseCall(EIpHelperCall call,
                      DWORD (CIpHelperBackend::*change)(const IP_ADAPTER_INDEX_MAP&),
                      PIP_ADAPTER_INDEX_MAP entry)
{
    if (!entry)
        return ERROR_INVALID_PARAMETER;
    CIpHelperBackend& backend = CurrentIpHelperBackend();
    if (const DWORD error = backend.OnCall(call))
        return error;
    return (backend.*change)(*entry);
}

} // namespace

DWORD GetNetworkParams(PFIXED_INFO pFixedInfo, PULONG pOutBufLen)
{
    return Guarded([&] { return AnswerCall(HOST_CALL, t_keptHost, pFixedInfo, pOutBufLen); });
}

DWORD GetAdaptersInfo(PIP_ADAPTER_INFO pAdapterInfo, PULONG pOutBufLen)
{
    return Guarded([&]
                   { return AnswerCall(ADAPTERS_CALL, t_keptAdapters, pAdapterInfo, pOutBufLen); });
}

DWORD GetInterfaceInfo(PIP_INTERFACE_INFO pIfTable, PULONG dwOutBufLen)
{
    return Guarded(
        [&] { return AnswerCall(INTERFACES_CALL, t_keptInterfaces, pIfTable, dwOutBufLen); });
}

DWORD IpReleaseAddress(PIP_ADAPTER_INDEX_MAP AdapterInfo)
{
    return Guarded(
        [&]
        {
            return AnswerLeaseCall(EIpHelperCall::IpReleaseAddress, &CIpHelperBackend::Release,
                                   AdapterInfo);
        });
}

DWORD IpRenewAddress(PIP_ADAPTER_INDEX_MAP AdapterInfo)
{
    return Guarded(
        [&]
        {
            return AnswerLeaseCall(EIpHelperCall::IpRenewAddress, &CIpHelperBackend::Renew,
                                   AdapterInfo);
        });
}

DWORD GetAdapterDhcpClient(DWORD Index, UINT* pClient)
{
    return Guarded(
        [&]() -> DWORD
        {
            if (!pClient)
                return ERROR_INVALID_PARAMETER;
            CIpHelperBackend& backend = CurrentIpHelperBackend();
            if (const DWORD error = backend.OnCall(EIpHelperCall::GetAdapterDhcpClient))
                return error;
            // The records this thread has just been given, when it asks of one of them.
            if (const std::optional<UINT> client = FilledClientOf(Index))
            {
                *pClient = *client;
                return NO_ERROR;
            }
            CResult<std::vector<SAdapterRecord>> adapters = backend.ReadAdapters();
            if (!adapters.Ok())
                return adapters.Error();
            for (const SAdapterRecord& adapter : adapters.Value())
                if (adapter.Index == Index)
                {
                    *pClient = adapter.DhcpClient;
                    return NO_ERROR;
                }
            return ERROR_NOT_FOUND;
        });
}
