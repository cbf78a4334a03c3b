/*
 * Renders host and adapter facts as aligned text for a terminal. CBlockWriter appends to the
 * caller's string: each Title opens a block, and each Row pads its label to the shared width
 * LabelWidth computes. TextView writes the host block when it gets a host, then one block per
 * adapter. Every value and title passes through TerminalSafe on its way in.
 */
#include "text_view.h"

#include "dialog_texts.h"
#include "link_keys.h"
#include "outside_text.h"
#include "res/resource.h"
#include "times.h"

#include <algorithm>

namespace
{

// ANSI escapes for bold and reset, written only when options.Colour is set.
constexpr const char* BOLD = "\033[1m";
constexpr const char* PLAIN = "\033[0m";

constexpr std::size_t INDENT = 2;

std::string YesNo(bool value)
{
    return value ? "yes" : "no";
}

// An empty value becomes no values, so its row shows the label alone.
std::vector<std::string> One(const std::string& value)
{
    if (value.empty())
        return {};
    return {value};
}

class CBlockWriter
{
public:
    CBlockWriter(std::string& text, const SViewOptions& options, std::size_t width)
        : m_text(text), m_options(options), m_width(width)
    {
    }

    // Every text that reaches the terminal passes here or through Row: no byte from outside
    // is written as a control.
    void Title(const std::string& title)
    {
        // A blank line separates blocks; the first block gets none.
        if (!m_text.empty())
            m_text += '\n';
        m_text += m_options.Colour ? BOLD + TerminalSafe(title) + PLAIN : TerminalSafe(title);
        m_text += '\n';
    }

    void Row(const std::string& label, const std::vector<std::string>& values)
    {
        std::string line(INDENT, ' ');
        line += label;
        // Values start at INDENT + width + 2; with width 20, "IP Address" (10 characters) grows
        // from 12 to 24. A label longer than the width still gets two spaces.
        line.resize(std::max(line.size() + 2, INDENT + m_width + 2), ' ');
        const std::size_t column = line.size();
        if (values.empty())
            line.erase(line.find_last_not_of(' ') + 1);
        for (std::size_t i = 0; i < values.size(); ++i)
        {
            // Each further value goes on its own line, under the column where the first one began.
            if (i > 0)
                line += '\n' + std::string(column, ' ');
            line += TerminalSafe(values[i]);
        }
        m_text += line;
        m_text += '\n';
    }

private:
    std::string& m_text;
    const SViewOptions& m_options;
    std::size_t m_width;
};

// quorvelctl's fields that the dialog has no label for.
const std::string CLIENT_LABEL = "DHCP Client";
const std::string STATE_LABEL = "Link State";
const std::string ADDRESSES_LABEL = "Addresses";

std::size_t LabelWidth()
{
    // Covers every label the rows use, this file's own three and the dialog's; a row label missing
    // from this list overruns the column.
    std::size_t width = std::max({CLIENT_LABEL.size(), STATE_LABEL.size(), ADDRESSES_LABEL.size()});
    for (const int id :
         {IDC_HOST_NAME, IDC_DNS_SERVERS, IDC_NODE_TYPE, IDC_SCOPE_ID, IDC_IP_ROUTING,
          IDC_WINS_PROXY, IDC_NETBIOS_DNS, IDC_PHYSICAL_ADDRESS, IDC_IP_ADDRESS, IDC_SUBNET_MASK,
          IDC_DEFAULT_GATEWAY, IDC_ADAPTER_TYPE, IDC_DHCP_SERVER, IDC_PRIMARY_WINS,
          IDC_SECONDARY_WINS, IDC_LEASE_OBTAINED, IDC_LEASE_EXPIRES})
        width = std::max(width, DialogLabel(id).size());
    return width;
}

void WriteHost(CBlockWriter& out, const SHostFacts& host)
{
    out.Title(DialogGroupTitle(IDC_HOST_NAME));
    std::string name = host.HostName;
    // Host and domain are joined with a dot; an empty domain leaves the bare host name.
    if (!host.Domain.empty())
        name += "." + host.Domain;
    out.Row(DialogLabel(IDC_HOST_NAME), One(name));
    out.Row(DialogLabel(IDC_DNS_SERVERS), host.DnsServers);
    out.Row(DialogLabel(IDC_NODE_TYPE), One(NodeTypeText(host.NodeType)));
    out.Row(DialogLabel(IDC_SCOPE_ID), One(host.ScopeId));
    out.Row(DialogLabel(IDC_IP_ROUTING), {YesNo(host.IpRouting)});
    out.Row(DialogLabel(IDC_WINS_PROXY), {YesNo(host.WinsProxy)});
    out.Row(DialogLabel(IDC_NETBIOS_DNS), {YesNo(host.DnsResolution)});
}

std::vector<std::string> ExpiryText(const SAdapterFacts& adapter, std::int64_t now)
{
    // An infinite lease is checked first and shows even when no expiry time is set.
    if (adapter.LeaseInfinite)
        return {"never (an infinite lease)"};
    if (!adapter.LeaseExpires)
        return {};
    return {LocalTimeText(*adapter.LeaseExpires) + " (" + TimeLeft(*adapter.LeaseExpires, now) +
            ")"};
}

std::string StateText(const SAdapterFacts& adapter)
{
    std::string state = OperStateKey(adapter);
    // Underscores in the key become spaces, e.g. "a_b" reads "a b".
    std::replace(state.begin(), state.end(), '_', ' ');
    // An MTU of 0 is left out.
    if (adapter.Mtu)
        state += ", MTU " + std::to_string(adapter.Mtu);
    return state;
}

// "fd00::2/64 global, valid 23 h 59 min, preferred 3 h 59 min", "10.0.0.2/24 global, permanent".
std::string AddressText(const SAddressFacts& address)
{
    std::string text = address.Address + "/" + std::to_string(address.PrefixLength) + " " +
                       AddressScopeKey(address.Scope);
    for (const std::string& flag : AddressFlagKeys(address))
        text += ", " + flag;
    if (address.ValidLifetime)
        text += ", valid " + Duration(*address.ValidLifetime);
    if (address.PreferredLifetime)
        text += ", preferred " + Duration(*address.PreferredLifetime);
    return text;
}

void WriteAdapter(CBlockWriter& out, const SAdapterFacts& adapter, const SViewOptions& options)
{
    std::string title = std::to_string(adapter.Index) + ": " + adapter.Name;
    // The description is shown only when it differs from the name.
    if (adapter.Description != adapter.Name)
        title += " (" + adapter.Description + ")";
    out.Title(title);
    out.Row(DialogLabel(IDC_PHYSICAL_ADDRESS), One(adapter.PhysicalAddress));
    out.Row(DialogLabel(IDC_IP_ADDRESS), One(adapter.IpAddress));
    out.Row(DialogLabel(IDC_SUBNET_MASK), One(adapter.SubnetMask));
    out.Row(DialogLabel(IDC_DEFAULT_GATEWAY), One(adapter.DefaultGateway));
    out.Row(DialogLabel(IDC_ADAPTER_TYPE), One(AdapterTypeText(adapter.Type)));
    const std::string client = DhcpClientTitle(adapter.DhcpClient);
    out.Row(CLIENT_LABEL, {client.empty() ? "none" : client});
    // Server, WINS and lease rows appear only for adapters with DHCP enabled.
    if (adapter.DhcpEnabled)
    {
        out.Row(DialogLabel(IDC_DHCP_SERVER), One(adapter.DhcpServer));
        out.Row(DialogLabel(IDC_PRIMARY_WINS), One(adapter.PrimaryWinsServer));
        out.Row(DialogLabel(IDC_SECONDARY_WINS), One(adapter.SecondaryWinsServer));
        out.Row(DialogLabel(IDC_LEASE_OBTAINED), adapter.LeaseObtained
                                                     ? One(LocalTimeText(*adapter.LeaseObtained))
                                                     : std::vector<std::string>{});
        out.Row(DialogLabel(IDC_LEASE_EXPIRES), ExpiryText(adapter, options.Now));
    }
    out.Row(STATE_LABEL, {StateText(adapter)});
    std::vector<std::string> addresses;
    for (const SAddressFacts& address : adapter.Addresses)
        addresses.push_back(AddressText(address));
    out.Row(ADDRESSES_LABEL, addresses);
}

} // namespace

std::string TextView(const SHostFacts* host, const std::vector<SAdapterFacts>& adapters,
                     const SViewOptions& options)
{
    std::string text;
    CBlockWriter out(text, options, LabelWidth());
    if (host)
        WriteHost(out, *host);
    for (const SAdapterFacts& adapter : adapters)
        WriteAdapter(out, adapter, options);
    return text;
}
