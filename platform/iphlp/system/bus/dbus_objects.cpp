#include "system/bus/dbus_objects.h"

#include <algorithm>
#include <string>

namespace
{

const char* ReadText(sd_bus_message* message, char type)
{
    const char* text = nullptr;
    return sd_bus_message_read_basic(message, type, &text) > 0 && text ? text : nullptr;
}

// Enters the next value, a dictionary of entries of this signature with a text key ("sa{sv}",
// "oa{sa{sv}}"), and calls each(key) for every entry with the message at the entry's value,
// which each() reads or steps over; the first error ends it.
template <class Each>
DWORD EachDictEntry(sd_bus_message* message, const std::string& entry, Each each)
{
    const std::string dictionary = "{" + entry + "}";
    return EachBusElement(message, 'a', dictionary.c_str(),
                          [&]() -> DWORD
                          {
                              if (sd_bus_message_enter_container(message, 'e', entry.c_str()) <= 0)
                                  return ERROR_GEN_FAILURE;
                              const char* key = ReadText(message, entry[0]);
                              if (!key)
                                  return ERROR_GEN_FAILURE;
                              if (const DWORD error = each(key); error != NO_ERROR)
                                  return error;
                              return sd_bus_message_exit_container(message) < 0
                                         ? static_cast<DWORD>(ERROR_GEN_FAILURE)
                                         : NO_ERROR;
                          });
}

// One object's interfaces: only the wanted ones' properties are decoded, the rest (addresses,
// routes, statistics) only stepped over, which keeps a read cheap with many devices.
DWORD ReadInterfaces(sd_bus_message* reply, const std::vector<std::string>& interfaces,
                     std::map<std::string, CBusValue>& object)
{
    return EachDictEntry(reply, "sa{sv}",
                         [&](const char* name) -> DWORD
                         {
                             if (std::find(interfaces.begin(), interfaces.end(), name) ==
                                 interfaces.end())
                                 return sd_bus_message_skip(reply, "a{sv}") < 0
                                            ? static_cast<DWORD>(ERROR_GEN_FAILURE)
                                            : NO_ERROR;
                             object[name] = TRY(ReadBusValue(reply));
                             return NO_ERROR;
                         });
}

} // namespace

CResult<CDbusObjects> ReadManagedObjects(sd_bus_message* reply,
                                         const std::vector<std::string>& interfaces)
{
    CDbusObjects objects;
    const DWORD error = EachDictEntry(reply, "oa{sa{sv}}", [&](const char* path)
                                      { return ReadInterfaces(reply, interfaces, objects[path]); });
    if (error != NO_ERROR)
        return SFailure{error};
    return objects;
}
