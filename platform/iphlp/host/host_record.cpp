/*
 * Fills the host record from system files and DHCP leases. A dotted host name is split into short
 * name and domain; otherwise the domain comes from the host's line in /etc/hosts, then
 * resolv.conf's first search domain. DNS servers come from resolv.conf, or from systemd-resolved's
 * upstream file when the stub is the only server listed. The NetBIOS settings come from the
 * leases, routing from ip_forward, and the two proxy flags from smb.conf.
 */
#include "host/host_record.h"
#include "host/resolv_conf.h"
#include "system/text.h"

#include <unistd.h>

namespace
{

// The kernel and some tools write "(none)" for a name that is not set.
std::string Unset(std::string name)
{
    return name == "(none)" ? std::string() : name;
}

std::string ReadHostName(const CSystemFiles& files)
{
    if (const auto text = files.Read("/proc/sys/kernel/hostname"))
        return std::string(Trim(*text));
    char name[256] = {};
    // The zeroed buffer and the length one short of it leave a terminating NUL even when the name
    // is cut off.
    return ::gethostname(name, sizeof name - 1) == 0 ? name : "";
}

// Never asks DNS: the host's own line in /etc/hosts, else resolv.conf's domain.
std::string ReadDomainName(const CSystemFiles& files, const std::string& hostName,
                           const SResolvConf& resolv)
{
    if (const auto hosts = files.Read("/etc/hosts"))
        if (auto domain = DomainFromHosts(*hosts, hostName); domain && !Unset(*domain).empty())
            return *domain;
    return resolv.Search.empty() ? std::string() : Unset(resolv.Search.front());
}

std::vector<std::string> DnsServers(const CSystemFiles& files, const SResolvConf& resolv)
{
    // Behind systemd-resolved's stub the servers really asked are in its own file.
    if (resolv.Nameservers.size() == 1 && resolv.Nameservers.front() == RESOLVED_STUB)
        if (const auto text = files.Read("/run/systemd/resolve/resolv.conf"))
            if (SResolvConf upstream = ParseResolvConf(*text); !upstream.Nameservers.empty())
                return upstream.Nameservers;
    // Also reached when the stub's upstream file is missing or lists no IPv4 servers, so the stub
    // address itself is returned.
    return resolv.Nameservers;
}

// The first lease that carries a node type wins, and so does the first that carries a scope. With
// no node type in any lease, a lease listing WINS servers makes it hybrid; otherwise it is
// broadcast.
void SetNetbios(SHostRecord& host, const std::vector<SDhcpLease>& leases)
{
    bool haveWins = false, haveNodeType = false, haveScope = false;
    for (const SDhcpLease& lease : leases)
    {
        haveWins = haveWins || !lease.WinsServers.empty();
        if (lease.NodeType && !haveNodeType)
        {
            host.NodeType = *lease.NodeType;
            haveNodeType = true;
        }
        if (lease.ScopeId && !haveScope)
        {
            host.ScopeId = *lease.ScopeId;
            haveScope = true;
        }
    }
    if (!haveNodeType)
        host.NodeType = haveWins ? HYBRID_NODETYPE : BROADCAST_NODETYPE;
}

} // namespace

SHostRecord ReadHostRecord(const CSystemFiles& files, const std::vector<SDhcpLease>& leases)
{
    SHostRecord host;
    host.HostName = Unset(ReadHostName(files));
    const SResolvConf resolv = ParseResolvConf(files.Read("/etc/resolv.conf").value_or(""));
    // Done before the domain lookup, so "alpha.example.com" gives HostName "alpha" and DomainName
    // "example.com", and /etc/hosts is not read.
    if (const std::size_t dot = host.HostName.find('.'); dot != std::string::npos)
    {
        host.DomainName = host.HostName.substr(dot + 1);
        host.HostName.resize(dot);
    }
    else
        host.DomainName = ReadDomainName(files, host.HostName, resolv);
    host.DnsServers = DnsServers(files, resolv);
    SetNetbios(host, leases);
    host.EnableRouting =
        Trim(files.Read("/proc/sys/net/ipv4/ip_forward").value_or("0")) == "1" ? 1 : 0;
    // Without smb.conf, EnableProxy and EnableDns keep the values SHostRecord starts with.
    if (const auto smb = files.Read("/etc/samba/smb.conf"))
    {
        const SSambaSettings samba = ParseSmbConf(*smb);
        host.EnableProxy = samba.WinsProxy ? 1 : 0;
        host.EnableDns = samba.DnsProxy ? 1 : 0;
    }
    return host;
}
