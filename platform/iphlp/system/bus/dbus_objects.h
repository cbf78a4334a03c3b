// GetManagedObjects' reply walked into the objects of the wanted interfaces.
#pragma once

#include "system/bus/dbus_call.h"
#include "system/bus/dbus_message.h"

// The reply's one argument, an a{oa{sa{sv}}}; ERROR_GEN_FAILURE for any other shape.
CResult<CDbusObjects> ReadManagedObjects(sd_bus_message* reply,
                                         const std::vector<std::string>& interfaces);
