// dhcpcd's control socket: the daemon takes a command line on it as NUL-ended arguments
// and answers some questions with a length (size_t) and the bytes. Its command line tool
// picks a way to reach the daemon by its own flags, and with the wrong ones starts a new
// daemon instead; the socket reaches exactly the daemon that made it.
//
// Root talks on it, so nothing about it is taken on trust: the file must be a socket that
// root made in a folder only root can write, the process that listens on it must be the
// daemon held (or the child its privilege separation serves the socket from), and connecting,
// sending and the whole answer share one deadline (DHCPCD_SOCKET_LIMIT).
#pragma once

#include <wintypes.h>
#include "clients/dhcpcd/dhcpcd_commands.h"
#include "system/process_table.h"
#include "system/files/system_files.h"

#include <optional>
#include <string>
#include <vector>

// A daemon's control socket and what judges it: the files it lies below, and the process
// table that says who acts for the daemon's held process.
struct SDhcpcdSocket
{
    const CSystemFiles& Files;
    const CProcessTable& Processes;
    const SDhcpcdDaemon& Daemon;
};

// NO_ERROR once sent; ERROR_NOT_SUPPORTED when no daemon listens there, ERROR_ACCESS_DENIED
// when the socket or its listener is not the daemon's, ERROR_TIMEOUT when it was not taken
// within the limit, or another system error number.
DWORD SendDhcpcdCommand(const SDhcpcdSocket& socket, const std::vector<std::string>& arguments);

// The configuration file the daemon was started with ("--getconfigfile").
std::optional<std::string> AskDhcpcdConfigFile(const SDhcpcdSocket& socket);
