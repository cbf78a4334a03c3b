#include "api/lease_change.h"
#include "api/adapter_records.h"
#include "clients/dhcp_clients.h"
#include "clients/dhcp_client.h"
#include "kernel/netlink.h"
#include "system/text.h"

namespace
{

CResult<SNetlinkLink> FindLink(CKernelAccess& kernel, ULONG index, const std::u16string& name)
{
    CNetlink netlink = TRY(CNetlink::Open(kernel));
    std::vector<SNetlinkLink> links = TRY(netlink.DumpLinks());
    for (SNetlinkLink& link : links)
        if (static_cast<ULONG>(link.Index) == index && !IsLoopback(link) &&
            (name.empty() || Utf16FromUtf8(link.Name) == name))
            return std::move(link);
    return SFailure{ERROR_NOT_FOUND};
}

} // namespace

DWORD ChangeLease(const CSystemAccess& access, CReleasedLinks& released, ULONG index,
                  const std::u16string& name, ELeaseAction action)
{
    const SDhcpLink dhcpLink = DhcpLink(TRY(FindLink(access.Kernel(), index, name)));
    CDhcpClients clients(access, released);
    CDhcpClient* client = clients.ManagerOf(dhcpLink);
    if (!client)
        return ERROR_NOT_SUPPORTED;
    if (!IsSafeInterfaceName(dhcpLink.Name))
        return ERROR_INVALID_NAME;
    // dhclient and dhcpcd refuse an unprivileged caller, some only after part of the work: a
    // desktop user goes through the privileged helper. The daemons on the bus ask polkit.
    if (access.Kernel().EffectiveUid() != 0 && client->NeedsRoot())
        return access.Helper().Run(HelperArguments(action, index, dhcpLink.Name));
    return action == ELeaseAction::Release ? client->Release(dhcpLink) : client->Renew(dhcpLink);
}
