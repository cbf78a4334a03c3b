// dhcpcd's command lines and control messages. Every interface name follows "--", so no
// name is read as an option.
#pragma once

#include "system/process/process_handle.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct SDhcpcdDaemon
{
    bool Manager = false; // one daemon for every link (/run/dhcpcd/pid)
    std::string Family;   // "-4", "-6" or empty for both, as the daemon was started
    std::string Socket;   // its privileged control socket
    int Pid = 0;
    // The options it was told to request ("-o NAME"), as far as its command line still shows
    // them: dhcpcd usually rewrites that into a title.
    std::vector<std::string> Requested;
    // The process held since it was found to be this daemon: what is signalled and what
    // must serve the control socket. Null where no process can be held (files read alone).
    std::shared_ptr<const CProcessHandle> Process;
};

// The family a daemon's rewritten process title names: "dhcpcd: [manager] [ip4]",
// "dhcpcd: eth0 [ip4] [ip6]".
std::string DhcpcdFamilyFromTitle(const std::vector<std::string>& arguments);

// The options the layer asks a restarted dhcpcd to request again ("-o NAME"): plain option
// names from dhcpcd's own list, each for a DHCP option a lease can carry. Nothing else ever
// reaches "-o": not a path, not a flag, not a list.
bool IsDhcpcdRequestableOption(std::string_view name);
// The dhcpcd name of a requestable DHCP option code; empty when it is none.
std::string_view DhcpcdOptionName(std::uint8_t code);
// The requestable options a command line asks for ("-o A", "-oA", "--option A", "--option=A",
// comma-separated lists), each once; everything else is left out.
std::vector<std::string> DhcpcdRequestedOptions(const std::vector<std::string>& arguments);
// The requestable options among a lease's DHCP option codes: a server sends such options
// only when asked (or always), so the lease tells what the daemon asked for where its command
// line no longer does.
std::vector<std::string> DhcpcdOptionsOfCodes(const std::vector<std::uint8_t>& codes);

// Release through the command line tool: it signals the daemon of the link's pid file.
std::vector<std::string> DhcpcdRelease(const std::string& program, const SDhcpcdDaemon& daemon,
                                       const std::string& interfaceName);
// Release of one link through a manager's control socket.
std::vector<std::string> DhcpcdManagerRelease(const std::string& interfaceName);
// Renewal of one link through a manager's control socket; "-n" would rebind every link.
std::vector<std::string> DhcpcdRenewMessage(const std::string& interfaceName);
// A link the manager gave back, taken up again through its control socket: "-n" with a name
// starts that link alone ("-N" leaves a released link as it is).
std::vector<std::string> DhcpcdManagerTakeUp(const std::string& interfaceName);

// How a daemon is started again: its family, its configuration file and requested options
// when the layer may keep them, and for a manager whether udev is there to wait for.
struct SDhcpcdStart
{
    std::string Program;
    std::string Family;
    std::string ConfigFile;             // empty: dhcpcd's own
    std::vector<std::string> Requested; // requestable option names only
    bool NoDev = false;                 // manager: udev does not run here, do not wait for it
};
// A daemon for one link.
std::vector<std::string> DhcpcdStart(const SDhcpcdStart& start, const std::string& interfaceName);
// A manager of every link, which goes to the background at once as its service unit starts it.
std::vector<std::string> DhcpcdManagerStart(const SDhcpcdStart& start);
// Whether a start command is a manager's (DhcpcdManagerStart) rather than one link's.
bool IsDhcpcdManagerStart(const std::vector<std::string>& command);
// What keeps a manager off the named links (links the layer released); a name that dhcpcd's
// list of patterns cannot hold (a comma) is left out.
std::vector<std::string> DhcpcdDenyArguments(const std::vector<std::string>& interfaceNames);
