#include "system/bus/dbus_objects.h"

#include <algorithm>

namespace
{

const char* ReadText(sd_bus_message* message, char type)
{
    const char* text = nullptr;
    return sd_bus_message_read_basic(message, type, &text) > 0 && text ? text : nullptr;
}

} // namespace

CResult<CDbusObjects> ReadManagedObjects(sd_bus_message* reply,
                                         const std::vector<std::string>& interfaces)
{
    CDbusObjects objects;
    // Walked by hand: only the wanted interfaces' properties are decoded, the rest (addresses,
    // routes, statistics) only stepped over, which keeps a read cheap with many devices.
    const DWORD error = EachBusElement(
        reply, 'a', "{oa{sa{sv}}}",
        [&]
        {
            return EachBusElement(
                reply, 'e', "oa{sa{sv}}",
                [&]() -> DWORD
                {
                    const char* path = ReadText(reply, 'o');
                    if (!path)
                        return ERROR_GEN_FAILURE;
                    auto& object = objects[path];
                    return EachBusElement(
                        reply, 'a', "{sa{sv}}",
                        [&]
                        {
                            return EachBusElement(
                                reply, 'e', "sa{sv}",
                                [&]() -> DWORD
                                {
                                    const char* name = ReadText(reply, 's');
                                    if (!name)
                                        return ERROR_GEN_FAILURE;
                                    if (std::find(interfaces.begin(), interfaces.end(), name) ==
                                        interfaces.end())
                                        return sd_bus_message_skip(reply, "a{sv}") < 0
                                                   ? static_cast<DWORD>(ERROR_GEN_FAILURE)
                                                   : NO_ERROR;
                                    object[name] = TRY(ReadBusValue(reply));
                                    return NO_ERROR;
                                });
                        });
                });
        });
    if (error != NO_ERROR)
        return SFailure{error};
    return objects;
}
