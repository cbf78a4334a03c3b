#include "json_view.h"

#include "dialog_texts.h"
#include "link_keys.h"
#include "outside_text.h"
#include "res/values/value_tables.h"
#include "times.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

namespace
{

using CJson = nlohmann::ordered_json;

CJson OrNull(const std::string& value)
{
    return value.empty() ? CJson(nullptr) : CJson(Utf8Safe(value));
}

// A text from outside keeps its exact bytes beside it where they are not UTF-8, so nothing
// is lost: "name" then holds "\xFF" for such a byte, "name_bytes" the bytes themselves.
void OutsideText(CJson& object, const std::string& key, const std::string& value,
                 bool nullWhenEmpty = false)
{
    object[key] = nullWhenEmpty ? OrNull(value) : CJson(Utf8Safe(value));
    if (!IsValidUtf8(value))
        object[key + "_bytes"] = Bytes(value);
}

CJson Time(const std::optional<std::int64_t>& seconds)
{
    return seconds ? CJson(IsoTime(*seconds)) : CJson(nullptr);
}

CJson Epoch(const std::optional<std::int64_t>& seconds)
{
    return seconds ? CJson(*seconds) : CJson(nullptr);
}

CJson Lifetime(const std::optional<std::uint32_t>& seconds)
{
    return seconds ? CJson(*seconds) : CJson(nullptr);
}

// An object with room for its members: the ordered map is a vector, and growing it member by
// member moves every member before each new one (a read of 1000 links spends most of its
// time building and writing the document).
CJson ObjectOf(std::size_t members)
{
    CJson json = CJson::object();
    json.get_ref<CJson::object_t&>().reserve(members);
    return json;
}

CJson HostJson(const SHostFacts& host)
{
    CJson json = CJson::object();
    OutsideText(json, "host_name", host.HostName, true);
    OutsideText(json, "domain", host.Domain, true);
    json["dns_servers"] = CJson::array();
    for (const std::string& server : host.DnsServers)
        json["dns_servers"].push_back(Utf8Safe(server));
    const SValueName* node = FindNodeType(host.NodeType);
    json["node_type"] = node ? node->Key : UNKNOWN_NODE_TYPE_KEY;
    json["node_type_value"] = host.NodeType;
    json["node_type_text"] = NodeTypeText(host.NodeType);
    OutsideText(json, "scope_id", host.ScopeId, true);
    json["ip_routing"] = host.IpRouting;
    json["wins_proxy"] = host.WinsProxy;
    json["dns_resolution"] = host.DnsResolution;
    return json;
}

CJson AddressJson(const SAddressFacts& address)
{
    CJson json = ObjectOf(7);
    json["family"] = address.Ipv6 ? "ipv6" : "ipv4";
    json["address"] = address.Address;
    json["prefix"] = address.PrefixLength;
    json["scope"] = AddressScopeKey(address.Scope);
    json["flags"] = CJson::array();
    for (const std::string& flag : AddressFlagKeys(address))
        json["flags"].push_back(flag);
    json["valid_lifetime"] = Lifetime(address.ValidLifetime);
    json["preferred_lifetime"] = Lifetime(address.PreferredLifetime);
    return json;
}

CJson ResultJson(const SLinkResult& result)
{
    CJson json = CJson::object();
    json["ok"] = result.Ok;
    json["error"] = OrNull(result.Error);
    json["message"] = OrNull(result.Message);
    return json;
}

CJson AdapterJson(const SAdapterFacts& adapter, const std::map<DWORD, SLinkResult>* results)
{
    CJson json = ObjectOf(26);
    OutsideText(json, "name", adapter.Name);
    json["index"] = adapter.Index;
    OutsideText(json, "description", adapter.Description);
    json["type"] = FindAdapterType(adapter.Type).Key;
    json["type_text"] = AdapterTypeText(adapter.Type);
    json["physical_address"] = OrNull(adapter.PhysicalAddress);
    json["dhcp_enabled"] = adapter.DhcpEnabled;
    json["dhcp_client"] = OrNull(DhcpClientKey(adapter.DhcpClient));
    json["operstate"] = OperStateKey(adapter);
    json["mtu"] = adapter.Mtu ? CJson(adapter.Mtu) : CJson(nullptr);
    json["ip_address"] = OrNull(adapter.IpAddress);
    json["subnet_mask"] = OrNull(adapter.SubnetMask);
    json["default_gateway"] = OrNull(adapter.DefaultGateway);
    json["dhcp_server"] = OrNull(adapter.DhcpServer);
    json["primary_wins_server"] = OrNull(adapter.PrimaryWinsServer);
    json["secondary_wins_server"] = OrNull(adapter.SecondaryWinsServer);
    json["lease_obtained"] = Time(adapter.LeaseObtained);
    json["lease_obtained_epoch"] = Epoch(adapter.LeaseObtained);
    json["lease_expires"] = Time(adapter.LeaseExpires);
    json["lease_expires_epoch"] = Epoch(adapter.LeaseExpires);
    json["lease_infinite"] = adapter.LeaseInfinite;
    json["addresses"] = CJson::array();
    for (const SAddressFacts& address : adapter.Addresses)
        json["addresses"].push_back(AddressJson(address));
    if (results)
    {
        const auto result = results->find(adapter.Index);
        if (result != results->end())
            json["result"] = ResultJson(result->second);
    }
    return json;
}

// The library writes C1 controls and DEL as they are (JSON allows it); a terminal that shows
// the document would act on them. In its output they stand only inside strings, as the
// bytes C2 80-9F and 7F.
std::string ControlsEscaped(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 64);
    std::size_t from = 0;
    for (std::size_t at = 0; at < text.size(); ++at)
    {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c != 0x7F && c != 0xC2)
            continue;
        const auto next = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0;
        unsigned control;
        if (c == 0x7F)
            control = 0x7F;
        else if (next >= 0x80 && next <= 0x9F)
            control = next;
        else
            continue; // a letter of Latin-1 Supplement, not a control
        escaped.append(text, from, at - from);
        char unicode[8];
        std::snprintf(unicode, sizeof unicode, "\\u%04x", control);
        escaped += unicode;
        from = at + (control == 0x7F ? 1 : 2);
    }
    escaped.append(text, from, std::string::npos);
    return escaped;
}

// Pieces go out once they hold this much: few writes, and the same buffer every time.
constexpr std::size_t JSON_PIECE_BYTES = 64 * 1024;

class CJsonPieces
{
public:
    explicit CJsonPieces(const std::function<bool(std::string_view)>& out) : m_out(out)
    {
        m_buffer.reserve(JSON_PIECE_BYTES * 2);
    }

    // A whole JSON value or a run of punctuation: a control's two bytes never fall apart.
    bool Add(const std::string& text)
    {
        m_buffer += ControlsEscaped(text);
        return m_buffer.size() < JSON_PIECE_BYTES || Flush();
    }

    bool Flush()
    {
        if (m_buffer.empty())
            return true;
        const bool written = m_out(m_buffer);
        m_buffer.clear();
        return written;
    }

private:
    const std::function<bool(std::string_view)>& m_out;
    std::string m_buffer;
};

std::string Dump(const CJson& json, bool pretty)
{
    // Every string was made UTF-8 above; "replace" only guards against a slip.
    return json.dump(pretty ? 2 : -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// An adapter as the whole document's dump writes it: two levels in.
std::string NestedDump(const CJson& json, bool pretty)
{
    std::string text = Dump(json, pretty);
    if (!pretty)
        return text;
    // Newlines stand only between values: inside strings they are escaped.
    std::string nested = "    ";
    for (const char c : text)
    {
        nested += c;
        if (c == '\n')
            nested += "    ";
    }
    return nested;
}

} // namespace

bool WriteJson(const SJsonDocument& document, bool pretty,
               const std::function<bool(std::string_view)>& out)
{
    CJson head = CJson::object();
    head["version"] = JSON_VERSION;
    head["host"] = document.Host ? HostJson(*document.Host) : CJson(nullptr);
    // The head without its closing brace, then the adapters as its last member.
    std::string text = Dump(head, pretty);
    text.erase(text.size() - (pretty ? 2 : 1));
    text += pretty ? ",\n  \"adapters\": [" : ",\"adapters\":[";
    CJsonPieces pieces(out);
    if (!pieces.Add(text))
        return false;
    bool first = true;
    for (const SAdapterFacts& adapter : document.Adapters)
    {
        text = first ? (pretty ? "\n" : "") : (pretty ? ",\n" : ",");
        first = false;
        text += NestedDump(AdapterJson(adapter, document.Results), pretty);
        if (!pieces.Add(text))
            return false;
    }
    text = pretty && !first ? "\n  ]\n}\n" : pretty ? "]\n}\n" : "]}\n";
    return pieces.Add(text) && pieces.Flush();
}
