// dhcpcd's command lines and control messages. Every interface name follows "--", so no
// name is read as an option.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct SDhcpcdDaemon
{
    bool Manager = false; // one daemon for every link (/run/dhcpcd/pid)
    std::string Family;   // "-4", "-6" or empty for both, as the daemon was started
    std::string Socket;   // its privileged control socket
    int Pid = 0;
};

// The family a daemon's rewritten process title names: "dhcpcd: [manager] [ip4]",
// "dhcpcd: eth0 [ip4] [ip6]".
std::string DhcpcdFamilyFromTitle(const std::vector<std::string>& arguments);

// Release through the command line tool: it signals the daemon of the link's pid file.
std::vector<std::string> DhcpcdRelease(const std::string& program, const SDhcpcdDaemon& daemon,
                                       const std::string& interfaceName);
// Release of one link through a manager's control socket.
std::vector<std::string> DhcpcdManagerRelease(const std::string& interfaceName);
// Starts a link a manager released again, through its control socket.
std::vector<std::string> DhcpcdRebindMessage(const std::string& interfaceName);
// Starts a daemon for one link again, as it was started before (family, configuration).
std::vector<std::string> DhcpcdStart(const std::string& program, const std::string& family,
                                     const std::string& configFile,
                                     const std::string& interfaceName);
