// ISC dhclient's command lines. dhclient has no end of options: every interface name that
// reaches these must not begin with "-" (IsDhclientSafeName).
#pragma once

#include "system/files/system_files.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view DHCLIENT_DEFAULT_PID_FILE = "/run/dhclient.pid";
inline constexpr std::string_view DHCLIENT_DEFAULT_LEASE_FILE = "/var/lib/dhcp/dhclient.leases";

// Options that take the next argument as their value.
bool DhclientTakesValue(std::string_view option);

bool IsDhclientSafeName(std::string_view name);

// What a daemon's command line says about itself that every command to it must repeat, so
// that it meets the same pid and lease files and the same client identity: its files
// (-pf -lf -cf -df), its script (-sf), -4, -i, -I, -v, -q. Nothing else (no -e, -s, -p,
// mode or interface).
std::vector<std::string> DhclientOptions(const std::vector<std::string>& arguments);

// How a path another process named stands (CSystemFiles::JudgeNamed).
using DhclientJudge = std::function<ENamedPath(std::string_view)>;

// A root daemon's command line as the layer may act on it: nullopt when one of its files
// fails DhclientFileStands, so that the daemon is no one's the layer knows; its script (-sf)
// left out unless it stands, so that dhclient runs its own.
std::optional<std::vector<std::string>>
DhclientTrustedArguments(const std::vector<std::string>& arguments, const DhclientJudge& judge);

// Whether root may hand OPTION's file to dhclient: what it runs, reads its configuration or
// its leases from (-sf -cf -lf) only when it is there and root's alone; what it writes or
// may find missing (-pf, -df: the DUID file of a DHCPv6 client that never ran) also when it is
// missing from a folder that is root's alone. A relative path names no known file.
bool DhclientFileStands(std::string_view option, std::string_view path, const DhclientJudge& judge);
// The first file of OPTIONS that does not stand, checked right before the options run: a
// file trusted when a link was released may have been replaced since. Nullopt: all stand.
std::optional<std::string> DhclientUntrustedFile(const std::vector<std::string>& options,
                                                 const DhclientJudge& judge);

// The pid file those options name.
std::string DhclientPidFile(const std::vector<std::string>& options);

// dhclient -r and -x send SIGTERM, as root, to whatever pid their pid file names, and a daemon
// that died uncleanly left its pid to the next process started. The layer ends the daemon it
// holds itself and gives those commands this pid file instead: a name in the layer's state
// folder that no one writes (neither command makes its pid file), so they signal no one.
std::string DhclientCommandPidFile();
// The options with their pid file replaced (or given) by that one.
std::vector<std::string> DhclientWithPidFile(const std::vector<std::string>& options,
                                             const std::string& pidFile);

// The options of a daemon known only by the pid file Debian's ifupdown gives it
// (/run/dhclient.IFACE.pid) or by the default one.
std::vector<std::string> DhclientFileOptions(std::string_view interfaceName);

std::vector<std::string> DhclientRelease(const std::string& program,
                                         const std::vector<std::string>& options,
                                         const std::string& interfaceName);
// Stops the daemon of the pid file without releasing.
std::vector<std::string> DhclientStop(const std::string& program,
                                      const std::vector<std::string>& options);
// Starts a daemon that goes to the background at once; no interfaces: every one.
std::vector<std::string> DhclientStart(const std::string& program,
                                       const std::vector<std::string>& options,
                                       const std::vector<std::string>& interfaces);

// The lease file those options name; a relative one (of a folder not known here) counts
// as the default.
std::string DhclientLeaseFile(const std::vector<std::string>& options);
