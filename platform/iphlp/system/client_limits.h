// How long a release or renewal may keep the caller waiting. A renewal whose server does
// not answer must fail well within 20 s, whatever the client's own retry timers say.
#pragma once

#include "system/wait_loop.h"

#include <cstddef>

inline constexpr Milliseconds RELEASE_LIMIT{10000};
inline constexpr Milliseconds RENEW_LIMIT{15000};
// A command that only hands work to a daemon, or a daemon's own clean-up after it.
inline constexpr Milliseconds COMMAND_LIMIT{5000};
// Asking a running daemon for its lease: it answers at once or not at all.
inline constexpr Milliseconds DUMP_LIMIT{2000};

// How much of one file the layer reads. Every file it reads is read whole into memory, and
// some are named by other processes: a size past these is no file of the kind and counts
// as unreadable, so that /dev/zero, a FIFO or a huge file costs nothing.
//
// dhclient appends a block of about 600 bytes per bind, renewal and release, and compacts
// the file after some twenty blocks; 4 MiB is thousands of blocks.
inline constexpr std::size_t LEASE_FILE_LIMIT = 4 << 20;
// A stored DHCP message is at most a few kilobytes (576 by default, a jumbo frame's 9000
// at the very most); networkd's lease file is a dozen short lines.
inline constexpr std::size_t LEASE_PACKET_LIMIT = 64 << 10;
// A pid file holds one number.
inline constexpr std::size_t PID_FILE_LIMIT = 4 << 10;
// /proc/PID/status is about 1.5 KiB; a DHCP client's command line a few hundred bytes. A
// longer one (up to the kernel's argument limit) is no client's and is not kept.
inline constexpr std::size_t PROC_FILE_LIMIT = 64 << 10;
// The system's own files (resolv.conf, hosts, smb.conf, .network files, /proc/sys): hosts
// files with block lists run to tens of megabytes.
inline constexpr std::size_t SYSTEM_FILE_LIMIT = 64 << 20;
