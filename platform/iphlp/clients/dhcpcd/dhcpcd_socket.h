// dhcpcd's control socket: the daemon takes a command line on it as NUL-ended arguments
// and answers some questions with a length (size_t) and the bytes. Its command line tool
// picks a way to reach the daemon by its own flags, and with the wrong ones starts a new
// daemon instead; the socket reaches exactly the daemon that made it.
#pragma once

#include <wintypes.h>

#include <optional>
#include <string>
#include <vector>

// NO_ERROR once sent; a system error number when the socket does not take it.
DWORD SendDhcpcdCommand(const std::string& socketPath, const std::vector<std::string>& arguments);

// The configuration file the daemon was started with ("--getconfigfile").
std::optional<std::string> AskDhcpcdConfigFile(const std::string& socketPath);
