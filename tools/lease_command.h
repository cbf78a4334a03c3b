// iphlp-dump's --release and --renew: the calls the program makes for one adapter.
#pragma once

#include <string>

struct SLeaseCommand
{
    bool Renew = false;
    unsigned long Index = 0; // 0: print the JSON dump at this point instead
};

// Reads the interface table, calls IpReleaseAddress or IpRenewAddress for every entry of
// the index and prints one line per call: "release|renew INDEX CODE MS TEXT". Returns the
// last nonzero code, or 0.
unsigned long RunLeaseCommand(const SLeaseCommand& command);
