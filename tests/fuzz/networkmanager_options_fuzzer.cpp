// NetworkManager's DHCP4Config options, as the bus hands them over: a dictionary of texts.
// The input is key=value lines.
#include "system/text.h"
#include "fuzz_input.h"
#include "clients/networkmanager/networkmanager_objects.h"
#include "system/files/system_files.h"

#include <map>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::map<std::string, CBusValue> options;
    for (const std::string_view line : SplitLines(FuzzText(data, size)))
    {
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, equals), value = line.substr(equals + 1);
        options[std::string(key)] = CBusValue::String(std::string(value));
    }
    NmLease(CBusValue::Dict("s", "v", std::move(options)));
    return 0;
}
