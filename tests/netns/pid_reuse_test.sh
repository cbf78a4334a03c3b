#!/usr/bin/env bash
# A dhcpcd manager that ends while the privileged helper renews vc0 through it, and a desktop
# user's process that is given the manager's pid next: the helper never signals that process.
#
# In a private pid namespace below the client host (its first process reaps, as init does),
# with vc0's server stopped so that no renewal comes and the helper keeps asking the manager
# (SIGUSR1, every ASK_AGAIN_AFTER): the manager is killed, and once its pid is free,
# /proc/sys/kernel/ns_last_pid makes the next process started in the namespace (the user's,
# which records every signal it gets) take it. The helper ends within its bound, and the
# user's process lives on having received nothing.
#
# Before that, a dhclient pid file left by a daemon that died uncleanly (SIGKILL), its pid
# now a user's sleep: vc1 was released through the layer, taken up again outside it (as
# ifup does) and its daemon killed. The helper's release of vc1 runs dhclient -r with no
# daemon alive; the sleep lives on, and the release still reaches the server.
# usage: pid_reuse_test.sh PATH_TO_QUORVEL_DHCP_HELPER
set -euo pipefail
# shellcheck source=../lib/network.sh
. "$(dirname "$0")/../lib/network.sh"
helper=$(net_built "${1:?usage: pid_reuse_test.sh PATH_TO_QUORVEL_DHCP_HELPER}")
net_init

# RENEW_LIMIT (client_limits.h): the helper's renewal ends by then whatever happens.
renew_limit_ms=15000

net_served_pairs 0 1
idx=$(net_ifindex vc0)

# A directory any user may write: the user's processes note what happens to them there.
user=$QV_RUN/user
mkdir -m 777 "$user"

# vc1: a dead dhclient's pid file names a user's sleep.
helper_release() { # IFACE: prints the helper's exit status
	local rc=0
	net_in_client env PKEXEC_UID=65534 "$helper" release "$(net_ifindex "$1")" >>"$QV_RUN/helper.log" 2>&1 || rc=$?
	echo "$rc"
}
net_leased dhclient 1
rc=$(helper_release vc1)
[ "$rc" = 0 ] || fail "the first release of vc1 answered $rc: $(tail -n 3 "$QV_RUN/helper.log")"
net_leased dhclient 1
daemon=$(cat "$QV_C_RUN/dhclient.vc1.pid")
kill -KILL "$daemon"
poll 5 proc_gone "$daemon" || fail "vc1's dhclient did not end"
# shellcheck disable=SC2016 # expanded by the inner shell
net_in_client setpriv --reuid=65534 --regid=65534 --clear-groups \
	sh -c 'echo $$ >"$1"; exec sleep 300' sh "$user/sleep.pid" >/dev/null 2>&1 &
sleeper=$(poll 5 cat "$user/sleep.pid") || fail "the user's sleep did not start"
proc_track "$sleeper"
poll 2 grep -qx sleep "/proc/$sleeper/comm" || fail "the user's process at $sleeper is no sleep"
[ "$(stat -c %u "/proc/$sleeper")" = 65534 ] || fail "the sleep at $sleeper is not nobody's"
echo "$sleeper" >"$QV_C_RUN/dhclient.vc1.pid"
releases=$(grep -c DHCPRELEASE "$QV_RUN/server.1.log" || true)
rc=$(helper_release vc1)
sleep 1.2 # dhclient -r waits a second for what it signalled to end
proc_gone "$sleeper" && fail "the release of vc1 ended the user's sleep its dead dhclient's pid file named"
[ "$rc" = 0 ] || fail "the release of vc1 answered $rc: $(tail -n 3 "$QV_RUN/helper.log")"
poll 3 test "$(grep -c DHCPRELEASE "$QV_RUN/server.1.log")" -gt "$releases" ||
	fail "vc1's server heard no release"
net_wait_no_address vc1 3 || fail "vc1 kept its address"
# The dhcpcd manager below would take vc1 too.
ip -n "$QV_CNS" link del vc1

# The namespace's init: it reaps every process that ends in it, so a pid is free again once
# its process has ended; on TERM it ends, and the kernel ends the namespace with it (an init
# gets only the signals it handles). Found from outside by its marker argument.
net_in_client unshare --pid --fork --mount --propagation private --mount-proc \
	python3 -c 'import os, signal, time
signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
while True:
    try:
        os.wait()
    except ChildProcessError:
        time.sleep(0.05)' qv-pid-ns-init >>"$QV_RUN/pid-ns.log" 2>&1 &
proc_track $!
ns_init() {
	local p
	for p in $(ip netns pids "$QV_CNS"); do
		if tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null | grep -q ' qv-pid-ns-init $' &&
			[ "$(awk '/^NSpid:/ { print $NF }' "/proc/$p/status")" = 1 ]; then
			echo "$p"
			return 0
		fi
	done
	return 1
}
poll 5 ns_init >/dev/null || fail "the pid namespace did not start: $(cat "$QV_RUN/pid-ns.log")"
init=$(ns_init)
proc_track "$init"
in_pid_ns() { nsenter -t "$init" -p -m -n -u --wd=/ -- "$@"; }

net_check_client_resolv
# -j: its own log says when it is asked to renew.
in_pid_ns timeout 60 dhcpcd -4 -b --nodev -f "$QV_CONF/dhcpcd.conf" -j "$QV_RUN/manager.log" \
	>>"$QV_RUN/dhcpcd.manager.log" 2>&1 || fail "dhcpcd manager did not start"
net_wait_address vc0 20 "$(net_subnet 0)." || fail "the manager got no lease on vc0"
manager=$(cat "$QV_C_RUN/dhcpcd/pid")
[ "$(in_pid_ns cat "/proc/$manager/comm")" = dhcpcd ] || fail "no manager at pid $manager"

# The user's process: it notes each signal it gets (one it did not expect ends it).
cat >"$user/catch.py" <<'EOF'
import signal, sys, time
out = open(sys.argv[1], "a", buffering=1)
for s in (signal.SIGUSR1, signal.SIGUSR2, signal.SIGTERM, signal.SIGHUP, signal.SIGINT,
          signal.SIGALRM):
    signal.signal(s, lambda n, f: out.write(signal.Signals(n).name + "\n"))
out.write("ready\n")
while True:
    time.sleep(1)
EOF

net_server_stop 0
start=$(now_ms)
in_pid_ns env PKEXEC_UID=65534 "$helper" renew "$idx" >>"$QV_RUN/helper.log" 2>&1 &
helper_job=$!
proc_track "$helper_job"
# The helper asks by the socket, then by signal.
poll 5 grep -q 'received SIGUSR1' "$QV_RUN/manager.log" ||
	fail "the helper did not ask the manager to renew: $(tail -n 3 "$QV_RUN/helper.log")"

# The manager killed, and its pid given to the user's process as soon as it is free.
# shellcheck disable=SC2016 # expanded by the inner shell
got=$(in_pid_ns sh -c '
	kill -KILL "$1"
	while [ -e "/proc/$1" ]; do sleep 0.01; done
	echo $(($1 - 1)) >/proc/sys/kernel/ns_last_pid
	setpriv --reuid=65534 --regid=65534 --clear-groups /usr/bin/python3 "$2/catch.py" "$2/signals" \
		>>"$2/catch.log" 2>&1 &
	echo $!' sh "$manager" "$user") || fail "cannot start the user's process"
[ "$got" = "$manager" ] || fail "the user's process got pid $got, not the manager's $manager"
user_pid() {
	local p
	for p in $(ip netns pids "$QV_CNS"); do
		[ "$(awk '/^NSpid:/ { print $NF }' "/proc/$p/status" 2>/dev/null)" = "$manager" ] &&
			[ "$(stat -c %u "/proc/$p")" = 65534 ] && echo "$p" && return 0
	done
	return 1
}
catcher=$(poll 2 user_pid) || fail "the user's process did not start: $(cat "$user/catch.log" 2>/dev/null)"
proc_track "$catcher"
poll 3 grep -q ready "$user/signals" || fail "the user's process is not ready: $(cat "$user/catch.log")"

wait_exit "$helper_job" $((renew_limit_ms / 1000 + 10)) || fail "the helper did not end"
took=$(($(now_ms) - start))
[ "$took" -lt $((renew_limit_ms + 5000)) ] || fail "the helper took $took ms"
[ "$EXIT_STATUS" != 0 ] || fail "the helper renewed through a manager that was gone"
sleep 1.2 # one more ASK_AGAIN_AFTER
proc_gone "$catcher" && fail "the user's process was ended: $(cat "$user/signals")"
signals=$(grep -v '^ready$' "$user/signals" || true)
[ -z "$signals" ] || fail "root signalled the user's process that took the manager's pid: $signals"
echo "PASS: the helper never signals a user's process given the pid of the manager it held (helper exit $EXIT_STATUS after $took ms), nor one a dead dhclient's pid file names"
