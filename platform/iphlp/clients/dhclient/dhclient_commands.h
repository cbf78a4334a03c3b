// ISC dhclient's command lines. dhclient has no end of options: every interface name that
// reaches these must not begin with "-" (IsDhclientSafeName).
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view DHCLIENT_DEFAULT_PID_FILE = "/run/dhclient.pid";
inline constexpr std::string_view DHCLIENT_DEFAULT_LEASE_FILE = "/var/lib/dhcp/dhclient.leases";

// Options that take the next argument as their value.
bool DhclientTakesValue(std::string_view option);

bool IsDhclientSafeName(std::string_view name);

// What a daemon's command line says about itself (files, script, port, verbosity...),
// without program, mode (-1, -nw, -d, -r, -x) and interfaces: the options every command to
// that daemon must repeat so that it meets the same pid and lease files.
std::vector<std::string> DhclientOptions(const std::vector<std::string>& arguments);

// The pid file those options name.
std::string DhclientPidFile(const std::vector<std::string>& options);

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
