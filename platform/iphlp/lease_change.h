// Release and renewal as the calls see them: the entry's index picks the link, the client
// that manages it (the one the adapter records name) does the work.
#pragma once

#include "platform/iphlp/dhcp_client.h"
#include "platform/iphlp/system_files.h"

using LeaseChange = DWORD (CDhcpClient::*)(const SDhcpLink&);

DWORD ChangeLease(const CSystemFiles& files, ULONG index, LeaseChange change);
