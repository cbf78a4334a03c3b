// Release and renewal as the calls see them: the entry's index picks the link, the client
// that manages it (the one the adapter records name) does the work, or the privileged helper
// does it for a caller without root when that client needs root.
#pragma once

#include <wintypes.h>
#include "clients/lease_action.h"
#include "clients/released_links.h"
#include "system/system_access.h"

#include <string>

// A link of that index under another name than the entry's (renamed, or deleted and its
// index given to a new one since the table was read) is not the caller's: ERROR_NOT_FOUND.
// An empty name checks nothing.
DWORD ChangeLease(const CSystemAccess& access, CReleasedLinks& released, ULONG index,
                  const std::u16string& name, ELeaseAction action);
