// Starting a DHCP client daemon again as the system starts it. Under systemd, a daemon that
// is the main process of a system service is that service's: the service is restarted, so
// that the daemon stays its main process, under its limits and its restart policy. Any other
// daemon is started as a transient system service of its own, with the same command line.
// Without systemd the layer runs the command itself, in the system's process context
// (process/init_context.h).
#pragma once

#include <wintypes.h>
#include "system/system_access.h"

#include <string>
#include <string_view>
#include <vector>

struct SDaemonOrigin
{
    bool Systemd = false; // systemd runs the system
    std::string Service;  // the system service whose main process the daemon is; or empty
};

// Asked while the old daemon, held, still runs; null when there is none. systemd is asked by
// pid: an answer counts only when the held daemon is still alive once it has come, since only
// then was the pid the daemon's all along (a pid freed and taken by another process in the
// meantime would name that process's service).
SDaemonOrigin DaemonOrigin(const CSystemAccess& access, const CProcessHandle* daemon);

// Starts the daemon again; name (client and link) names a transient service, followed by the
// access's time, this process's pid and a count of its starts (NAME-TIME-PID-COUNT.service).
// NO_ERROR once its command has gone to the background or its service is active; the reason
// when that did not happen within limit (ERROR_SERVICE_NOT_ACTIVE: a service that failed).
DWORD StartDaemon(const CSystemAccess& access, const SDaemonOrigin& origin,
                  const std::vector<std::string>& command, std::string_view name,
                  Milliseconds limit);

// The manager reads its unit files again (a daemon-reload): NO_ERROR once it has.
DWORD ReloadServiceManager(const CSystemAccess& access);

// A unit name for the words: what systemd does not take in one is written \xNN.
std::string ServiceName(std::string_view words);
