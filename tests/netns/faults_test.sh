#!/usr/bin/env bash
# Faults on real parts, in one client host with dhclient on vc0 and vc2 and
# dhcpcd on vc1 and vc3:
# - a pkexec that never returns (bound over /usr/bin/pkexec in the client host
#   only): a desktop user's release of vc3 ends with the timeout error after
#   the authorisation limit (IPHLP_TEST_AUTHORISATION_LIMIT_MS when set, for a
#   test build), and vc3 keeps its lease;
# - the helper asked for vc1's index under another name (the link renamed, or
#   deleted and its index given to another, while the password was asked):
#   "not found", and vc1 keeps its lease;
# - the helper started with umask 077 and PKEXEC_UID: its state folder and entry
#   stay readable, the user's read still sees the released link as DHCP's, and
#   one line with the caller reaches the system log (a private /dev/log);
# - the helper started with standard input, output or error closed: its words for a
#   failure stay out of the log socket it opened;
# - a Ctrl-C and a Ctrl-Z to the helper's process group (as its leader, as a member)
#   right after it stopped vc2's old dhclient: the new one comes up, the helper logs;
# - root dhclients whose lease files became a FIFO (vc0) and /dev/zero (vc2):
#   reads as root and as a user end at once, those links show no lease from
#   the file, the other links theirs.
# usage: faults_test.sh PATH_TO_IPHLP_DUMP PATH_TO_QUORVEL_DHCP_HELPER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dump=${1:?usage: faults_test.sh PATH_TO_IPHLP_DUMP PATH_TO_QUORVEL_DHCP_HELPER}
helper=${2:?usage: faults_test.sh PATH_TO_IPHLP_DUMP PATH_TO_QUORVEL_DHCP_HELPER}
# shellcheck source=../lib/network.sh
. "$here/../lib/network.sh"
need_built "$dump" "$helper"
dump=$(readable_copy "$(realpath "$dump")")
helper=$(realpath "$helper")
net_init

# AUTHORISATION_LIMIT (client_limits.h), which a test build takes shorter from the
# environment (ctest sets it: seconds instead of two minutes), and the grace of a stopped
# child (twice STOP_GRACE).
auth_limit_ms=${IPHLP_TEST_AUTHORISATION_LIMIT_MS:-120000}
for n in 0 1 2 3; do
	net_add_pair "$n"
	net_server_start "$n"
done
net_dhclient_start vc0 || fail "dhclient got no lease on vc0"
net_dhclient_start vc2 || fail "dhclient got no lease on vc2"
net_dhcpcd_start vc1 || fail "dhcpcd got no lease on vc1"
net_dhcpcd_start vc3 || fail "dhcpcd got no lease on vc3"
for n in 0 1 2 3; do
	net_wait_address "vc$n" 5 "$(net_subnet "$n")." || fail "vc$n has no address"
done
declare -A idx addr
for n in 0 1 2 3; do
	idx[$n]=$(net_ifindex "vc$n")
	addr[$n]=$(net_client_addr "vc$n")
done

# An adapter's field in a dump: FIELD INDEX FILE.
field() {
	python3 -c 'import json, sys
for a in json.load(open(sys.argv[3]))["adapters"]:
    if str(a["Index"]) == sys.argv[2]:
        print(a.get(sys.argv[1], ""))' "$1" "$2" "$3"
}
server_since() { tail -n +"$(($2 + 1))" "$QV_RUN/server.$1.log" | grep -E 'DHCP[A-Z]+\(' || true; }

# --- the helper's log: a private /dev/log ------------------------------------------------
# Its own /dev, so that /dev/log is a socket of this test and no system log is touched.
python3 -c 'import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
s.bind(sys.argv[1])
out = open(sys.argv[2], "ab", 0)
while True:
    out.write(s.recv(65536) + b"\n")' "$QV_RUN/log.sock" "$QV_RUN/syslog" &
proc_track $!
poll 5 test -S "$QV_RUN/log.sock" || fail "the log listener did not start"
mkdir "$QV_RUN/olddev"
in_client_logged() { # CMD...
	# shellcheck disable=SC2016 # expanded by the inner shell
	net_in_client unshare -m --propagation private sh -c '
		set -e
		run=$1
		shift
		mount --rbind /dev "$run/olddev"
		mount -t tmpfs -o mode=0755 qvdev /dev
		for n in null zero full random urandom; do
			: >"/dev/$n"
			mount --bind "$run/olddev/$n" "/dev/$n"
		done
		ln -s /proc/self/fd /dev/fd
		ln -s "$run/log.sock" /dev/log
		exec "$@"' sh "$QV_RUN" "$@"
}
# The helper's lines in the log since line MARK.
log_since() { tail -n +"$(($1 + 1))" "$QV_RUN/syslog" | grep 'quorvel-dhcp-helper' || true; }

# --- the helper started with standard descriptors closed ------------------------------
# What it opens next takes the lowest free number: with 2 closed that is the log's socket,
# and its words for a failure (loopback is no adapter) would become a second log line.
for closed in "2>&-" "0<&- 1>&- 2>&-" "1>&-"; do
	lines=$(wc -l <"$QV_RUN/syslog")
	rc=0
	# shellcheck disable=SC2016 # expanded by the inner shell
	in_client_logged sh -c "exec \"\$@\" $closed" sh "$helper" renew 1 >>"$QV_RUN/helper.log" 2>&1 || rc=$?
	[ "$rc" = 13 ] || fail "helper renew of loopback with $closed: exit $rc, expected 13 (not found)"
	poll 3 grep -q . <(log_since "$lines") || fail "no log line from the helper with $closed"
	sleep 0.2 # a second datagram would be written by now
	got=$(log_since "$lines")
	[[ $(wc -l <<<"$got") = 1 && $got == *"renew link lo index 1 uid unknown result error 1168" ]] ||
		fail "the helper with $closed logged: $got"
done

# --- the caller's terminal signals the helper's process group --------------------------
# pkexec keeps its caller's session and process group: started from a shell the helper leads
# a process group of the terminal's (and cannot leave the session); under quorvelctl it is
# one member of quorvelctl's group. A Ctrl-C and a Ctrl-Z reach that group as soon as the
# renewal stopped vc2's old dhclient: the new one still comes up, and the helper ends by
# itself, with its log line.
# shellcheck disable=SC2016 # a Python program
in_group='import os, signal, sys
place, pidfile, argv = sys.argv[1], sys.argv[2], sys.argv[3:]
os.setpgid(0, 0)
open(pidfile, "w").write(str(os.getpid()))
if place == "leader":
    os.execvp(argv[0], argv)
# Handlers, not SIG_IGN: the helper gets the defaults at its exec.
for s in (signal.SIGINT, signal.SIGTSTP):
    signal.signal(s, lambda *_: None)
child = os.fork()
if child == 0:
    os.execvp(argv[0], argv)
sys.exit(os.waitstatus_to_exitcode(os.waitpid(child, 0)[1]))'
for place in leader member; do
	old=$(cat "$QV_C_RUN/dhclient.vc2.pid")
	lines=$(wc -l <"$QV_RUN/syslog")
	rm -f "$QV_RUN/group.pid"
	start_bg "$QV_RUN/helper.log" in_client_logged python3 -c "$in_group" "$place" \
		"$QV_RUN/group.pid" "$helper" renew "${idx[2]}"
	job=$BG_PID
	poll 5 test -s "$QV_RUN/group.pid" || fail "the helper's group ($place) did not start"
	group=$(cat "$QV_RUN/group.pid")
	if poll 10 proc_gone "$old"; then
		kill -INT -- "-$group" 2>/dev/null || true
		kill -TSTP -- "-$group" 2>/dev/null || true
	else
		fail "the renewal ($place) did not stop vc2's old dhclient"
	fi
	if ! wait_exit "$job" 20; then
		fail "the helper ($place of its group) did not end after a Ctrl-C and a Ctrl-Z"
		kill -CONT -- "-$group" 2>/dev/null || true
		continue
	fi
	[ "$EXIT_STATUS" = 0 ] || fail "the helper ($place of its group) ended with $EXIT_STATUS after a Ctrl-C and a Ctrl-Z"
	new=$(poll 5 net_live_pid_in "$QV_C_RUN/dhclient.vc2.pid") || fail "no dhclient on vc2 after the renewal ($place)"
	[ "${new:-$old}" != "$old" ] || fail "vc2's dhclient was not started again ($place)"
	[ -z "${new:-}" ] || proc_track "$new"
	net_wait_address vc2 5 "$(net_subnet 2)." || fail "vc2 has no address after the renewal ($place)"
	poll 3 grep -q "renew link vc2 index ${idx[2]} uid unknown result ok" <(log_since "$lines") ||
		fail "no log line of the renewal ($place): $(log_since "$lines")"
done

# --- pkexec that never returns: started before the rest, checked last ----------------------
# TERM is ignored, as by a setuid pkexec that a user may not signal: only the kill ends it.
printf '#!/bin/sh\ntrap "" TERM\nexec sleep 600\n' >"$QV_RUN/pkexec"
chmod 755 "$QV_RUN/pkexec"
net_in_client mount --bind "$QV_RUN/pkexec" /usr/bin/pkexec
pk_start=$(now_ms)
start_bg "$QV_RUN/pkexec-release.out" net_in_client_as nobody "$dump" --release "${idx[3]}"
pk_pid=$BG_PID

# --- the helper for a link that is no longer the one asked for --------------------------
mark=$(wc -l <"$QV_RUN/server.1.log")
rc=0
net_in_client "$helper" release "${idx[1]}" vc9 >>"$QV_RUN/helper.log" 2>&1 || rc=$?
[ "$rc" = 13 ] || fail "helper release of vc1's index as vc9: exit $rc, expected 13 (not found)"
sleep 0.3 # a RELEASE would have reached the server by now
[ "$(net_client_addr vc1)" = "${addr[1]}" ] || fail "vc1 lost its address to a call for vc9"
[ -z "$(server_since 1 "$mark")" ] || fail "a call for vc9 reached vc1's server: $(server_since 1 "$mark")"

# --- the helper's log line and state folder, with the caller's umask 077 ----------------
mark=$(wc -l <"$QV_RUN/server.1.log")
lines=$(wc -l <"$QV_RUN/syslog")
rc=0
# shellcheck disable=SC2016 # expanded by the inner shell
in_client_logged env PKEXEC_UID=4321 sh -c 'umask 077; exec "$@"' sh \
	"$helper" release "${idx[1]}" vc1 >>"$QV_RUN/helper.log" 2>&1 || rc=$?
[ "$rc" = 0 ] || fail "helper release of vc1: exit $rc: $(tail -n 3 "$QV_RUN/helper.log")"
net_wait_no_address vc1 3 || fail "release left $(net_client_addr vc1)"
poll 3 grep -q . <(log_since "$lines") || fail "no log line from the helper"
line=$(log_since "$lines")
[ "$(wc -l <<<"$line")" = 1 ] || fail "more than one log line: $line"
# LOG_AUTHPRIV (10 << 3) | LOG_NOTICE (5)
[[ $line == "<85>"* ]] || fail "the line is not authpriv.notice: $line"
[[ $line == *"release link vc1 index ${idx[1]} uid 4321 result ok" ]] ||
	fail "the line does not name the action, link and caller: $line"
state=$QV_C_RUN/quorvel
for entry in "$state:755:directory" "$state/released:755:directory" \
	"$state/released/${idx[1]}:644:regular file"; do
	IFS=: read -r path mode kind <<<"$entry"
	got=$(stat -c '%a:%F:%u' "$path" 2>/dev/null) || fail "$path is missing"
	[ "$got" = "$mode:$kind:0" ] || fail "$path is $got, expected $mode:$kind:0"
done
net_in_client_as nobody "$dump" >"$QV_RUN/after-release.json" 2>"$QV_RUN/after-release.err" ||
	fail "read as nobody after the release failed: $(tail -n 3 "$QV_RUN/after-release.err")"
[ "$(field DhcpEnabled "${idx[1]}" "$QV_RUN/after-release.json")" = 1 ] ||
	fail "after the helper's release the user's read no longer sees vc1 as DHCP's"

# --- lease files that became a FIFO and /dev/zero under root dhclients ---------------------
# shellcheck disable=SC2016 # expanded by the inner shell
net_in_client sh -c 'rm -f "$1" && mkfifo -m 644 "$1"' sh /var/lib/dhcp/dhclient.vc0.leases
net_in_client mount --bind /dev/zero /var/lib/dhcp/dhclient.vc2.leases
for who in root nobody; do
	out=$QV_RUN/hostile.$who.json
	start=$(now_ms)
	rc=0
	if [ $who = root ]; then
		net_in_client timeout 30 "$dump" >"$out" 2>"$out.err" || rc=$?
	else
		net_in_client_as nobody timeout 30 "$dump" >"$out" 2>"$out.err" || rc=$?
	fi
	took=$(($(now_ms) - start))
	[ "$rc" = 0 ] || fail "read as $who with hostile lease files: exit $rc: $(tail -n 3 "$out.err")"
	# One read waits at most the bus's connect limit (no bus here) and reads files at once.
	[ "$took" -lt 5000 ] || fail "read as $who with hostile lease files took $took ms"
	for n in 0 2; do
		server=$(field DhcpServer "${idx[$n]}" "$out")
		[ "$server" != "$(net_server_ip "$n")" ] ||
			fail "read as $who shows vc$n's lease from a file that is no longer one"
	done
	[ "$(field DhcpServer "${idx[3]}" "$out")" = "$(net_server_ip 3)" ] ||
		fail "read as $who lost vc3's lease: $(field DhcpServer "${idx[3]}" "$out")"
done

# --- the pkexec that never returned --------------------------------------------------------
wait_exit "$pk_pid" $((auth_limit_ms / 1000 + 20)) || fail "a release through a pkexec that never returns did not end"
took=$(($(now_ms) - pk_start))
result=$(cat "$QV_RUN/pkexec-release.out")
# ERROR_TIMEOUT
[[ $result == "release ${idx[3]} 1460 "* ]] || fail "release through a silent pkexec: $result"
[ "$took" -ge "$auth_limit_ms" ] || fail "the silent pkexec was given up after $took ms"
[ "$took" -lt $((auth_limit_ms + 10000)) ] || fail "the silent pkexec held the release $took ms"
[ "$(net_client_addr vc3)" = "${addr[3]}" ] || fail "vc3 lost its lease to a release never authorised"
proc_gone "$(cat "$QV_C_RUN/dhcpcd/vc3-4.pid")" && fail "dhcpcd on vc3 stopped"
echo "PASS: a silent pkexec, a link asked for by another name, the helper's log and modes, its closed descriptors and terminal signals, hostile lease files"
