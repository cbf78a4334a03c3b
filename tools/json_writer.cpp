/*
 * Builds compact JSON text by appending to one string. BeginObject and BeginArray push a flag onto
 * m_first, and EndObject and EndArray pop it. Every value writer first calls Key, which adds the
 * comma before any sibling after the first and, when a key is given, the quoted key and colon.
 * Callers must close containers in the reverse order they opened them, and Text() returns
 * everything appended so far.
 */
#include "json_writer.h"

#include <cstdio>

void CJsonWriter::Key(std::string_view key)
{
    // An empty stack means a top-level value, so no comma is written and no flag changes.
    if (!m_first.empty())
    {
        // For example, in {"a":1,"b":2} the flag is still true at "a", so no comma is written; it
        // is false at "b", so one is.
        if (!m_first.back())
            m_strText += ',';
        m_first.back() = false;
    }
    // An empty key writes only the value, as array elements need.
    if (!key.empty())
    {
        Quoted(key);
        m_strText += ':';
    }
}

void CJsonWriter::Quoted(std::string_view text)
{
    m_strText += '"';
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        // Quote and backslash are escaped with a backslash, so the text a"b becomes a\"b.
        if (c == '"' || c == '\\')
        {
            m_strText += '\\';
            m_strText += c;
        }
        else if (byte < 0x20)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            m_strText += escaped;
        }
        else
            m_strText += c;
    }
    m_strText += '"';
}

CJsonWriter& CJsonWriter::BeginObject(std::string_view key)
{
    Key(key);
    m_strText += '{';
    m_first.push_back(true);
    return *this;
}

CJsonWriter& CJsonWriter::EndObject()
{
    m_strText += '}';
    m_first.pop_back();
    return *this;
}

CJsonWriter& CJsonWriter::BeginArray(std::string_view key)
{
    Key(key);
    m_strText += '[';
    m_first.push_back(true);
    return *this;
}

CJsonWriter& CJsonWriter::EndArray()
{
    m_strText += ']';
    m_first.pop_back();
    return *this;
}

CJsonWriter& CJsonWriter::String(std::string_view key, std::string_view value)
{
    Key(key);
    Quoted(value);
    return *this;
}

CJsonWriter& CJsonWriter::Number(std::string_view key, std::int64_t value)
{
    Key(key);
    m_strText += std::to_string(value);
    return *this;
}

CJsonWriter& CJsonWriter::Bool(std::string_view key, bool value)
{
    Key(key);
    m_strText += value ? "true" : "false";
    return *this;
}

CJsonWriter& CJsonWriter::Null(std::string_view key)
{
    Key(key);
    m_strText += "null";
    return *this;
}
