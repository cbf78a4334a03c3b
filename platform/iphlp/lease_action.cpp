/*
 * Carries out a release or renewal for one link. The link is found by index in a fresh netlink
 * link dump, with loopback links never matching. The DHCP clients then say which client manages
 * it, and that client does the work.
 */
#include "platform/iphlp/lease_action.h"
#include "platform/iphlp/adapter_records.h"
#include "platform/iphlp/dhcp_clients.h"
#include "platform/iphlp/dhcp_helper.h"
#include "platform/iphlp/netlink.h"

#include <unistd.h>

#include <algorithm>

DWORD ChangeLease(const CSystemFiles& files, ULONG index, ELeaseAction action)
{
    CResult<CNetlink> netlink = CNetlink::Open();
    if (!netlink.Ok())
        return netlink.Error();
    auto links = netlink.Value().DumpLinks();
    if (!links.Ok())
        return links.Error();
    const auto link =
        std::find_if(links.Value().begin(), links.Value().end(),
                     [&](const SNetlinkLink& l)
                     { return static_cast<ULONG>(l.Index) == index && !IsLoopback(l); });
    if (link == links.Value().end())
        return ERROR_NOT_FOUND;
    const SDhcpLink dhcpLink = DhcpLink(*link);
    CDhcpClients clients(files);
    CDhcpClient* client = clients.ManagerOf(dhcpLink);
    if (!client)
        return ERROR_NOT_SUPPORTED;
    // A caller without root whose client needs root gets the privileged helper instead, but only
    // against the real root and not a fixture tree.
    if (::geteuid() != 0 && CDhcpClients::NeedsRoot(*client) && files.IsRealRoot())
        return RunDhcpHelper(action, index);
    return action == ELeaseAction::Release ? client->Release(dhcpLink) : client->Renew(dhcpLink);
}
