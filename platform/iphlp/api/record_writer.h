// Lays records out in the caller's one buffer: the records first, then the further entries
// of their address chains, every pointer pointing inside the buffer.
#pragma once

#include "api/backend.h"

#include <vector>

ULONG HostRecordSize(const SHostRecord& host);
void WriteHostRecord(const SHostRecord& host, void* buffer);

ULONG AdapterRecordsSize(const std::vector<SAdapterRecord>& adapters);
void WriteAdapterRecords(const std::vector<SAdapterRecord>& adapters, void* buffer);

ULONG InterfaceTableSize(const std::vector<SInterfaceEntry>& entries);
void WriteInterfaceTable(const std::vector<SInterfaceEntry>& entries, void* buffer);

ULONG LinkInfoSize(const SAdapterRecord& adapter);
void WriteLinkInfo(const SAdapterRecord& adapter, void* buffer);
