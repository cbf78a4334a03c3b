#include "quorvelctl.h"

#include "command_line.h"
#include "configuration.h"
#include "views.h"

#include <iphlpapi.h>

#include <algorithm>
#include <memory>
#include <set>

#ifndef QUORVELCTL_VERSION
#error "QUORVELCTL_VERSION: the project's version, set by the build"
#endif

namespace
{

const std::string PROGRAM = "quorvelctl: ";

void Say(const SCtlStreams& io, const std::string& line)
{
    io.Err(PROGRAM + Printable(line) + "\n");
}

std::string LinkNames(const std::vector<SAdapterFacts>& adapters)
{
    std::string names;
    for (const SAdapterFacts& adapter : adapters)
        names += (names.empty() ? "" : ", ") + adapter.Name;
    return names.empty() ? "none" : names;
}

// The adapters the links name, in the dialog's order; false (said) when one names none.
bool Named(const std::vector<SAdapterFacts>& adapters, const std::vector<std::string>& links,
           std::vector<SAdapterFacts>& chosen, const SCtlStreams& io)
{
    std::vector<std::string> unknown;
    for (const std::string& link : links)
        if (std::none_of(adapters.begin(), adapters.end(),
                         [&](const SAdapterFacts& adapter) { return adapter.Name == link; }))
            unknown.push_back(link);
    if (!unknown.empty())
    {
        std::string list;
        for (const std::string& link : unknown)
            list += (list.empty() ? "'" : ", '") + link + "'";
        Say(io, (unknown.size() == 1 ? "no link named " : "no links named ") + list +
                    "; the links are: " + LinkNames(adapters));
        return false;
    }
    const std::set<std::string> wanted(links.begin(), links.end());
    for (const SAdapterFacts& adapter : adapters)
        if (wanted.count(adapter.Name))
            chosen.push_back(adapter);
    return true;
}

bool Print(const SCtlStreams& io, const std::string& text)
{
    return io.Out(text);
}

int Show(const SCommandLine& line, const SCtlStreams& io)
{
    std::vector<SAdapterFacts> adapters;
    if (const DWORD error = ReadAdapterFacts(adapters))
    {
        Say(io, "cannot read the adapters: " + SystemErrorText(error));
        return CTL_FAILED;
    }
    std::vector<SAdapterFacts> chosen;
    if (line.Links.empty())
        chosen = adapters;
    else if (!Named(adapters, line.Links, chosen, io))
        return CTL_USAGE;

    SHostFacts host;
    if (const DWORD error = ReadHostFacts(host))
    {
        Say(io, "cannot read the host's configuration: " + SystemErrorText(error));
        return CTL_FAILED;
    }
    // Named links are looked at alone in text; the document always has its host.
    const bool withHost = line.Json || line.Links.empty();
    const std::string text =
        line.Json ? JsonView(&host, chosen)
                  : TextView(withHost ? &host : nullptr, chosen, SViewOptions{io.Colour});
    Print(io, text);
    return CTL_SUCCESS;
}

std::unique_ptr<std::byte[]> ReadInterfaceTable(DWORD& error)
{
    ULONG size = 0;
    error = GetInterfaceInfo(nullptr, &size);
    if (error != ERROR_INSUFFICIENT_BUFFER)
        return nullptr;
    auto table = std::make_unique<std::byte[]>(size);
    error = GetInterfaceInfo(reinterpret_cast<PIP_INTERFACE_INFO>(table.get()), &size);
    return error == NO_ERROR ? std::move(table) : nullptr;
}

class CProgress
{
public:
    CProgress(const SCtlStreams& io, const std::string& text) : m_io(io)
    {
        if (!m_io.ProgressOnTerminal)
            return;
        m_io.Err(Printable(text) + (m_io.ProgressAsksBelow ? "\n" : ""));
    }
    ~CProgress()
    {
        if (m_io.ProgressOnTerminal && !m_io.ProgressAsksBelow)
            m_io.Err("\r\033[K");
    }
    CProgress(const CProgress&) = delete;
    CProgress& operator=(const CProgress&) = delete;

private:
    const SCtlStreams& m_io;
};

int Change(const SCommandLine& line, const SCtlStreams& io)
{
    const bool renew = line.Command == ECtlCommand::Renew;
    const char* const verb = renew ? "renew" : "release";
    std::vector<SAdapterFacts> adapters;
    if (const DWORD error = ReadAdapterFacts(adapters))
    {
        Say(io, "cannot read the adapters: " + SystemErrorText(error));
        return CTL_FAILED;
    }
    std::vector<SAdapterFacts> chosen;
    if (line.All)
    {
        // As the dialog's All: every adapter with DHCP enabled.
        for (const SAdapterFacts& adapter : adapters)
            if (adapter.DhcpEnabled)
                chosen.push_back(adapter);
        if (chosen.empty())
        {
            Say(io, std::string("no adapter has DHCP enabled: nothing to ") + verb);
            return CTL_FAILED;
        }
    }
    else
    {
        if (!Named(adapters, line.Links, chosen, io))
            return CTL_USAGE;
        // The dialog offers no Release or Renew for such an adapter; nothing is changed.
        bool allDhcp = true;
        for (const SAdapterFacts& adapter : chosen)
            if (!adapter.DhcpEnabled)
            {
                Say(io, adapter.Name + ": DHCP is not enabled on this adapter");
                allDhcp = false;
            }
        if (!allDhcp)
            return CTL_FAILED;
    }

    DWORD error = NO_ERROR;
    const std::unique_ptr<std::byte[]> buffer = ReadInterfaceTable(error);
    if (!buffer)
    {
        Say(io, "cannot read the interface table: " + SystemErrorText(error));
        return CTL_FAILED;
    }
    const auto* table = reinterpret_cast<PIP_INTERFACE_INFO>(buffer.get());
    auto* const entries = reinterpret_cast<PIP_ADAPTER_INDEX_MAP>(
        buffer.get() + offsetof(IP_INTERFACE_INFO, Adapter));

    if (io.BeforeActions)
        io.BeforeActions();
    int status = CTL_SUCCESS;
    std::vector<std::string> changed;
    for (const SAdapterFacts& adapter : chosen)
    {
        bool found = false, failed = false;
        // Every entry of the adapter's index, as the dialog's buttons call them.
        for (LONG i = 0; i < table->NumAdapters; ++i)
        {
            if (entries[i].Index != adapter.Index)
                continue;
            found = true;
            DWORD result;
            {
                const CProgress progress(io, (renew ? "Renewing " : "Releasing ") + adapter.Name +
                                                 "...");
                result = renew ? IpRenewAddress(&entries[i]) : IpReleaseAddress(&entries[i]);
            }
            if (result != NO_ERROR)
            {
                Say(io, adapter.Name + ": " + SystemErrorText(result));
                failed = true;
            }
        }
        if (!found)
        {
            Say(io, adapter.Name + ": " + SystemErrorText(ERROR_NOT_FOUND));
            failed = true;
        }
        if (failed)
            status = CTL_FAILED;
        else
            changed.push_back(adapter.Name);
    }

    if (!line.Json && !renew)
        return status;
    // What the clients made of it: the new address after a renewal.
    std::vector<SAdapterFacts> after, shown;
    if (const DWORD readError = ReadAdapterFacts(after))
    {
        Say(io, "cannot read the adapters: " + SystemErrorText(readError));
        return CTL_FAILED;
    }
    for (const SAdapterFacts& adapter : after)
        if (std::any_of(chosen.begin(), chosen.end(),
                        [&](const SAdapterFacts& c) { return c.Index == adapter.Index; }))
            shown.push_back(adapter);
    if (line.Json)
    {
        SHostFacts host;
        const bool haveHost = ReadHostFacts(host) == NO_ERROR;
        Print(io, JsonView(haveHost ? &host : nullptr, shown));
        return status;
    }
    std::size_t width = 0;
    for (const SAdapterFacts& adapter : shown)
        width = std::max(width, adapter.Name.size());
    std::string text;
    for (const SAdapterFacts& adapter : shown)
        if (std::find(changed.begin(), changed.end(), adapter.Name) != changed.end())
        {
            std::string name = adapter.Name;
            name.resize(width + 2, ' ');
            text += Printable(name + adapter.IpAddress) + "\n";
        }
    Print(io, text);
    return status;
}

} // namespace

std::string SystemErrorText(unsigned long error)
{
    char* buffer = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error), LANG_USER_DEFAULT, reinterpret_cast<LPSTR>(&buffer), 0,
        nullptr);
    std::string text;
    if (length != 0 && buffer)
        text.assign(buffer, length);
    if (buffer)
        LocalFree(buffer);
    // One line: the system's texts end with a line break.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text.empty() ? "error " + std::to_string(error) : text;
}

int RunCtl(const std::vector<std::string>& arguments, const SCtlStreams& io)
{
    const SParsed parsed = ParseCommandLine(arguments);
    if (!parsed.Error.empty())
    {
        Say(io, parsed.Error);
        io.Err("Try 'quorvelctl --help'.\n");
        return CTL_USAGE;
    }
    switch (parsed.Line.Command)
    {
    case ECtlCommand::Help:
        Print(io, USAGE);
        return CTL_SUCCESS;
    case ECtlCommand::Version:
        Print(io, std::string("quorvelctl ") + QUORVELCTL_VERSION + "\n");
        return CTL_SUCCESS;
    case ECtlCommand::Show:
        return Show(parsed.Line, io);
    case ECtlCommand::Release:
    case ECtlCommand::Renew:
        return Change(parsed.Line, io);
    }
    return CTL_USAGE;
}
