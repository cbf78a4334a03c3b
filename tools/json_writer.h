// Just enough JSON for the dump: objects, arrays, strings and numbers, no pretty printing.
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

    const std::string& Text() const { return m_strText; }

private:
    void Key(std::string_view key);
    void Quoted(std::string_view text);

    std::string m_strText;
    std::vector<bool> m_first; // per open container: nothing written in it yet
};
