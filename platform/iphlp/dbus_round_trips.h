// Round trips the layer made to the system bus since the process started: the benchmarks
// count them to show that a read costs the same few calls however many links there are.
#pragma once

#include <cstdint>

std::uint64_t DbusRoundTrips();
