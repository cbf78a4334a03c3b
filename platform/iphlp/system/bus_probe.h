// Whether the system bus answers at all, asked before Qt connects to it: Qt's connect waits
// for the bus's authentication and Hello with no bound of ours, and a hung bus would hold a
// read (and the dialog's start) for ever.
#pragma once

#include "system/client_limits.h"

#include <string>
#include <string_view>

enum class EBusProbe
{
    Answers, // authenticated and answered Hello within the limit
    Missing, // nothing listens (or the address is not one we can probe): ask again later
    Silent,  // accepted and did not answer in time, or answered nonsense
};

// The socket of the first unix address in a D-Bus address list ("unix:path=..." or
// "unix:abstract=...", abstract names with a leading NUL); empty when there is none.
std::string UnixBusSocket(std::string_view addresses);

// Connects to the socket, authenticates as this process's user and says Hello, waiting in
// the wait loop at most limit for the whole exchange.
EBusProbe ProbeBus(const std::string& socketPath, Milliseconds limit);
