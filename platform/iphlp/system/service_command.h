// Under systemd, a service's command line for the rest of the boot, changed without touching
// its unit: a runtime drop-in that resets ExecStart and names the command, then the manager
// reloads its units. The service keeps everything else of its own (its limits, its restart
// policy, its name), and whoever restarts it next (the layer, an administrator, its restart
// policy) starts that command. /run empties at boot, and with it the drop-in.
#pragma once

#include <wintypes.h>
#include "system/system_access.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The drop-in's file, below the runtime unit folder: the helper's name, to sort after an
// administrator's own drop-ins, whose command line is the one the layer's was read off the
// running daemon.
std::string ServiceCommandDropInName();

// The drop-in's text; nullopt when a word cannot be written so that systemd reads it back as
// it was (bytes that are no UTF-8: systemd ignores such a line, and the service would be left
// with no command at all).
std::optional<std::string> ServiceCommandDropIn(const std::vector<std::string>& command);

// Runs command from the service's next start on; an empty command gives the service back its
// own. NO_ERROR also when nothing had to change; the reason when the drop-in could not be
// written or removed, or the manager did not reload.
DWORD SetServiceCommand(const CSystemAccess& access, const std::string& service,
                        const std::vector<std::string>& command);
