// Every limit and cache lifetime of the layer, in one duration type, each with the reason for
// its value. A renewal whose server does not answer must fail well within 20 s, whatever the
// client's own retry timers say, and no wait may leave the dialog without an answer.
#pragma once

#include <chrono>
#include <cstddef>
#ifdef IPHLP_TEST_OVERRIDES
#include <cstdlib>
#endif

using Milliseconds = std::chrono::milliseconds;

// Releasing: the client sends one message and drops the address; a second is plenty, ten
// cover a daemon busy with its hooks.
inline constexpr Milliseconds RELEASE_LIMIT{10000};
// Renewing: a server answers in well under a second; 15 s leave room for one lost
// exchange and still fail before a user gives up on the dialog.
inline constexpr Milliseconds RENEW_LIMIT{15000};
// A command that only hands work to a daemon, or a daemon's own clean-up after it.
inline constexpr Milliseconds COMMAND_LIMIT{5000};
// Asking a running daemon for its lease: it answers at once or not at all.
inline constexpr Milliseconds DUMP_LIMIT{2000};
// One exchange on a dhcpcd control socket, as one deadline: connecting, sending and the whole
// answer. The daemon takes a connection and answers from memory at once; one whose backlog is
// full (a stopped manager) or that answers a byte at a time would otherwise hold the root
// helper for as long as it likes.
inline constexpr Milliseconds DHCPCD_SOCKET_LIMIT{2000};
// A dhcpcd started again goes to the background once bound; its lease file follows at once.
inline constexpr Milliseconds RESTART_LEASE_LIMIT{500};
// A dhcpcd manager acts on a command of its control socket at once, or has dropped it (dhcpcd
// 9.4's control proxy takes one command in a manager's life).
inline constexpr Milliseconds MANAGER_ANSWER_LIMIT{1000};
// A daemon that just bound, or is still running its hooks, lets a renew signal pass:
// asked again this often while no new lease comes.
inline constexpr Milliseconds ASK_AGAIN_AFTER{1000};
// A daemon asked to end lets the signal pass while it runs its hooks and ends within a few
// milliseconds of one it takes: asked again this often until it has ended.
inline constexpr Milliseconds STOP_ASK_AGAIN_AFTER{100};
// A child program stopped after its limit gets this long to end on SIGTERM before SIGKILL,
// and as long again to be reaped.
inline constexpr Milliseconds STOP_GRACE{1000};

// A read on the system bus: a daemon answers from memory or is stuck.
inline constexpr Milliseconds DBUS_READ_LIMIT{1000};
// Connecting to the system bus (the socket, its authentication and Hello, as one deadline),
// once per thread that asks: a bus that does not answer that within a read's bound is stuck,
// and the fields it gives stay empty.
inline constexpr Milliseconds DBUS_CONNECT_LIMIT = DBUS_READ_LIMIT;
// A daemon that let a read time out is not asked again for this long: the dialog reads twice
// when it opens and after every command, and each would wait the full read limit.
inline constexpr Milliseconds DBUS_STUCK_PAUSE{30000};
// Changing a link on the bus, and the privileged helper through pkexec, wait on polkit,
// which may ask the user for a password.
#ifndef IPHLP_TEST_OVERRIDES
inline constexpr Milliseconds AUTHORISATION_LIMIT{120000};
#else
// Test builds alone (never the package) take a shorter limit from the environment, so that a
// fault test's pkexec that never returns is given up in seconds; it can only shorten it.
inline Milliseconds TestLimit(const char* variable, Milliseconds limit)
{
    const char* value = std::getenv(variable);
    const long ms = value ? std::strtol(value, nullptr, 10) : 0;
    return ms > 0 && ms < limit.count() ? Milliseconds{ms} : limit;
}
inline const Milliseconds AUTHORISATION_LIMIT =
    TestLimit("IPHLP_TEST_AUTHORISATION_LIMIT_MS", Milliseconds{120000});
#endif

// The wait loop looks again this often: short against any limit, long enough to cost
// nothing while it waits.
inline constexpr Milliseconds POLL_EVERY{10};

// The DHCP clients' view is shared by the reads of one dialog action (adapters, then host);
// short enough that nothing a user does in between can go unseen.
inline constexpr Milliseconds DHCP_VIEW_KEPT{1000};
// A size query's snapshot waits this long for the fill that follows it.
inline constexpr Milliseconds SNAPSHOT_KEPT{2000};

// What a child program says is read for its error, not kept: its first 64 KiB.
inline constexpr std::size_t PROGRAM_OUTPUT_LIMIT = 65536;
// A released-link entry holds a name, a client and one command line.
inline constexpr std::size_t RELEASED_ENTRY_LIMIT = 65536;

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

// Links followed in one path another process named: the kernel's own bound on one lookup
// (MAXSYMLINKS), so that every path the system itself resolves still resolves and a loop ends.
inline constexpr int NAMED_PATH_LINK_LIMIT = 40;
