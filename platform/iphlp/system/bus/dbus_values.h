// Values as the system bus carries them, made plain for the clients and for the tests that
// answer in the daemons' place: numbers, texts, lists and maps. A value keeps its D-Bus type
// only so that a call's arguments can be written exactly as the daemon declares them; a
// reply's variants arrive unwrapped, and a map's keys as text.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class CBusValue
{
public:
    CBusValue() = default; // no value: what a lookup of something absent answers

    static CBusValue Bool(bool value);
    static CBusValue Int32(std::int32_t value);
    static CBusValue UInt32(std::uint32_t value);
    static CBusValue Int64(std::int64_t value);
    static CBusValue UInt64(std::uint64_t value);
    static CBusValue Double(double value);
    static CBusValue String(std::string value);
    static CBusValue ObjectPath(std::string value);
    // An array of elements of one type, named because an empty array still needs one.
    static CBusValue Array(std::string elementType, std::vector<CBusValue> items);
    static CBusValue Struct(std::vector<CBusValue> fields);
    // A dictionary with text keys: "s" or "o" as keyType.
    static CBusValue Dict(std::string keyType, std::string valueType,
                          std::map<std::string, CBusValue> entries);
    // A value sent as a variant ("v"); read back, a variant is its content.
    static CBusValue Variant(CBusValue content);

    // The D-Bus type signature, empty for no value.
    const std::string& Type() const { return m_type; }
    bool Present() const { return !m_type.empty(); }

    // A string's, object path's or signature's text; empty for anything else.
    const std::string& Text() const;
    // An integer (or boolean) as a number; 0 for anything else.
    std::int64_t Number() const;
    bool Truth() const { return Number() != 0; }
    // A double's value; 0 for anything else.
    double Real() const { return m_type == "d" ? m_double : 0; }
    // An array's items or a struct's fields; empty for anything else.
    const std::vector<CBusValue>& Items() const;
    // A dictionary's entries, keyed by text; empty for anything else.
    const std::map<std::string, CBusValue>& Entries() const;
    // One entry of a dictionary; no value when absent.
    const CBusValue& operator[](std::string_view key) const;
    // A variant's content (itself for any other value).
    const CBusValue& Content() const;

    // A basic value of the type given, as a reply's reader finds it: integers of every width
    // in number (a "t" above 2^63 wraps), texts in text.
    static CBusValue Basic(char type, std::int64_t number, std::string text);

private:
    std::string m_type;
    std::int64_t m_number = 0;
    double m_double = 0;
    std::string m_text;
    std::vector<CBusValue> m_items;
    std::map<std::string, CBusValue> m_entries;
};

using CBusValues = std::vector<CBusValue>;
using CBusMap = std::map<std::string, CBusValue>;
