#include "api/adapter_records.h"
#include "clients/dhcp_clients.h"
#include "helper/dhcp_helper.h"
#include "clients/dhcp_client.h"
#include "kernel/netlink.h"

#include <unistd.h>

namespace
{

CResult<SNetlinkLink> FindLink(ULONG index)
{
    CResult<CNetlink> netlink = CNetlink::Open();
    if (!netlink.Ok())
        return CResult<SNetlinkLink>::Failure(netlink.Error());
    auto links = netlink.Value().DumpLinks();
    if (!links.Ok())
        return CResult<SNetlinkLink>::Failure(links.Error());
    for (SNetlinkLink& link : links.Value())
        if (static_cast<ULONG>(link.Index) == index && !IsLoopback(link))
            return std::move(link);
    return CResult<SNetlinkLink>::Failure(ERROR_NOT_FOUND);
}

} // namespace

DWORD ChangeLease(const CSystemFiles& files, ULONG index, LeaseChange change)
{
    CResult<SNetlinkLink> link = FindLink(index);
    if (!link.Ok())
        return link.Error();
    const SDhcpLink dhcpLink = DhcpLink(link.Value());
    CDhcpClients clients(files);
    CDhcpClient* client = clients.ManagerOf(dhcpLink);
    if (!client)
        return ERROR_NOT_SUPPORTED;
    if (!IsSafeInterfaceName(dhcpLink.Name))
        return ERROR_INVALID_NAME;
    // dhclient and dhcpcd refuse an unprivileged caller, some only after part of the work: a
    // desktop user goes through the privileged helper. The daemons on the bus ask polkit.
    if (::geteuid() != 0 && CDhcpClients::NeedsRoot(*client))
        return files.IsRealRoot()
                   ? RunDhcpHelper(change == &CDhcpClient::Release ? ELeaseAction::Release
                                                                   : ELeaseAction::Renew,
                                   index)
                   : ERROR_ACCESS_DENIED;
    return (client->*change)(dhcpLink);
}
