/*
 * Each CBusValue is one object able to hold any D-Bus shape, and m_type decides which field means
 * anything. The factories set the signature together with the field that goes with it. Each
 * accessor checks m_type before answering and otherwise returns a shared empty constant, so
 * lookups can be chained through absent or mismatched values. A variant keeps its content as its
 * only item.
 */
#include "system/bus/dbus_values.h"

#include <utility>

namespace
{

// These are static constants, so the references the accessors return stay valid for the whole run
// of the program.
const std::string NO_TEXT;
const std::vector<CBusValue> NO_ITEMS;
const std::map<std::string, CBusValue> NO_ENTRIES;
// NO_VALUE has an empty type, so Present() is false, and indexing it again yields NO_VALUE.
const CBusValue NO_VALUE;

bool IsText(const std::string& type)
{
    return type == "s" || type == "o" || type == "g";
}

} // namespace

CBusValue CBusValue::Basic(char type, std::int64_t number, std::string text)
{
    CBusValue value;
    value.m_type = std::string(1, type);
    value.m_number = number;
    value.m_text = std::move(text);
    return value;
}

CBusValue CBusValue::Bool(bool value)
{
    return Basic('b', value ? 1 : 0, {});
}

CBusValue CBusValue::Int32(std::int32_t value)
{
    return Basic('i', value, {});
}

CBusValue CBusValue::UInt32(std::uint32_t value)
{
    return Basic('u', value, {});
}

CBusValue CBusValue::Int64(std::int64_t value)
{
    return Basic('x', value, {});
}

CBusValue CBusValue::UInt64(std::uint64_t value)
{
    // The cast wraps values above 2^63: 2^63 + 1 is stored negative, and AppendBasic writes the
    // same bits back out.
    return Basic('t', static_cast<std::int64_t>(value), {});
}

CBusValue CBusValue::Double(double value)
{
    CBusValue result = Basic('d', 0, {});
    result.m_double = value;
    return result;
}

CBusValue CBusValue::String(std::string value)
{
    return Basic('s', 0, std::move(value));
}

CBusValue CBusValue::ObjectPath(std::string value)
{
    return Basic('o', 0, std::move(value));
}

CBusValue CBusValue::Array(std::string elementType, std::vector<CBusValue> items)
{
    CBusValue value;
    value.m_type = "a" + elementType;
    value.m_items = std::move(items);
    return value;
}

// The type is built from the fields: Int32 followed by String gives "(is)".
CBusValue CBusValue::Struct(std::vector<CBusValue> fields)
{
    CBusValue value;
    value.m_type = "(";
    for (const CBusValue& field : fields)
        value.m_type += field.Type();
    value.m_type += ")";
    value.m_items = std::move(fields);
    return value;
}

CBusValue CBusValue::Dict(std::string keyType, std::string valueType,
                          std::map<std::string, CBusValue> entries)
{
    CBusValue value;
    value.m_type = "a{" + keyType + valueType + "}";
    value.m_entries = std::move(entries);
    return value;
}

CBusValue CBusValue::Variant(CBusValue content)
{
    CBusValue value;
    value.m_type = "v";
    // Items() never returns this content, because "v" is neither an array type nor a struct type.
    value.m_items.push_back(std::move(content));
    return value;
}

const std::string& CBusValue::Text() const
{
    return IsText(m_type) ? m_text : NO_TEXT;
}

std::int64_t CBusValue::Number() const
{
    // Only single-letter integer and boolean types answer; a 'b' gives 0 or 1, and containers give
    // 0.
    if (m_type.size() != 1 || IsText(m_type) || m_type == "d")
        return 0;
    return m_number;
}

const std::vector<CBusValue>& CBusValue::Items() const
{
    // Dictionaries are excluded because their contents live in m_entries.
    const bool list =
        (m_type.starts_with("a") && !m_type.starts_with("a{")) || m_type.starts_with("(");
    return list ? m_items : NO_ITEMS;
}

const std::map<std::string, CBusValue>& CBusValue::Entries() const
{
    return m_type.starts_with("a{") ? m_entries : NO_ENTRIES;
}

const CBusValue& CBusValue::operator[](std::string_view key) const
{
    const auto& entries = Entries();
    // The map uses the default comparator, so looking up a string_view needs a std::string copy.
    const auto found = entries.find(std::string(key));
    return found == entries.end() ? NO_VALUE : found->second;
}

const CBusValue& CBusValue::Content() const
{
    // Any value other than a variant returns itself, so Content() can be called without checking
    // the type first.
    return m_type == "v" && !m_items.empty() ? m_items.front() : *this;
}
