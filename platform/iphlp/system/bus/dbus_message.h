// Plain values written into and read out of sd-bus messages, and the owners of sd-bus's
// objects, so that nothing else of the layer walks a message by hand.
#pragma once

#include "system/bus/dbus_values.h"
#include "system/result.h"

#include <systemd/sd-bus.h>

#include <memory>

struct SBusDeleter
{
    void operator()(sd_bus* bus) const { sd_bus_close_unref(bus); }
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
    void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }
};
using CBusPtr = std::unique_ptr<sd_bus, SBusDeleter>;
using CBusMessagePtr = std::unique_ptr<sd_bus_message, SBusDeleter>;
using CBusSlotPtr = std::unique_ptr<sd_bus_slot, SBusDeleter>;

// Appends the value as its type says; ERROR_INVALID_PARAMETER for one the bus refuses (a
// text that is no UTF-8, a malformed object path).
DWORD AppendBusValue(sd_bus_message* message, const CBusValue& value);

// The next whole value of the message, its variants unwrapped; ERROR_GEN_FAILURE when the
// message ends or is malformed.
CResult<CBusValue> ReadBusValue(sd_bus_message* message);

// Every value left in the message.
CResult<CBusValues> ReadBusValues(sd_bus_message* message);

// Enters the next value, a container of this kind and contents, runs each() until its end
// (each() reads one element or more), and leaves it; the first error each() returns ends it.
template <class Each>
DWORD EachBusElement(sd_bus_message* message, char kind, const char* contents, Each each)
{
    if (sd_bus_message_enter_container(message, kind, contents) <= 0)
        return ERROR_GEN_FAILURE;
    for (;;)
    {
        const int end = sd_bus_message_at_end(message, 0);
        if (end < 0)
            return ERROR_GEN_FAILURE;
        if (end > 0)
            break;
        if (const DWORD error = each(); error != NO_ERROR)
            return error;
    }
    return sd_bus_message_exit_container(message) < 0 ? static_cast<DWORD>(ERROR_GEN_FAILURE)
                                                      : NO_ERROR;
}
