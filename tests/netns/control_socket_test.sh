#!/usr/bin/env bash
# dhcpcd control sockets that hold whoever talks to them, against the privileged helper's
# release of vc0:
# - the real dhcpcd manager stopped (SIGSTOP) with its socket's backlog full: it takes no
#   connection and answers nothing; a blocking connect would wait for it for ever;
# - a manager that answers a byte a second: the installed dhcpcd with a library preloaded
#   that stands in for its main (root, the installed program, its pid file and its socket,
#   as the layer checks them), so each byte comes well within any bound per read.
# Either way the helper ends within the sum of its bounds with an error, and vc0 keeps its
# lease.
# usage: control_socket_test.sh PATH_TO_QUORVEL_DHCP_HELPER
set -euo pipefail
# shellcheck source=../lib/network.sh
. "$(dirname "$0")/../lib/network.sh"
helper=$(net_built "${1:?usage: control_socket_test.sh PATH_TO_QUORVEL_DHCP_HELPER}")
command -v cc >/dev/null || fail "no C compiler for the slow manager (scripts/deps.sh installs g++)"
net_init

# client_limits.h: DHCPCD_SOCKET_LIMIT per exchange, MANAGER_ANSWER_LIMIT, COMMAND_LIMIT.
socket_limit_ms=2000
manager_answer_ms=1000
command_limit_ms=5000
# What a loaded machine adds to a run of the helper.
slack_ms=3000

net_served_pairs 0
net_dhcpcd_manager 0
idx=$(net_ifindex vc0)
addr=$(net_client_addr vc0)

# Runs the helper's release of vc0 (killed after a minute: that is the failure); HELD_MS is how
# long it held the caller, HELPER_STATUS its exit status.
release() {
	local start
	start=$(now_ms)
	HELPER_STATUS=0
	net_in_client env PKEXEC_UID=65534 timeout 60 "$helper" release "$idx" \
		>>"$QV_RUN/helper.log" 2>&1 || HELPER_STATUS=$?
	HELD_MS=$(($(now_ms) - start))
}

# --- the real manager, stopped with its backlog full ----------------------------------------
dhcpcds=$(net_client_pids_named dhcpcd)
# shellcheck disable=SC2086 # a list of pids
kill -STOP $dhcpcds
# shellcheck disable=SC2016 # expanded by python
net_in_client python3 -c 'import socket, sys, time
held = []
while True:
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.setblocking(False)
    try:
        s.connect("/run/dhcpcd/sock")
    except BlockingIOError:
        break
    held.append(s)
open(sys.argv[1], "w").write(str(len(held)))
time.sleep(600)' "$QV_RUN/backlog" >>"$QV_RUN/backlog.log" 2>&1 &
proc_track $!
poll 5 test -s "$QV_RUN/backlog" || fail "the backlog was not filled: $(cat "$QV_RUN/backlog.log")"
release
# Two exchanges (the configuration file asked for, the release sent), each refused until its
# deadline.
bound=$((2 * socket_limit_ms + slack_ms))
[ "$HELD_MS" -lt "$bound" ] ||
	fail "a stopped manager with a full backlog ($(cat "$QV_RUN/backlog") waiting) held the helper $HELD_MS ms (bound $bound)"
[ "$HELPER_STATUS" != 0 ] || fail "the release through a stopped manager succeeded"
stopped_ms=$HELD_MS
# shellcheck disable=SC2086
kill -CONT $dhcpcds
[ "$(net_client_addr vc0)" = "$addr" ] || fail "vc0 lost its lease to a release that was not taken"

# --- a manager that answers a byte a second ---------------------------------------------------
# shellcheck disable=SC2086
proc_stop $dhcpcds
cat >"$QV_RUN/slow.c" <<'EOF'
/* Replaces dhcpcd's main: the manager's pid file and control socket, and to every
   connection a configuration file's path of 4000 bytes, a byte a second. */
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

__attribute__((constructor)) static void slow_manager(void)
{
	struct sockaddr_un address = {.sun_family = AF_UNIX};
	size_t length = 4000;
	char command[512];
	int listener = socket(AF_UNIX, SOCK_STREAM, 0);
	FILE *pid;

	signal(SIGPIPE, SIG_IGN);
	strcpy(address.sun_path, "/run/dhcpcd/sock");
	unlink(address.sun_path);
	if (bind(listener, (struct sockaddr *)&address, sizeof address) != 0 ||
	    listen(listener, 16) != 0)
		_exit(1);
	pid = fopen("/run/dhcpcd/pid", "w");
	if (!pid)
		_exit(1);
	fprintf(pid, "%d\n", getpid());
	fclose(pid);
	for (;;) {
		int peer = accept(listener, NULL, NULL);
		size_t at;

		if (peer < 0)
			continue;
		if (read(peer, command, sizeof command) > 0)
			for (at = 0; at < sizeof length + length; at++) {
				char byte = at < sizeof length ? ((char *)&length)[at] : '/';

				if (write(peer, &byte, 1) != 1)
					break;
				sleep(1);
			}
		close(peer);
	}
}
EOF
cc -shared -fPIC -o "$QV_RUN/slow.so" "$QV_RUN/slow.c" || fail "cannot build the slow manager"
rm -f "$QV_C_RUN/dhcpcd/sock" "$QV_C_RUN/dhcpcd/pid"
net_in_client env LD_PRELOAD="$QV_RUN/slow.so" dhcpcd -4 -b >>"$QV_RUN/slow.log" 2>&1 &
proc_track $!
poll 5 test -S "$QV_C_RUN/dhcpcd/sock" || fail "the slow manager did not start: $(cat "$QV_RUN/slow.log")"
poll 2 test -s "$QV_C_RUN/dhcpcd/pid" || fail "the slow manager wrote no pid file"
slow=$(cat "$QV_C_RUN/dhcpcd/pid")
release
# The configuration file asked for until its deadline, the release sent (taken into the
# backlog), no answer from the manager, then the manager asked to end and its socket waited
# for: it ends, but leaves its socket behind.
bound=$((socket_limit_ms + manager_answer_ms + command_limit_ms + slack_ms))
[ "$HELD_MS" -lt "$bound" ] || fail "a manager answering a byte a second held the helper $HELD_MS ms (bound $bound)"
[ "$HELPER_STATUS" != 0 ] || fail "the release through the slow manager succeeded"
proc_gone "$slow" || fail "the slow manager was not asked to end"
echo "PASS: stopped and slow control sockets hold the helper no longer than its bounds ($stopped_ms and $HELD_MS ms)"
