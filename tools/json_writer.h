// Just enough JSON for the dump and quorvelctl: objects, arrays, strings, numbers, booleans
// and null, no pretty printing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CJsonWriter
{
public:
    CJsonWriter& BeginObject(std::string_view key = {});
    CJsonWriter& EndObject();
    CJsonWriter& BeginArray(std::string_view key = {});
    CJsonWriter& EndArray();
    CJsonWriter& String(std::string_view key, std::string_view value);
    CJsonWriter& Number(std::string_view key, std::int64_t value);
    CJsonWriter& Bool(std::string_view key, bool value);
    CJsonWriter& Null(std::string_view key);

    const std::string& Text() const { return m_strText; }

private:
    void Key(std::string_view key);
    void Quoted(std::string_view text);

    std::string m_strText;
    std::vector<bool> m_first; // per open container: nothing written in it yet
};
