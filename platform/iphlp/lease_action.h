// Release and renew: the client that manages the link does it, or, for a desktop user whose
// client needs root (dhclient, dhcpcd), the privileged helper does it for them.
#pragma once

#include "platform/common/wintypes.h"
#include "platform/iphlp/system_files.h"

enum class ELeaseAction
{
    Release,
    Renew,
};

DWORD ChangeLease(const CSystemFiles& files, ULONG index, ELeaseAction action);
