// Records read once and answered from a little later: a size query's for the fill that
// follows, a read made beside the toolkit's start for the program's first calls. They are
// dropped once another back end is installed or once they are older than SNAPSHOT_KEPT.
#pragma once

#include "api/backend.h"
#include "system/client_limits.h"

#include <chrono>
#include <optional>
#include <utility>

template <class T> struct SKeptSnapshot
{
    using Clock = std::chrono::steady_clock;

    std::optional<T> Records;
    unsigned Generation = 0;
    Clock::time_point Taken;
};

// The records, once: what is kept is gone after this.
template <class T> std::optional<T> TakeKept(SKeptSnapshot<T>& kept)
{
    std::optional<T> records;
    records.swap(kept.Records);
    if (records && (kept.Generation != IpHelperBackendGeneration() ||
                    SKeptSnapshot<T>::Clock::now() - kept.Taken > SNAPSHOT_KEPT))
        records.reset();
    return records;
}

// Keeps records the back end of that generation read at that time.
template <class T>
void Keep(SKeptSnapshot<T>& kept, T records, unsigned generation,
          typename SKeptSnapshot<T>::Clock::time_point taken)
{
    kept.Records = std::move(records);
    kept.Generation = generation;
    kept.Taken = taken;
}

// Keeps records the current back end has just read.
template <class T> void Keep(SKeptSnapshot<T>& kept, T records)
{
    Keep(kept, std::move(records), IpHelperBackendGeneration(), SKeptSnapshot<T>::Clock::now());
}
