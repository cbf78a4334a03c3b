// NetworkManager's DHCP4Config options, as the bus hands them over: a dictionary of texts.
// The input is key=value lines.
#include "system/text.h"
#include "fuzz_input.h"
#include "clients/networkmanager/networkmanager_objects.h"
#include "system/system_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QVariantMap options;
    for (const std::string_view line : SplitLines(FuzzText(data, size)))
    {
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, equals), value = line.substr(equals + 1);
        options.insert(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())),
                       QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    }
    NmLease(options);
    return 0;
}
