/*
 * Reads dhclient's text lease file into lease records. CTokenizer splits the text into words,
 * quoted strings and the marks, and ParseDhclientLeases groups those tokens into statements ended
 * by ";" while counting braces. Only statements directly inside a top-level "lease {" block are
 * applied, and their times are gathered in SBlockTimes until the closing brace, when Finish turns
 * them into the lease's fields. CurrentDhclientLease takes the last block naming an interface as
 * its current lease.
 */
#include "clients/dhclient/dhclient_leases.h"
#include "system/text.h"

#include <ctime>

namespace
{

// Tokens of the lease file's grammar: words, quoted strings and the marks { } ; ,
class CTokenizer
{
public:
    explicit CTokenizer(std::string_view text) : m_text(text) {}

    // Returns false at the end. A quoted string comes back unescaped with quoted = true.
    bool Next(std::string& token, bool& quoted)
    {
        SkipBlanksAndComments();
        if (m_pos >= m_text.size())
            return false;
        quoted = false;
        token.clear();
        const char c = m_text[m_pos];
        // A mark is a one-character token. A brace inside quotes comes back with quoted set, so
        // callers must check quoted before treating a token as a mark.
        if (c == '{' || c == '}' || c == ';' || c == ',')
        {
            token = c;
            ++m_pos;
        }
        else if (c == '"')
        {
            quoted = true;
            ReadQuoted(token);
        }
        else
        {
            // A bare word also ends at a quote or '#', so abc"x" gives two tokens, and a '#'
            // starts a comment even in the middle of a word.
            while (m_pos < m_text.size() && !IsSpace(m_text[m_pos]) &&
                   std::string_view("{};,\"#").find(m_text[m_pos]) == std::string_view::npos)
                token += m_text[m_pos++];
        }
        return true;
    }

private:
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    void SkipBlanksAndComments()
    {
        while (m_pos < m_text.size())
        {
            if (IsSpace(m_text[m_pos]))
                ++m_pos;
            else if (m_text[m_pos] == '#')
                while (m_pos < m_text.size() && m_text[m_pos] != '\n')
                    ++m_pos;
            else
                break;
        }
    }

    // dhclient writes other bytes as \ooo.
    void ReadQuoted(std::string& token)
    {
        ++m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] != '"')
        {
            char c = m_text[m_pos++];
            if (c == '\\' && m_pos < m_text.size())
            {
                c = m_text[m_pos++];
                // Up to three octal digits. For \101 the value goes 1, then 1*8+0 = 8, then 8*8+1
                // = 65. Any other escaped character, such as \" or \\, stands for itself.
                if (c >= '0' && c <= '7')
                {
                    int value = c - '0';
                    for (int i = 0; i < 2 && m_pos < m_text.size() && m_text[m_pos] >= '0' &&
                                    m_text[m_pos] <= '7';
                         ++i)
                        value = value * 8 + (m_text[m_pos++] - '0');
                    c = static_cast<char>(value);
                }
                else if (c == 'n')
                    c = '\n';
                else if (c == 't')
                    c = '\t';
            }
            token += c;
        }
        ++m_pos;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

struct SToken
{
    std::string Text;
    bool Quoted;
};
using Statement = std::vector<SToken>;

// "N/N/N" or "N:N:N", each part within its range.
bool ParseTriple(std::string_view text, char mark, const std::int64_t (&high)[3],
                 std::int64_t (&parts)[3])
{
    for (int i = 0; i < 3; ++i)
    {
        // The mark ends each of the first two parts and the last part takes the rest. For
        // "12:30:05" the parts are 12, then 30 from "30:05", then 5 from "05".
        const std::size_t end = i < 2 ? text.find(mark) : text.size();
        if (end == std::string_view::npos)
            return false;
        const auto number = ParseNumber(text.substr(0, end));
        if (!number || *number < 0 || *number > high[i])
            return false;
        parts[i] = *number;
        text.remove_prefix(i < 2 ? end + 1 : end);
    }
    return true;
}

// "W YYYY/MM/DD HH:MM:SS" in UTC, "epoch N", or "never" (nullopt with never = true).
std::optional<std::int64_t> ParseTime(const Statement& statement, bool& never)
{
    // For "expire never" there are only two tokens: never is set, no time is returned, and the
    // checks below fail. In the dated form, statement[1] is the weekday and is not read.
    never = statement.size() >= 2 && statement[1].Text == "never";
    if (statement.size() >= 3 && statement[1].Text == "epoch")
        return ParseNumber(statement[2].Text);
    if (statement.size() < 4)
        return std::nullopt;
    std::int64_t date[3], clock[3];
    // The limits allow hour 24 and second 60. timegm normalises fields that are out of range, so a
    // day past the end of a short month rolls into the next month.
    if (!ParseTriple(statement[2].Text, '/', {9999, 12, 31}, date) ||
        !ParseTriple(statement[3].Text, ':', {24, 59, 60}, clock))
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = static_cast<int>(date[0]) - 1900;
    tm.tm_mon = static_cast<int>(date[1]) - 1;
    tm.tm_mday = static_cast<int>(date[2]);
    tm.tm_hour = static_cast<int>(clock[0]);
    tm.tm_min = static_cast<int>(clock[1]);
    tm.tm_sec = static_cast<int>(clock[2]);
    return static_cast<std::int64_t>(timegm(&tm));
}

// The address list of "option x A,B,C": tokens from index 2, commas between.
std::vector<std::uint32_t> AddressList(const Statement& statement)
{
    std::vector<std::uint32_t> addresses;
    // Index 2 skips "option" and the option's name. Tokens that do not parse as an address are
    // dropped instead of failing the whole list.
    for (std::size_t i = 2; i < statement.size(); ++i)
        if (statement[i].Text != ",")
            if (const auto address = ParseIPv4(statement[i].Text))
                addresses.push_back(*address);
    return addresses;
}

struct SBlockTimes
{
    std::optional<std::int64_t> Renew, Rebind, Expire;
    bool ExpiresNever = false;
};

void ApplyOption(const Statement& statement, SDhcpLease& lease)
{
    if (statement.size() < 3)
        return;
    const std::string& name = statement[1].Text;
    const std::string& value = statement[2].Text;
    if (name == "dhcp-server-identifier")
        lease.Server = ParseIPv4(value);
    else if (name == "netbios-name-servers")
        lease.WinsServers = AddressList(statement);
    else if (name == "netbios-node-type")
    {
        // The range is checked before the narrowing cast. A value outside it leaves the field as
        // it was.
        if (const auto number = ParseNumber(value); number && *number >= 0 && *number <= 255)
            lease.NodeType = static_cast<unsigned>(*number);
    }
    else if (name == "netbios-scope")
        lease.ScopeId = value;
    else if (name == "dhcp-lease-time")
    {
        // A lease time above DHCP_INFINITE_LEASE is ignored rather than clipped.
        if (const auto number = ParseNumber(value);
            number && *number >= 0 && *number <= DHCP_INFINITE_LEASE)
            lease.LeaseTime = static_cast<std::uint32_t>(*number);
    }
}

void ApplyStatement(const Statement& statement, SDhclientLease& block, SBlockTimes& times)
{
    if (statement.empty())
        return;
    const std::string& keyword = statement[0].Text;
    bool never = false;
    // Keywords without the tokens they need are ignored.
    if (keyword == "interface" && statement.size() >= 2)
        block.Interface = statement[1].Text;
    else if (keyword == "fixed-address" && statement.size() >= 2)
        block.Lease.Address = ParseIPv4(statement[1].Text);
    else if (keyword == "option")
        ApplyOption(statement, block.Lease);
    else if (keyword == "renew")
        times.Renew = ParseTime(statement, never);
    else if (keyword == "rebind")
        times.Rebind = ParseTime(statement, never);
    else if (keyword == "expire")
    {
        times.Expire = ParseTime(statement, never);
        times.ExpiresNever = never;
    }
}

void Finish(SDhclientLease& block, const SBlockTimes& times)
{
    SDhcpLease& lease = block.Lease;
    // A release rewrites all three times to the moment of the release, also for a lease
    // that would never have run out.
    lease.Released = times.Expire && times.Renew == times.Expire && times.Rebind == times.Expire;
    if (lease.Released)
    {
        // Only Expires is set for a released lease, and no other times are derived.
        lease.Expires = times.Expire;
        return;
    }
    lease.Infinite = times.ExpiresNever;
    CompleteLease(lease, std::nullopt, times.Expire);
}

} // namespace

std::vector<SDhclientLease> ParseDhclientLeases(std::string_view text)
{
    std::vector<SDhclientLease> leases;
    CTokenizer tokens(text);
    std::string token;
    bool quoted = false;
    Statement statement;
    int depth = 0;        // braces open
    bool inLease = false; // inside a top-level `lease {`
    SDhclientLease block;
    SBlockTimes times;
    while (tokens.Next(token, quoted))
    {
        if (!quoted && token == "{")
        {
            // Only a "{" at depth 0 whose statement is exactly the word "lease" opens a block.
            // Braces nested inside it raise depth, and their statements are skipped because depth
            // is no longer 1.
            if (depth == 0 && statement.size() == 1 && statement[0].Text == "lease")
            {
                inLease = true;
                block = {};
                times = {};
            }
            ++depth;
            statement.clear();
        }
        else if (!quoted && token == "}")
        {
            // A stray "}" at depth 0 is ignored. A lease is pushed only when its own closing brace
            // brings depth back to 0, so a block that the text never closes is dropped.
            if (depth > 0 && --depth == 0 && inLease)
            {
                Finish(block, times);
                leases.push_back(std::move(block));
                inLease = false;
            }
            statement.clear();
        }
        else if (!quoted && token == ";")
        {
            if (inLease && depth == 1)
                ApplyStatement(statement, block, times);
            // The statement is cleared at every mark, so tokens before a brace never carry into
            // the next statement.
            statement.clear();
        }
        else
            statement.push_back({token, quoted});
    }
    return leases;
}

std::optional<SDhcpLease> CurrentDhclientLease(const std::vector<SDhclientLease>& leases,
                                               std::string_view interfaceName)
{
    const SDhclientLease* current = nullptr;
    const SDhclientLease* before = nullptr;
    for (const SDhclientLease& block : leases)
        if (block.Interface == interfaceName)
        {
            // before follows the previous block for the same interface, so the last two such
            // blocks are known at the end.
            before = current;
            current = &block;
        }
    if (!current)
        return std::nullopt;
    SDhcpLease lease = current->Lease;
    // A released block has none of its times derived apart from Expires. When the block before it
    // leased the same address, that block's Obtained time is taken.
    if (lease.Released && before && before->Lease.Address == lease.Address)
        lease.Obtained = before->Lease.Obtained;
    return lease;
}
