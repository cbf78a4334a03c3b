// What /proc shows of a process: its status (the user it runs as) and its command line, as
// the layer trusts and reads a dhclient's.
#include "fuzz_input.h"
#include "clients/dhclient/dhclient.h"
#include "clients/dhclient/dhclient_commands.h"
#include "system/process_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = FuzzText(data, size);
    StatusRunsAs(text, 0);
    const std::vector<std::string> arguments = SplitCommandLine(text);
    // Every verdict a path can get, by its length.
    const auto judge = [](std::string_view path)
    { return static_cast<ENamedPath>(path.size() % 3); };
    const auto trusted = DhclientTrustedArguments(arguments, judge);
    if (trusted)
    {
        const std::vector<std::string> options = DhclientOptions(*trusted);
        DhclientPidFile(options);
        DhclientLeaseFile(options);
        DhclientUntrustedFile(options, judge);
        CDhclient::DaemonFromArguments(*trusted);
    }
    return 0;
}
