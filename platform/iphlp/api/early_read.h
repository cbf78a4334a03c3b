// A window program asks for the host and its adapters as soon as its dialog opens, and its
// toolkit takes longer to start than the read: the layer reads both on a thread of its own
// while the toolkit starts (platform/wait_hook/toolkit_start.h), and the program's first size
// query of each answers from that read, no older than a kept snapshot may be. A process that
// starts no toolkit never reads early.
#pragma once

#include "records/records.h"

#include <optional>
#include <vector>

// What the early read took, once, if it is still good to answer with (see kept_snapshot.h).
std::optional<SHostRecord> TakeEarlyHost();
std::optional<std::vector<SAdapterRecord>> TakeEarlyAdapters();
