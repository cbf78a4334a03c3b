/*
 * Any nonzero flag lets authentication ask the user.
 */
#include "system/interaction.h"
#include <iphlpapi.h>

void SetLeaseChangeInteractive(BOOL bInteractive)
{
    SetAuthenticationMayAsk(bInteractive != FALSE);
}
