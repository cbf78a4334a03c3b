/*
 * Writes CBusValue trees into sd-bus messages and reads them back, driven by D-Bus type
 * signatures. AppendBusValue dispatches on the value's Type(): a variant, dictionary, array or
 * struct opens a container through AppendContainer and recurses into its contents, and a single
 * letter goes to AppendBasic. ReadBusValue works the other way round: it peeks the next type, and
 * ReadContainer enters a container and reads it whole through ReadBusValues. Failures become DWORD
 * codes: ERROR_INVALID_PARAMETER while writing, ERROR_GEN_FAILURE while reading.
 */
#include "system/bus/dbus_message.h"

#include <cstdint>
#include <string>

namespace
{

// sd-bus reports failure as a negative errno; zero and positive results both count as success.
DWORD Refused(int result)
{
    return result < 0 ? static_cast<DWORD>(ERROR_INVALID_PARAMETER) : NO_ERROR;
}

// sd_bus_message_append_basic reads through the pointer at the width the letter names, so each
// case copies the int64 into a local of exactly that width. For 'n' and 'q' one uint16 serves both
// signs, since the bits match: a Number() of -1 under 'n' is stored as 0xFFFF, which the bus reads
// as -1.
DWORD AppendBasic(sd_bus_message* message, char type, const CBusValue& value)
{
    const std::int64_t number = value.Number();
    switch (type)
    {
    case 'b':
    {
        // Booleans go to sd-bus as an int; any nonzero number is written as true.
        const int truth = number != 0;
        return Refused(sd_bus_message_append_basic(message, type, &truth));
    }
    case 'y':
    {
        const auto byte = static_cast<std::uint8_t>(number);
        return Refused(sd_bus_message_append_basic(message, type, &byte));
    }
    case 'n':
    case 'q':
    {
        const auto word = static_cast<std::uint16_t>(number);
        return Refused(sd_bus_message_append_basic(message, type, &word));
    }
    case 'i':
    case 'u':
    case 'h':
    {
        const auto word = static_cast<std::uint32_t>(number);
        return Refused(sd_bus_message_append_basic(message, type, &word));
    }
    case 'x':
    case 't':
        // The int64 is passed as it is, so a 't' above 2^63 that was stored wrapped keeps its bits
        // on the wire.
        return Refused(sd_bus_message_append_basic(message, type, &number));
    case 'd':
    {
        const double real = value.Real();
        return Refused(sd_bus_message_append_basic(message, type, &real));
    }
    case 's':
    case 'o':
    case 'g':
        // A text with a NUL in it would arrive cut short: refused instead.
        if (value.Text().find('\0') != std::string::npos)
            return ERROR_INVALID_PARAMETER;
        // sd-bus checks the text against its type (UTF-8, object path or signature syntax), and a
        // refusal becomes ERROR_INVALID_PARAMETER.
        return Refused(sd_bus_message_append_basic(message, type, value.Text().c_str()));
    default:
        // Container letters and unknown letters reach here and are rejected.
        return ERROR_INVALID_PARAMETER;
    }
}

// contents is the container's inner signature, for example "i" for an "ai". An error from fill is
// returned as it is, without closing the container.
DWORD AppendContainer(sd_bus_message* message, char kind, const std::string& contents,
                      const auto& fill)
{
    if (sd_bus_message_open_container(message, kind, contents.c_str()) < 0)
        return ERROR_INVALID_PARAMETER;
    if (const DWORD error = fill(); error != NO_ERROR)
        return error;
    return Refused(sd_bus_message_close_container(message));
}

// A dictionary's key from its text, as the key's type takes it.
CBusValue KeyValue(char type, const std::string& text)
{
    // Only 'o' keys become object paths; every other key type is carried as a string value.
    return type == 'o' ? CBusValue::ObjectPath(text) : CBusValue::String(text);
}

// Keys are written as text; integer keys as their decimal form.
std::string KeyText(const CBusValue& key)
{
    // An integer key such as Int32(7) becomes "7"; texts are kept as they are.
    return key.Type() == "s" || key.Type() == "o" || key.Type() == "g"
               ? key.Text()
               : std::to_string(key.Number());
}

// One entry of a dictionary: its key as the entry's key type takes it, then its value.
DWORD AppendEntry(sd_bus_message* message, const std::string& entry, const std::string& key,
                  const CBusValue& item)
{
    // entry is the entry's signature, the key's type letter followed by the value's, for example
    // "sv". The key is written before the value.
    return AppendContainer(message, 'e', entry,
                           [&]
                           {
                               const DWORD error =
                                   AppendBasic(message, entry[0], KeyValue(entry[0], key));
                               return error != NO_ERROR ? error : AppendBusValue(message, item);
                           });
}

} // namespace

DWORD AppendBusValue(sd_bus_message* message, const CBusValue& value)
{
    const std::string& type = value.Type();
    // A default-constructed value, whose type is empty, cannot be written.
    if (type.empty())
        return ERROR_INVALID_PARAMETER;
    // The variant's inner signature is its content's type: Variant(Int32(5)) opens 'v' with "i"
    // and then appends 5.
    if (type == "v")
        return AppendContainer(message, 'v', value.Content().Type(),
                               [&] { return AppendBusValue(message, value.Content()); });
    // "a{sv}" has 5 characters, the shortest dictionary type. substr(2, 5 - 3) gives the entry
    // signature "sv", and substr(1) gives the container contents "{sv}". Entries are written in
    // map order, sorted by key text.
    if (type.starts_with("a{") && type.size() >= 5)
    {
        const std::string entry = type.substr(2, type.size() - 3);
        return AppendContainer(message, 'a', type.substr(1),
                               [&]
                               {
                                   for (const auto& entryValue : value.Entries())
                                       if (const DWORD error = AppendEntry(
                                               message, entry, entryValue.first, entryValue.second);
                                           error != NO_ERROR)
                                           return error;
                                   return static_cast<DWORD>(NO_ERROR);
                               });
    }
    // Arrays drop the leading 'a' ("ai" gives "i"); structs drop their parentheses ("(is)" gives
    // "is") and use container kind 'r'.
    if (type.starts_with("a") || type.starts_with("("))
    {
        const bool array = type.front() == 'a';
        return AppendContainer(
            message, array ? 'a' : 'r', array ? type.substr(1) : type.substr(1, type.size() - 2),
            [&]
            {
                for (const CBusValue& item : value.Items())
                    if (const DWORD error = AppendBusValue(message, item); error != NO_ERROR)
                        return error;
                return static_cast<DWORD>(NO_ERROR);
            });
    }
    return type.size() == 1 ? AppendBasic(message, type[0], value) : ERROR_INVALID_PARAMETER;
}

namespace
{

// The union is large enough for any basic type, and sd-bus writes the width the letter names into
// it. Each integer is then widened to int64. Text points into the message, and Basic copies it
// into its own string.
CResult<CBusValue> ReadBasic(sd_bus_message* message, char type)
{
    union
    {
        std::uint8_t Byte;
        int Truth;
        std::int16_t Short;
        std::uint16_t UShort;
        std::int32_t Int;
        std::uint32_t UInt;
        std::int64_t Long;
        std::uint64_t ULong;
        double Real;
        const char* Text;
    } read{};
    // A result of 0 means there was no value of this type to read, and it fails the same way as an
    // error.
    if (sd_bus_message_read_basic(message, type, &read) <= 0)
        return SFailure{ERROR_GEN_FAILURE};
    switch (type)
    {
    case 'y':
        return CBusValue::Basic(type, read.Byte, {});
    case 'b':
        return CBusValue::Bool(read.Truth != 0);
    case 'n':
        return CBusValue::Basic(type, read.Short, {});
    case 'q':
        return CBusValue::Basic(type, read.UShort, {});
    case 'i':
    case 'h':
        return CBusValue::Basic(type, read.Int, {});
    case 'u':
        return CBusValue::Basic(type, read.UInt, {});
    case 'x':
        return CBusValue::Basic(type, read.Long, {});
    case 't':
        return CBusValue::UInt64(read.ULong);
    case 'd':
        return CBusValue::Double(read.Real);
    case 's':
    case 'o':
    case 'g':
        return CBusValue::Basic(type, 0, read.Text ? read.Text : "");
    default:
        return SFailure{ERROR_GEN_FAILURE};
    }
}

// Enters the next value, a container of this kind and contents, reads every value in it and
// leaves it: a variant's one, a struct's fields, an array's items, a dictionary entry's key
// and value.
CResult<CBusValues> ReadContainer(sd_bus_message* message, char kind, const char* contents)
{
    // Enter returns 0 when the next value is not a container of this kind and contents, and that
    // also fails.
    if (sd_bus_message_enter_container(message, kind, contents) <= 0)
        return SFailure{ERROR_GEN_FAILURE};
    CBusValues values = TRY(ReadBusValues(message));
    if (sd_bus_message_exit_container(message) < 0)
        return SFailure{ERROR_GEN_FAILURE};
    return values;
}

} // namespace

CResult<CBusValue> ReadBusValue(sd_bus_message* message)
{
    char type = 0;
    const char* contents = nullptr;
    if (sd_bus_message_peek_type(message, &type, &contents) <= 0)
        return SFailure{ERROR_GEN_FAILURE};
    // peek_type gives the type letter, plus the inner signature for containers.
    switch (type)
    {
    case SD_BUS_TYPE_VARIANT:
    {
        CBusValues content = TRY(ReadContainer(message, 'v', contents));
        // A variant holds exactly one value. That value is returned in its place, so the result
        // carries the inner type rather than "v".
        if (content.size() != 1)
            return SFailure{ERROR_GEN_FAILURE};
        return std::move(content.front());
    }
    case SD_BUS_TYPE_STRUCT:
        return CBusValue::Struct(TRY(ReadContainer(message, 'r', contents)));
    case SD_BUS_TYPE_ARRAY:
    {
        const std::string element = contents ? contents : "";
        // An element "{sv}" gives entry "sv", key type "s" and value type "v". The recorded value
        // type stays "v" even though the values themselves arrive unwrapped.
        if (element.starts_with("{") && element.size() >= 4)
        {
            const std::string entry = element.substr(1, element.size() - 2);
            std::map<std::string, CBusValue> entries;
            const DWORD error = EachBusElement(message, 'a', contents,
                                               [&]() -> DWORD
                                               {
                                                   CBusValues pair = TRY(
                                                       ReadContainer(message, 'e', entry.c_str()));
                                                   if (pair.size() != 2)
                                                       return ERROR_GEN_FAILURE;
                                                   // Keys are stored as text, so a repeated key, or two
                                                   // integer keys with the same decimal form, keeps
                                                   // only the last value.
                                                   entries[KeyText(pair[0])] = std::move(pair[1]);
                                                   return NO_ERROR;
                                               });
            if (error != NO_ERROR)
                return SFailure{error};
            return CBusValue::Dict(entry.substr(0, 1), entry.substr(1), std::move(entries));
        }
        return CBusValue::Array(element, TRY(ReadContainer(message, 'a', contents)));
    }
    default:
        return ReadBasic(message, type);
    }
}

// at_end with complete = 0 looks only at the current container, so inside ReadContainer the loop
// stops at that container's end. An empty message yields an empty list.
CResult<CBusValues> ReadBusValues(sd_bus_message* message)
{
    CBusValues values;
    for (;;)
    {
        const int end = sd_bus_message_at_end(message, 0);
        if (end < 0)
            return SFailure{ERROR_GEN_FAILURE};
        if (end > 0)
            return values;
        values.push_back(TRY(ReadBusValue(message)));
    }
}
