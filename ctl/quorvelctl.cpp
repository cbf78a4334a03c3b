/*
 * Runs quorvelctl: RunCtl parses the arguments and sends Show to one path, Release and Renew to
 * another. Show reads the adapters and the host, then writes JSON or the text view. Change reads
 * the adapters, lets Choose pick the targets, reads the interface table, then calls IpRenewAddress
 * or IpReleaseAddress on each target's entries through Act. Record collects each adapter's result
 * and the combined status in an SChange, which Report reads to print the outcome. Messages go
 * through Say, which makes each one terminal-safe before it reaches standard error.
 */
#include "quorvelctl.h"

#include "command_line.h"
#include "configuration.h"
#include "json_view.h"
#include "outside_text.h"
#include "text_view.h"

#include <iphlpapi.h>

#include <algorithm>
#include <charconv>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <set>

#ifndef QUORVELCTL_VERSION
#error "QUORVELCTL_VERSION: the project's version, set by the build"
#endif

namespace
{

const std::string PROGRAM = "quorvelctl: ";

void Say(const SCtlStreams& io, const std::string& line)
{
    // The line may carry link names or system text, so it is made terminal-safe before it is
    // written.
    io.Err(PROGRAM + TerminalSafe(line) + "\n");
}

std::int64_t Now(const SCtlStreams& io)
{
    // A caller that sets io.Now fixes the clock for the lease times; otherwise the system clock is
    // read.
    return io.Now ? io.Now() : static_cast<std::int64_t>(std::time(nullptr));
}

bool Pretty(const SCommandLine& line, const SCtlStreams& io)
{
    // Default means indented only when standard output is a terminal.
    return line.Json == EJsonForm::Pretty || (line.Json == EJsonForm::Default && io.OutOnTerminal);
}

std::string LinkNames(const std::vector<SAdapterFacts>& adapters)
{
    std::string names;
    for (const SAdapterFacts& adapter : adapters)
        names += (names.empty() ? "" : ", ") + adapter.Name;
    return names.empty() ? "none" : names;
}

std::optional<DWORD> IndexOf(const std::string& link)
{
    DWORD index = 0;
    // from_chars takes no sign or space, so "12x", "-1" and " 3" fail; an overflow fails as well,
    // and 0 is refused.
    const auto [end, error] = std::from_chars(link.data(), link.data() + link.size(), index);
    if (error != std::errc() || end != link.data() + link.size() || index == 0)
        return std::nullopt;
    return index;
}

// A link's name first; a number that names no link is an interface index.
const SAdapterFacts* FindLink(const std::vector<SAdapterFacts>& adapters, const std::string& link)
{
    // The name is tried first, so a link named "3" wins over the adapter whose index is 3.
    const auto byName = std::find_if(adapters.begin(), adapters.end(),
                                     [&](const SAdapterFacts& a) { return a.Name == link; });
    if (byName != adapters.end())
        return &*byName;
    const std::optional<DWORD> index = IndexOf(link);
    // With no index, the lambda is false for every adapter and the search yields null.
    const auto byIndex = std::find_if(adapters.begin(), adapters.end(), [&](const SAdapterFacts& a)
                                      { return index && a.Index == *index; });
    return byIndex != adapters.end() ? &*byIndex : nullptr;
}

// The adapters the links name, in the dialog's order; false (said) when one names none.
bool Named(const std::vector<SAdapterFacts>& adapters, const std::vector<std::string>& links,
           std::vector<SAdapterFacts>& chosen, const SCtlStreams& io)
{
    // The set drops duplicates: a link named twice, or once by name and once by index, is chosen
    // once.
    std::set<DWORD> wanted;
    std::string unknown;
    std::size_t unknownCount = 0;
    for (const std::string& link : links)
        if (const SAdapterFacts* adapter = FindLink(adapters, link))
            wanted.insert(adapter->Index);
        else
        {
            // Builds, e.g., "'a', 'b'" for two unknown links, so a single message names them all.
            unknown += (unknown.empty() ? "'" : ", '") + link + "'";
            ++unknownCount;
        }
    if (unknownCount)
    {
        Say(io, (unknownCount == 1 ? "no link named " : "no links named ") + unknown +
                    "; the links are: " + LinkNames(adapters));
        return false;
    }
    // Chosen follows the order of adapters, not the order of the command line.
    for (const SAdapterFacts& adapter : adapters)
        if (wanted.count(adapter.Index))
            chosen.push_back(adapter);
    return true;
}

bool ReadAdapters(std::vector<SAdapterFacts>& adapters, const SCtlStreams& io)
{
    if (const DWORD error = ReadAdapterFacts(adapters))
    {
        Say(io, "cannot read the adapters: " + OneLineSystemText(error));
        return false;
    }
    return true;
}

int Show(const SCommandLine& line, const SCtlStreams& io)
{
    std::vector<SAdapterFacts> adapters, named;
    if (!ReadAdapters(adapters, io))
        return CTL_FAILED;
    // An unknown link is a usage error; nothing is read past this point.
    if (!line.Links.empty() && !Named(adapters, line.Links, named, io))
        return CTL_USAGE;
    const std::vector<SAdapterFacts>& chosen = line.Links.empty() ? adapters : named;

    SHostFacts host;
    if (const DWORD error = ReadHostFacts(host))
    {
        Say(io, "cannot read the host's configuration: " + OneLineSystemText(error));
        return CTL_FAILED;
    }
    // JSON keeps the host even when links are named, and passes no results.
    if (line.Json != EJsonForm::None)
        WriteJson({&host, chosen, nullptr}, Pretty(line, io), io.Out);
    else
        // Named links are looked at alone.
        io.Out(TextView(line.Links.empty() ? &host : nullptr, chosen,
                        SViewOptions{io.Colour, Now(io)}));
    return CTL_SUCCESS;
}

class CProgress
{
public:
    // Written on construction and erased by the destructor with a carriage return and
    // erase-to-end-of-line; when a password prompt may follow, the line is ended with a newline
    // and left in place.
    CProgress(const SCtlStreams& io, const std::string& text) : m_io(io)
    {
        if (!m_io.ProgressOnTerminal)
            return;
        m_io.Err(TerminalSafe(text) + (m_io.ProgressAsksBelow ? "\n" : ""));
    }
    ~CProgress()
    {
        if (m_io.ProgressOnTerminal && !m_io.ProgressAsksBelow)
            m_io.Err("\r\033[K");
    }
    // Copying is deleted: the object holds a reference and its destructor writes, so a copy would
    // erase the line twice.
    CProgress(const CProgress&) = delete;
    CProgress& operator=(const CProgress&) = delete;

private:
    const SCtlStreams& m_io;
};

class CInterfaceTable
{
public:
    DWORD Read()
    {
        ULONG size = 0;
        // The size query must report ERROR_INSUFFICIENT_BUFFER; NO_ERROR with no buffer is treated
        // as a general failure.
        DWORD error = GetInterfaceInfo(nullptr, &size);
        if (error != ERROR_INSUFFICIENT_BUFFER)
            return error == NO_ERROR ? ERROR_GEN_FAILURE : error;
        m_buffer = std::make_unique<std::byte[]>(size);
        return GetInterfaceInfo(reinterpret_cast<PIP_INTERFACE_INFO>(m_buffer.get()), &size);
    }

    // Every entry of the adapter's index, as the dialog's buttons call them.
    std::vector<PIP_ADAPTER_INDEX_MAP> EntriesOf(DWORD index) const
    {
        // Needs a successful Read first; the returned pointers point into m_buffer and stay valid
        // only while this table does.
        const auto* table = reinterpret_cast<const IP_INTERFACE_INFO*>(m_buffer.get());
        auto* entries = reinterpret_cast<PIP_ADAPTER_INDEX_MAP>(
            m_buffer.get() + offsetof(IP_INTERFACE_INFO, Adapter));
        std::vector<PIP_ADAPTER_INDEX_MAP> found;
        for (LONG i = 0; i < table->NumAdapters; ++i)
            if (entries[i].Index == index)
                found.push_back(&entries[i]);
        return found;
    }

private:
    std::unique_ptr<std::byte[]> m_buffer;
};

// Results is keyed by adapter index; Report shows only the adapters found there.
struct SChange
{
    bool Renew = false;
    std::vector<SAdapterFacts> Chosen;
    std::map<DWORD, SLinkResult> Results;
    int Status = CTL_SUCCESS;
};

void Record(SChange& change, const SAdapterFacts& adapter, const SLinkResult& result,
            const SCtlStreams& io)
{
    change.Results[adapter.Index] = result;
    change.Status = CombinedStatus(change.Status, result);
    // A not_attempted result is recorded silently; every other failure is said with the adapter's
    // name.
    if (!result.Ok && result.Error != "not_attempted")
        Say(io, adapter.Name + ": " + result.Message);
}

// The adapters the command acts on: as the dialog's All, every adapter with DHCP enabled;
// or those named, each of which must have DHCP (the dialog offers no button otherwise),
// before anything is changed.
int Choose(const SCommandLine& line, const std::vector<SAdapterFacts>& adapters, SChange& change,
           const SCtlStreams& io)
{
    if (line.All)
    {
        std::copy_if(adapters.begin(), adapters.end(), std::back_inserter(change.Chosen),
                     [](const SAdapterFacts& adapter) { return adapter.DhcpEnabled; });
        if (change.Chosen.empty())
        {
            Say(io, std::string("no adapter has DHCP enabled: nothing to ") +
                        (change.Renew ? "renew" : "release"));
            // A nonzero status makes Change return at once, before the interface table is read.
            return CTL_NOT_SUPPORTED;
        }
        return CTL_SUCCESS;
    }
    if (!Named(adapters, line.Links, change.Chosen, io))
        return CTL_USAGE;
    const bool allDhcp =
        std::all_of(change.Chosen.begin(), change.Chosen.end(),
                    [](const SAdapterFacts& adapter) { return adapter.DhcpEnabled; });
    // If any named adapter lacks DHCP, every chosen adapter gets a result, so Change reports
    // without acting; e.g. eth0 with DHCP and eth1 without give not_attempted for eth0 and no DHCP
    // for eth1.
    if (!allDhcp)
        for (const SAdapterFacts& adapter : change.Chosen)
            Record(change, adapter, adapter.DhcpEnabled ? NotAttemptedResult() : NoDhcpResult(),
                   io);
    return CTL_SUCCESS;
}

SLinkResult Act(const SAdapterFacts& adapter, const CInterfaceTable& table, bool renew,
                const SCtlStreams& io)
{
    const std::vector<PIP_ADAPTER_INDEX_MAP> entries = table.EntriesOf(adapter.Index);
    // An adapter absent from the interface table fails with ERROR_NOT_FOUND, and no call is made
    // for it.
    if (entries.empty())
        return LinkResult(ERROR_NOT_FOUND, adapter.DhcpClient);
    SLinkResult result;
    for (const PIP_ADAPTER_INDEX_MAP entry : entries)
    {
        // The progress object lives for a single iteration, so its line is erased after each call
        // returns.
        const CProgress progress(io, (renew ? "Renewing " : "Releasing ") + adapter.Name + "...");
        const DWORD error = renew ? IpRenewAddress(entry) : IpReleaseAddress(entry);
        // Only the first error replaces the result; later ones leave it unchanged.
        if (error != NO_ERROR && result.Ok)
            result = LinkResult(error, adapter.DhcpClient);
    }
    return result;
}

// What the clients made of it: the chosen adapters read afresh (the new address after a
// renewal), as a document with each one's result, or a line per renewed link.
int Report(const SCommandLine& line, const SChange& change, const SCtlStreams& io)
{
    // The text view shows the addresses a renewal brought, and only those: nothing to read
    // again after a release, or when no link was renewed.
    const bool renewed =
        change.Renew && std::any_of(change.Results.begin(), change.Results.end(),
                                    [](const auto& result) { return result.second.Ok; });
    // Without JSON, only a successful renewal prints anything; otherwise the status alone is
    // returned.
    if (line.Json == EJsonForm::None && !renewed)
        return change.Status;
    // Every adapter read afresh, then those the command did not act on dropped in place.
    std::vector<SAdapterFacts> shown;
    if (!ReadAdapters(shown, io))
        return std::max(change.Status, CTL_FAILED);
    std::erase_if(shown, [&](const SAdapterFacts& adapter)
                  { return !change.Results.count(adapter.Index); });
    if (line.Json != EJsonForm::None)
    {
        SHostFacts host;
        // A host that cannot be read is left out of the document rather than failing the command.
        const bool haveHost = ReadHostFacts(host) == NO_ERROR;
        WriteJson({haveHost ? &host : nullptr, shown, &change.Results}, Pretty(line, io), io.Out);
        return change.Status;
    }
    std::size_t width = 0;
    for (const SAdapterFacts& adapter : shown)
        width = std::max(width, adapter.Name.size());
    std::string text;
    for (const SAdapterFacts& adapter : shown)
        if (change.Results.at(adapter.Index).Ok)
        {
            std::string name = adapter.Name;
            // Pads names to the longest one plus two spaces: with eth0 and wlan0, width is 5, so
            // "eth0" becomes seven characters before its address.
            name.resize(width + 2, ' ');
            text += TerminalSafe(name + adapter.IpAddress) + "\n";
        }
    io.Out(text);
    return change.Status;
}

int Change(const SCommandLine& line, const SCtlStreams& io)
{
    SChange change;
    change.Renew = line.Command == ECtlCommand::Renew;
    std::vector<SAdapterFacts> adapters;
    if (!ReadAdapters(adapters, io))
        return CTL_FAILED;
    // Choose may have filled Results without failing; the next check handles that case.
    if (const int status = Choose(line, adapters, change, io))
        return status;
    if (!change.Results.empty()) // a named link cannot be changed: nothing is
        return Report(line, change, io);

    CInterfaceTable table;
    // The table is read once, before any password is asked, and the same table serves every
    // adapter.
    if (const DWORD error = table.Read())
    {
        Say(io, "cannot read the interface table: " + OneLineSystemText(error));
        return CTL_FAILED;
    }
    // Called once, before any adapter is touched, and only when a password may be asked.
    if (line.AskPassword && io.BeforeActions)
        io.BeforeActions();
    SetLeaseChangeInteractive(line.AskPassword ? TRUE : FALSE);
    for (const SAdapterFacts& adapter : change.Chosen)
        Record(change, adapter, Act(adapter, table, change.Renew, io), io);
    return Report(line, change, io);
}

} // namespace

int RunCtl(const std::vector<std::string>& arguments, const SCtlStreams& io)
{
    const SParsed parsed = ParseCommandLine(arguments);
    if (!parsed.Error.empty())
    {
        Say(io, parsed.Error);
        // The usage hint follows the parse error on standard error.
        io.Err("Try 'quorvelctl --help'.\n");
        return CTL_USAGE;
    }
    switch (parsed.Line.Command)
    {
    case ECtlCommand::Help:
        io.Out(USAGE);
        return CTL_SUCCESS;
    case ECtlCommand::Version:
        io.Out(std::string("quorvelctl ") + QUORVELCTL_VERSION + "\n");
        return CTL_SUCCESS;
    case ECtlCommand::Show:
        return Show(parsed.Line, io);
    case ECtlCommand::Release:
    case ECtlCommand::Renew:
        return Change(parsed.Line, io);
    }
    // Reached only for a command value none of the cases lists.
    return CTL_USAGE;
}
