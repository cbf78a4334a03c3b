// Prints what the IP Helper calls return, as JSON, reading through the calls the program
// uses (size query, then fill). --repeat N reads N times and prints timings and the round
// trips to the system bus per read to stderr;
// --root DIR reads the system's files below DIR. --release INDEX and --renew INDEX (any
// number, run in order) release or renew that adapter instead and print one line each;
// --dump among them prints the JSON at that point (a released link's state lives in the
// process that released it).
#include "lease_command.h"
#include "api/backend.h"
#include "system/bus/dbus_call.h"
#include "testing/counting_bus.h"
#include <iphlpapi.h>
#include "api/linux_backend.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

// Raw buffers from the three calls with each call's error; Json reads a buffer only when its error
// is NO_ERROR.
struct SReading
{
    std::unique_ptr<std::byte[]> Host, Adapters, Interfaces;
    DWORD HostError = NO_ERROR, AdaptersError = NO_ERROR, InterfacesError = NO_ERROR;
};

// The program's way: ask for the size with no buffer, then fill a buffer of that size.
template <class Record>
DWORD ReadSized(DWORD (*call)(Record*, PULONG), std::unique_ptr<std::byte[]>& buffer)
{
    ULONG size = 0;
    // The size query's return value is ignored; only the fill's result counts.
    call(nullptr, &size);
    // At least one byte, so the fill call always gets a non-null buffer.
    buffer = std::make_unique<std::byte[]>(std::max<ULONG>(size, 1));
    return call(reinterpret_cast<Record*>(buffer.get()), &size);
}

SReading ReadAll()
{
    SReading reading;
    // Each call is read on its own, so one failing does not stop the other two.
    reading.HostError = ReadSized(GetNetworkParams, reading.Host);
    reading.AdaptersError = ReadSized(GetAdaptersInfo, reading.Adapters);
    reading.InterfacesError = ReadSized(GetInterfaceInfo, reading.Interfaces);
    return reading;
}

std::string Hex(const BYTE* bytes, UINT length)
{
    std::string text;
    // Stops at MAX_ADAPTER_ADDRESS_LENGTH even if AddressLength is larger; bytes 0x00 0x1A give
    // "00-1A".
    for (UINT i = 0; i < length && i < MAX_ADAPTER_ADDRESS_LENGTH; ++i)
    {
        char pair[4];
        // Four bytes hold a dash, two digits and the NUL.
        std::snprintf(pair, sizeof pair, i ? "-%02X" : "%02X", bytes[i]);
        text += pair;
    }
    return text;
}

// Converts a NUL-terminated UTF-16 name of at most MAX_ADAPTER_NAME units to UTF-8.
std::string Utf8(const WCHAR* name)
{
    std::string text;
    for (std::size_t i = 0; i < MAX_ADAPTER_NAME && name[i]; ++i)
    {
        char32_t code = name[i];
        // A high surrogate followed by a low one is combined: 0xD83D 0xDE00 gives 0x10000 + (0x3D
        // << 10) + 0x200 = 0x1F600, written below as F0 9F 98 80.
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < MAX_ADAPTER_NAME && name[i + 1] >= 0xDC00 &&
            name[i + 1] < 0xE000)
            code = 0x10000 + ((code - 0xD800) << 10) + (name[++i] - 0xDC00);
        // A surrogate without its partner is not combined and goes through the three-byte branch
        // as it is.
        if (code < 0x80)
            text += static_cast<char>(code);
        else if (code < 0x800)
            text += {static_cast<char>(0xC0 | code >> 6), static_cast<char>(0x80 | (code & 0x3F))};
        else if (code < 0x10000)
            text += {static_cast<char>(0xE0 | code >> 12),
                     static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
                     static_cast<char>(0x80 | (code & 0x3F))};
        else
            text += {static_cast<char>(0xF0 | code >> 18),
                     static_cast<char>(0x80 | ((code >> 12) & 0x3F)),
                     static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
                     static_cast<char>(0x80 | (code & 0x3F))};
    }
    return text;
}

using CJson = nlohmann::ordered_json;

CJson HostJson(const FIXED_INFO& host)
{
    CJson servers = CJson::array();
    // The list starts with the entry embedded in the record and follows Next until null.
    for (const IP_ADDR_STRING* entry = &host.DnsServerList; entry; entry = entry->Next)
        servers.push_back(entry->IpAddress.String);
    return {{"HostName", host.HostName},       {"DomainName", host.DomainName},
            {"DnsServers", servers},           {"NodeType", host.NodeType},
            {"ScopeId", host.ScopeId},         {"EnableRouting", host.EnableRouting},
            {"EnableProxy", host.EnableProxy}, {"EnableDns", host.EnableDns}};
}

// Asked right after the adapters' fill, so answered from those records.
void AddLink(CJson& json, DWORD index)
{
    ULONG size = 0;
    // Size query first, as ReadSized does, then a buffer of at least one byte.
    GetAdapterLinkInfo(index, nullptr, &size);
    auto buffer = std::make_unique<std::byte[]>(std::max<ULONG>(size, 1));
    auto* info = reinterpret_cast<IP_ADAPTER_LINK_INFO*>(buffer.get());
    // On failure, the adapter gets LinkError and no Link object.
    if (const DWORD error = GetAdapterLinkInfo(index, info, &size))
    {
        json["LinkError"] = error;
        return;
    }
    CJson addresses = CJson::array();
    // The address entries start at the Address member and run for NumAddresses entries, past the
    // struct's declared end into the rest of the buffer.
    const auto* entries = reinterpret_cast<const IP_ADAPTER_LINK_ADDRESS*>(
        buffer.get() + offsetof(IP_ADAPTER_LINK_INFO, Address));
    for (ULONG i = 0; i < info->NumAddresses; ++i)
        addresses.push_back({{"Family", entries[i].Family},
                             {"Address", entries[i].Address},
                             {"PrefixLength", entries[i].PrefixLength},
                             {"Scope", entries[i].Scope},
                             {"Flags", entries[i].Flags},
                             {"ValidLifetime", entries[i].ValidLifetime},
                             {"PreferredLifetime", entries[i].PreferredLifetime}});
    json["Link"] = {{"OperStatus", info->OperStatus},
                    {"AdminUp", info->AdminUp != FALSE},
                    {"Carrier", info->Carrier != FALSE},
                    {"Mtu", info->Mtu},
                    {"Addresses", addresses}};
}

CJson AdapterJson(const IP_ADAPTER_INFO& adapter)
{
    CJson addresses = CJson::array(), gateways = CJson::array();
    // Both lists start with the embedded entry and follow Next.
    for (const IP_ADDR_STRING* entry = &adapter.IpAddressList; entry; entry = entry->Next)
        addresses.push_back(
            {{"IpAddress", entry->IpAddress.String}, {"IpMask", entry->IpMask.String}});
    for (const IP_ADDR_STRING* entry = &adapter.GatewayList; entry; entry = entry->Next)
        gateways.push_back(entry->IpAddress.String);
    CJson json = {{"AdapterName", adapter.AdapterName},
                  {"Description", adapter.Description},
                  {"Index", adapter.Index},
                  {"Type", adapter.Type},
                  {"AddressLength", adapter.AddressLength},
                  {"Address", Hex(adapter.Address, adapter.AddressLength)},
                  {"DhcpEnabled", adapter.DhcpEnabled},
                  {"IpAddresses", addresses},
                  {"Gateways", gateways},
                  {"DhcpServer", adapter.DhcpServer.IpAddress.String},
                  {"HaveWins", adapter.HaveWins},
                  {"PrimaryWinsServer", adapter.PrimaryWinsServer.IpAddress.String},
                  {"SecondaryWinsServer", adapter.SecondaryWinsServer.IpAddress.String},
                  {"LeaseObtained", static_cast<std::uint32_t>(adapter.LeaseObtained)},
                  {"LeaseExpires", static_cast<std::uint32_t>(adapter.LeaseExpires)}};
    AddLink(json, adapter.Index);
    return json;
}

std::string Json(const SReading& reading)
{
    CJson json = CJson::object();
    // Host is left out when its call failed, while adapters and interfaces are always present, as
    // empty arrays on failure.
    if (reading.HostError == NO_ERROR)
        json["host"] = HostJson(*reinterpret_cast<const FIXED_INFO*>(reading.Host.get()));
    json["adapters"] = CJson::array();
    if (reading.AdaptersError == NO_ERROR)
        for (auto* adapter = reinterpret_cast<const IP_ADAPTER_INFO*>(reading.Adapters.get());
             adapter; adapter = adapter->Next)
            json["adapters"].push_back(AdapterJson(*adapter));
    json["interfaces"] = CJson::array();
    if (reading.InterfacesError == NO_ERROR)
    {
        const auto* table = reinterpret_cast<const IP_INTERFACE_INFO*>(reading.Interfaces.get());
        // Entries are found at the Adapter member's offset and read for NumAdapters entries.
        const auto* entries = reinterpret_cast<const IP_ADAPTER_INDEX_MAP*>(
            reinterpret_cast<const std::byte*>(table) + offsetof(IP_INTERFACE_INFO, Adapter));
        for (LONG i = 0; i < table->NumAdapters; ++i)
            json["interfaces"].push_back(
                {{"Index", entries[i].Index}, {"Name", Utf8(entries[i].Name)}});
    }
    json["errors"] = CJson::object();
    // The errors object names only the calls that failed, each with its code.
    const std::pair<const char*, DWORD> errors[] = {{"GetNetworkParams", reading.HostError},
                                                    {"GetAdaptersInfo", reading.AdaptersError},
                                                    {"GetInterfaceInfo", reading.InterfacesError}};
    for (const auto& [call, error] : errors)
        if (error != NO_ERROR)
            json["errors"][call] = error;
    // Always a document a parser takes: a byte that is not UTF-8 becomes U+FFFD (the records
    // themselves are what the tests compare; quorvelctl keeps such bytes).
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Exit code 2 marks a bad command line, apart from the 1 of a failed read or lease command.
int Usage()
{
    std::fprintf(stderr, "usage: iphlp-dump [--repeat N] [--root DIR]\n"
                         "       iphlp-dump (--release INDEX | --renew INDEX | --dump)...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    long repeat = 1;
    std::optional<std::string> root;
    std::vector<SLeaseCommand> leaseCommands;
    for (int i = 1; i < argc; ++i)
    {
        // --release and --renew need a following argument; without one they fall through to Usage.
        const bool release = !std::strcmp(argv[i], "--release");
        if ((release || !std::strcmp(argv[i], "--renew")) && i + 1 < argc)
        {
            char* end = nullptr;
            const unsigned long index = std::strtoul(argv[++i], &end, 10);
            // Trailing characters fail, and so does 0, which marks a dump; "3x" and "" are both
            // rejected.
            if (*end || index == 0)
                return Usage();
            // The first field is true for --renew and false for --release.
            leaseCommands.push_back({!release, index});
            continue;
        }
        if (!std::strcmp(argv[i], "--dump"))
        {
            // Index 0 marks a --dump in the list.
            leaseCommands.push_back({false, 0});
            continue;
        }
        if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc)
        {
            char* end = nullptr;
            // A negative, zero or partly numeric count is rejected.
            repeat = std::strtol(argv[++i], &end, 10);
            if (*end || repeat < 1)
                return Usage();
        }
        else if (!std::strcmp(argv[i], "--root") && i + 1 < argc)
            root = argv[++i];
        else
            return Usage();
    }

    // Once any lease command or --dump is given, --repeat and --root are parsed but not used.
    if (!leaseCommands.empty())
    {
        unsigned long failed = 0;
        // Commands run in the order given, so a --dump shows the state after the commands before
        // it.
        for (const SLeaseCommand& command : leaseCommands)
            if (command.Index == 0)
                std::printf("%s\n", Json(ReadAll()).c_str());
            else if (const unsigned long code = RunLeaseCommand(command))
                failed = code;
        return failed ? 1 : 0;
    }

    // The system's back end, but with its bus calls counted; another machine's files have no
    // bus to count.
    const auto counted = std::make_shared<CCountingBus>(LiveSystemBus());
    // Built in place by either branch; the guard, declared after it, is destroyed first, so the
    // back end outlives every read through it.
    std::optional<CLinuxIpHelper> backend;
    if (root)
        backend.emplace(FilesOnlyAccess(CSystemFiles(*root)));
    else
        backend.emplace(LiveSystemAccess(counted));
    const CIpHelperBackendGuard guard(*backend);

    std::vector<double> milliseconds;
    // The count before the reads, so only the reads' round trips are counted.
    const std::uint64_t roundTrips = counted->Calls();
    // The first read is what a dialog start pays; the later ones may share its answers.
    std::uint64_t firstRoundTrips = 0;
    SReading reading;
    for (long i = 0; i < repeat; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        reading = ReadAll();
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        // The first read's round trips are kept apart from the average over all reads.
        if (i == 0)
            firstRoundTrips = counted->Calls() - roundTrips;
    }
    std::printf("%s\n", Json(reading).c_str());
    if (repeat > 1)
    {
        // Sorted so min and max are the ends and the median is element size/2; with 4 runs that is
        // index 2, the upper of the two middle values.
        std::sort(milliseconds.begin(), milliseconds.end());
        std::fprintf(stderr,
                     "runs %ld  min %.3f ms  median %.3f ms  max %.3f ms  bus round trips per "
                     "run %.1f  first run %llu\n",
                     repeat, milliseconds.front(), milliseconds[milliseconds.size() / 2],
                     milliseconds.back(),
                     static_cast<double>(counted->Calls() - roundTrips) /
                         static_cast<double>(repeat),
                     static_cast<unsigned long long>(firstRoundTrips));
    }
    // The exit status reflects only the last read's errors.
    return reading.HostError || reading.AdaptersError || reading.InterfacesError ? 1 : 0;
}
