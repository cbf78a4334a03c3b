/*
 * A process-wide atomic flag, true until set off, read from any thread.
 */
#include "system/interaction.h"

#include <atomic>

namespace
{

std::atomic<bool> g_mayAsk{true};

} // namespace

bool AuthenticationMayAsk()
{
    return g_mayAsk.load();
}

void SetAuthenticationMayAsk(bool mayAsk)
{
    g_mayAsk.store(mayAsk);
}
