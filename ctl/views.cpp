/*
 * Renders host and adapter facts either as aligned terminal text or as one JSON document. TextView
 * drives a CBlockWriter that appends titled blocks of label and value rows to a single string. The
 * label column is computed once from the dialog labels, so every block lines up. WriteHostText and
 * WriteAdapterText choose the rows, and an empty value leaves just the label. JsonView walks the
 * same facts through a CJsonWriter, writing null for empty strings and missing times. Titles and
 * row values pass through Printable, and times are rendered in the local zone with localtime_r and
 * strftime.
 */
#include "views.h"

#include "dialog_texts.h"
#include "json_writer.h"
#include "res/resource.h"

#include <algorithm>
#include <ctime>
#include <utility>

namespace
{

// Terminal escape sequences: the first turns bold on and the second resets all attributes. They
// are added around titles only when SViewOptions::Colour is set.
constexpr const char* BOLD = "\033[1m";
constexpr const char* PLAIN = "\033[0m";

// Wide enough for the longest label ("NetBIOS Resolution Uses DNS"): the values then start
// in one column, and an address or a lease time still ends well inside 80 columns.
constexpr std::size_t INDENT = 2;

// Zero-initialised first, so if localtime_r fails the caller gets an all-zero tm rather than
// garbage.
std::tm LocalTime(std::int64_t seconds)
{
    const auto t = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

// strftime returns 0 when the result does not fit in 64 bytes, and the text is then empty.
std::string Formatted(const std::tm& local, const char* format)
{
    char text[64];
    const std::size_t n = std::strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}

std::string YesNo(bool value)
{
    return value ? "yes" : "no";
}

// The dialog's fields in its order, each with its label from the template.
struct SField
{
    int ControlId;
    std::vector<std::string> Values; // several: one line each, aligned
};

// Appends to the caller's string and keeps references to both it and the options, so both must
// outlive the writer. Width must be set before the first Row for the columns to align.
class CBlockWriter
{
public:
    CBlockWriter(std::string& text, const SViewOptions& options) : m_text(text), m_options(options)
    {
    }

    void Title(const std::string& title)
    {
        // Puts a blank line before every title except the first, which separates the blocks.
        if (!m_text.empty())
            m_text += '\n';
        // Printable runs on the title before the escapes wrap it, so the only control bytes in the
        // output are BOLD and PLAIN.
        m_text += m_options.Colour ? BOLD + Printable(title) + PLAIN : Printable(title);
        m_text += '\n';
    }

    // Pads the indented label to the wider of label plus two spaces and the shared column. With
    // m_width 27 and a 10-character label, the line is 12 long and is padded to max(14, 31) = 31.
    // A label longer than m_width still gets two spaces before its value.
    void Row(const std::string& label, const std::vector<std::string>& values)
    {
        std::string line(INDENT, ' ');
        line += label;
        line.resize(std::max(line.size() + 2, INDENT + m_width + 2), ' ');
        const std::size_t column = line.size();
        if (values.empty())
            line.erase(line.find_last_not_of(' ') + 1);
        for (std::size_t i = 0; i < values.size(); ++i)
        {
            // Each further value goes on its own line, indented to the same column as the first.
            if (i > 0)
                line += '\n' + std::string(column, ' ');
            line += Printable(values[i]);
        }
        m_text += line;
        m_text += '\n';
    }

    void Width(std::size_t width) { m_width = width; }

private:
    std::string& m_text;
    const SViewOptions& m_options;
    // Zero until Width is called; rows then place values just two spaces after the label.
    std::size_t m_width = 0;
};

// An empty string yields no values, so Row prints a bare label rather than a blank value.
std::vector<std::string> One(const std::string& value)
{
    if (value.empty())
        return {};
    return {value};
}

// quorvelctl's one field the dialog has no label for.
const std::string CLIENT_LABEL = "DHCP Client";

// Takes the longest of every label the text view prints, including CLIENT_LABEL, so host and
// adapter blocks share one value column.
std::size_t LabelWidth()
{
    std::size_t width = CLIENT_LABEL.size();
    for (const int id :
         {IDC_HOST_NAME, IDC_DNS_SERVERS, IDC_NODE_TYPE, IDC_SCOPE_ID, IDC_IP_ROUTING,
          IDC_WINS_PROXY, IDC_NETBIOS_DNS, IDC_PHYSICAL_ADDRESS, IDC_IP_ADDRESS, IDC_SUBNET_MASK,
          IDC_DEFAULT_GATEWAY, IDC_ADAPTER_TYPE, IDC_DHCP_SERVER, IDC_PRIMARY_WINS,
          IDC_SECONDARY_WINS, IDC_LEASE_OBTAINED, IDC_LEASE_EXPIRES})
        width = std::max(width, DialogLabel(id).size());
    return width;
}

void WriteHostText(CBlockWriter& out, const SHostFacts& host)
{
    out.Title(DialogGroupTitle(IDC_HOST_NAME));
    std::string name = host.HostName;
    // The domain is joined with a dot only when present: host "pc" and domain "lan" give "pc.lan".
    if (!host.Domain.empty())
        name += "." + host.Domain;
    out.Row(DialogLabel(IDC_HOST_NAME), One(name));
    out.Row(DialogLabel(IDC_DNS_SERVERS), host.DnsServers);
    out.Row(DialogLabel(IDC_NODE_TYPE), One(NodeTypeText(host.NodeType)));
    out.Row(DialogLabel(IDC_SCOPE_ID), One(host.ScopeId));
    // Flags always print "yes" or "no", never an empty row.
    out.Row(DialogLabel(IDC_IP_ROUTING), {YesNo(host.IpRouting)});
    out.Row(DialogLabel(IDC_WINS_PROXY), {YesNo(host.WinsProxy)});
    out.Row(DialogLabel(IDC_NETBIOS_DNS), {YesNo(host.DnsResolution)});
}

void WriteAdapterText(CBlockWriter& out, const SAdapterFacts& adapter)
{
    // Adapter 7 named "eth0" with description "Intel NIC" gets the title "7: eth0 (Intel NIC)".
    // When the description equals the name, the parenthesis is left out.
    std::string title = std::to_string(adapter.Index) + ": " + adapter.Name;
    if (adapter.Description != adapter.Name)
        title += " (" + adapter.Description + ")";
    out.Title(title);
    out.Row(DialogLabel(IDC_PHYSICAL_ADDRESS), One(adapter.PhysicalAddress));
    out.Row(DialogLabel(IDC_IP_ADDRESS), One(adapter.IpAddress));
    out.Row(DialogLabel(IDC_SUBNET_MASK), One(adapter.SubnetMask));
    out.Row(DialogLabel(IDC_DEFAULT_GATEWAY), One(adapter.DefaultGateway));
    out.Row(DialogLabel(IDC_ADAPTER_TYPE), One(AdapterTypeText(adapter.Type)));
    const std::string client = DhcpClientTitle(adapter.DhcpClient);
    // An empty client title is shown as "none" rather than as a bare label.
    out.Row(CLIENT_LABEL, {client.empty() ? "none" : client});
    // Adapters without DHCP stop here, so the server, WINS and lease rows appear only for DHCP
    // adapters.
    if (!adapter.DhcpEnabled)
        return;
    out.Row(DialogLabel(IDC_DHCP_SERVER), One(adapter.DhcpServer));
    out.Row(DialogLabel(IDC_PRIMARY_WINS), One(adapter.PrimaryWinsServer));
    out.Row(DialogLabel(IDC_SECONDARY_WINS), One(adapter.SecondaryWinsServer));
    // A missing lease time still prints its label, with no value after it.
    out.Row(DialogLabel(IDC_LEASE_OBTAINED), adapter.LeaseObtained
                                                 ? One(DialogTime(*adapter.LeaseObtained))
                                                 : std::vector<std::string>{});
    out.Row(DialogLabel(IDC_LEASE_EXPIRES), adapter.LeaseExpires
                                                ? One(DialogTime(*adapter.LeaseExpires))
                                                : std::vector<std::string>{});
}

// null where the dialog shows nothing.
void OptionalString(CJsonWriter& json, std::string_view key, const std::string& value)
{
    if (value.empty())
        json.Null(key);
    else
        json.String(key, value);
}

void OptionalTime(CJsonWriter& json, std::string_view key,
                  const std::optional<std::int64_t>& seconds)
{
    if (seconds)
        json.String(key, IsoTime(*seconds));
    else
        json.Null(key);
}

// Unlike the text view, the host name and the domain are separate keys, and each may be null.
void WriteHostJson(CJsonWriter& json, const SHostFacts& host)
{
    json.BeginObject("host");
    OptionalString(json, "host_name", host.HostName);
    OptionalString(json, "domain", host.Domain);
    json.BeginArray("dns_servers");
    for (const std::string& server : host.DnsServers)
        json.String({}, server);
    json.EndArray().String("node_type", NodeTypeText(host.NodeType));
    OptionalString(json, "scope_id", host.ScopeId);
    json.Bool("ip_routing", host.IpRouting)
        .Bool("wins_proxy", host.WinsProxy)
        .Bool("dns_resolution", host.DnsResolution)
        .EndObject();
}

// Unnamed object, because it is written as an element of the adapters array. Unlike the text view,
// the DHCP keys are written for every adapter; they are null where empty.
void WriteAdapterJson(CJsonWriter& json, const SAdapterFacts& adapter)
{
    json.BeginObject()
        .String("name", adapter.Name)
        .Number("index", adapter.Index)
        .String("description", adapter.Description)
        .String("type", AdapterTypeText(adapter.Type));
    OptionalString(json, "physical_address", adapter.PhysicalAddress);
    json.Bool("dhcp_enabled", adapter.DhcpEnabled);
    OptionalString(json, "ip_address", adapter.IpAddress);
    OptionalString(json, "subnet_mask", adapter.SubnetMask);
    OptionalString(json, "default_gateway", adapter.DefaultGateway);
    OptionalString(json, "dhcp_server", adapter.DhcpServer);
    OptionalString(json, "primary_wins_server", adapter.PrimaryWinsServer);
    OptionalString(json, "secondary_wins_server", adapter.SecondaryWinsServer);
    OptionalTime(json, "lease_obtained", adapter.LeaseObtained);
    OptionalTime(json, "lease_expires", adapter.LeaseExpires);
    // The JSON value comes from DhcpClientKey, not the display title, and is null when that key is
    // empty.
    OptionalString(json, "dhcp_client", DhcpClientKey(adapter.DhcpClient));
    json.EndObject();
}

} // namespace

// Replaces bytes below 0x20 and DEL with '?', so "a\x1b[2J" becomes "a?[2J". Bytes of 0x80 and
// above are kept, so multibyte UTF-8 text passes through unchanged.
std::string Printable(std::string text)
{
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return text;
}

std::string DialogTime(std::int64_t seconds)
{
    return Formatted(LocalTime(seconds), "%Y-%m-%d %H:%M:%S");
}

std::string IsoTime(std::int64_t seconds)
{
    const std::tm local = LocalTime(seconds);
    std::string text = Formatted(local, "%Y-%m-%dT%H:%M:%S");
    // tm_gmtoff is seconds east of UTC. The sign is taken apart from the magnitude, so 3600 gives
    // "+01:00", -16200 gives 270 minutes and "-04:30", and 0 gives "+00:00".
    const long offset = local.tm_gmtoff;
    const long minutes = (offset < 0 ? -offset : offset) / 60;
    char zone[48];
    std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return text + zone;
}

std::string TextView(const SHostFacts* host, const std::vector<SAdapterFacts>& adapters,
                     const SViewOptions& options)
{
    std::string text;
    CBlockWriter out(text, options);
    // The width is set before any row is written, so the host and adapter blocks use the same
    // column.
    out.Width(LabelWidth());
    // Without a host, the first adapter title becomes the first block and gets no leading blank
    // line.
    if (host)
        WriteHostText(out, *host);
    for (const SAdapterFacts& adapter : adapters)
        WriteAdapterText(out, adapter);
    return text;
}

std::string JsonView(const SHostFacts* host, const std::vector<SAdapterFacts>& adapters)
{
    CJsonWriter json;
    json.BeginObject();
    // A null host omits the "host" key entirely, rather than writing null.
    if (host)
        WriteHostJson(json, *host);
    json.BeginArray("adapters");
    for (const SAdapterFacts& adapter : adapters)
        WriteAdapterJson(json, adapter);
    json.EndArray().EndObject();
    // Ends with a newline so the document ends a line on a terminal.
    return json.Text() + "\n";
}
