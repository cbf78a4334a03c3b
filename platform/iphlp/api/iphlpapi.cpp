// The calls the program makes. A size query keeps the snapshot it measured for a short
// while, so the fill that follows answers from the same records even if an interface came
// or went in between; the first query of the host and of the adapters may answer from the
// read made while the toolkit started (api/early_read.h); anything else takes a fresh snapshot.
#include "api/backend.h"
#include <iphlpapi.h>
#include "api/early_read.h"
#include "api/kept_snapshot.h"
#include "api/record_writer.h"
#include "system/client_limits.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>

namespace
{

using Clock = std::chrono::steady_clock;

// A query and its fill come from the same thread; other threads keep their own.
thread_local SKeptSnapshot<SHostRecord> t_keptHost;
thread_local SKeptSnapshot<std::vector<SAdapterRecord>> t_keptAdapters;
thread_local SKeptSnapshot<std::vector<SInterfaceEntry>> t_keptInterfaces;

template <class T> struct SCallTraits
{
    EIpHelperCall Call;
    CResult<T> (CIpHelperBackend::*Read)();
    ULONG (*Size)(const T&);
    void (*Write)(const T&, void*);
    bool (*Empty)(const T&);
    DWORD Overflow;
    std::optional<T> (*Early)(); // null: never read early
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

// The adapters the last fill of this thread wrote, by index: a tool that asks of each adapter
// it has just read (its client, its link's state and addresses) gets the facts of those
// records, and a fresh read for each would make a read of N links take N reads.
struct SFilledAdapters
{
    std::unordered_map<DWORD, SAdapterRecord> ByIndex;
    unsigned Generation = 0;
    Clock::time_point Taken;
};
thread_local std::optional<SFilledAdapters> t_filledAdapters;

void KeepFilled(std::vector<SAdapterRecord> adapters)
{
    SFilledAdapters filled;
    for (SAdapterRecord& adapter : adapters)
        filled.ByIndex.insert_or_assign(adapter.Index, std::move(adapter));
    filled.Generation = IpHelperBackendGeneration();
    filled.Taken = Clock::now();
    t_filledAdapters = std::move(filled);
}

// The adapter with that index as this thread's last fill gave it, while that fill is the
// current back end's and fresh.
const SAdapterRecord* FilledAdapterOf(DWORD Index)
{
    const std::optional<SFilledAdapters>& filled = t_filledAdapters;
    if (!filled || filled->Generation != IpHelperBackendGeneration() ||
        Clock::now() - filled->Taken > SNAPSHOT_KEPT)
        return nullptr;
    const auto adapter = filled->ByIndex.find(Index);
    return adapter == filled->ByIndex.end() ? nullptr : &adapter->second;
}

const SAdapterRecord* Find(const std::vector<SAdapterRecord>& adapters, DWORD Index)
{
    const auto adapter =
        std::find_if(adapters.begin(), adapters.end(),
                     [Index](const SAdapterRecord& a) { return a.Index == Index; });
    return adapter == adapters.end() ? nullptr : &*adapter;
}

// The adapter with that index, for the calls that answer one adapter's facts: from the
// records in read (what this call's size query read), else from this thread's last fill, else
// from a fresh read, which is left in read.
DWORD FindAdapter(CIpHelperBackend& backend, DWORD Index,
                  std::optional<std::vector<SAdapterRecord>>& read, const SAdapterRecord*& found)
{
    found = read ? Find(*read, Index) : nullptr;
    if (!found)
        found = FilledAdapterOf(Index);
    if (!found)
    {
        CResult<std::vector<SAdapterRecord>> fresh = backend.ReadAdapters();
        if (!fresh.Ok())
            return fresh.Error();
        read = std::move(fresh.Value());
        found = Find(*read, Index);
    }
    return found ? NO_ERROR : ERROR_NOT_FOUND;
}

// What GetAdapterLinkInfo's size query read afresh, for the fill that follows.
thread_local SKeptSnapshot<std::vector<SAdapterRecord>> t_keptLinkReads;

template <class T>
DWORD AnswerCall(const SCallTraits<T>& traits, SKeptSnapshot<T>& kept, void* buffer, PULONG size)
{
    if (!size)
        return ERROR_INVALID_PARAMETER;
    std::optional<T> records = TakeKept(kept);
    if (!records && traits.Early)
        records = traits.Early();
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
        KeepFilled(std::move(*records));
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
                                            ERROR_BUFFER_OVERFLOW,
                                            TakeEarlyHost};
const SCallTraits<std::vector<SAdapterRecord>> ADAPTERS_CALL = {EIpHelperCall::GetAdaptersInfo,
                                                                &CIpHelperBackend::ReadAdapters,
                                                                AdapterRecordsSize,
                                                                WriteAdapterRecords,
                                                                IsEmpty,
                                                                ERROR_BUFFER_OVERFLOW,
                                                                TakeEarlyAdapters};
const SCallTraits<std::vector<SInterfaceEntry>> INTERFACES_CALL = {
    EIpHelperCall::GetInterfaceInfo,
    &CIpHelperBackend::ReadInterfaces,
    InterfaceTableSize,
    WriteInterfaceTable,
    IsEmpty,
    ERROR_INSUFFICIENT_BUFFER,
    nullptr};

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
            std::optional<std::vector<SAdapterRecord>> read;
            const SAdapterRecord* adapter = nullptr;
            if (const DWORD error = FindAdapter(backend, Index, read, adapter))
                return error;
            *pClient = adapter->DhcpClient;
            return NO_ERROR;
        });
}

DWORD GetAdapterLinkInfo(DWORD Index, PIP_ADAPTER_LINK_INFO pLinkInfo, PULONG pOutBufLen)
{
    return Guarded(
        [&]() -> DWORD
        {
            if (!pOutBufLen)
                return ERROR_INVALID_PARAMETER;
            std::optional<std::vector<SAdapterRecord>> read = TakeKept(t_keptLinkReads);
            CIpHelperBackend& backend = CurrentIpHelperBackend();
            if (const DWORD error = backend.OnCall(EIpHelperCall::GetAdapterLinkInfo))
                return error;
            const SAdapterRecord* adapter = nullptr;
            if (const DWORD error = FindAdapter(backend, Index, read, adapter))
                return error;
            const ULONG needed = LinkInfoSize(*adapter);
            if (!pLinkInfo || *pOutBufLen < needed)
            {
                *pOutBufLen = needed;
                if (read)
                    Keep(t_keptLinkReads, std::move(*read));
                return ERROR_INSUFFICIENT_BUFFER;
            }
            WriteLinkInfo(*adapter, pLinkInfo);
            return NO_ERROR;
        });
}
