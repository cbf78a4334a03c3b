#!/usr/bin/env bash
# Release and renewal through the IP Helper layer against the same client action run
# directly, in the same test network and the same run (tests/lib/network.sh; needs root).
# Goal: layer <= 1.1 x direct + 50 ms. Layer times are the calls' own (iphlp-dump prints
# them); direct times are wall clock around the client's command in the client host, less
# the cost of entering it, plus the polling a caller needs where the command returns
# before the change.
# usage: bench/release_bench.sh PATH_TO_IPHLP_DUMP [ROUNDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dump=$(realpath "${1:?usage: release_bench.sh PATH_TO_IPHLP_DUMP [ROUNDS]}")
rounds=${2:-5}
# shellcheck source=../tests/lib/network.sh
. "$here/../tests/lib/network.sh"
net_init
net_add_pair 0
net_add_pair 1
net_server_start 0
net_server_start 1
net_dhclient_start vc0 || fail "dhclient got no lease"
net_dhcpcd_start vc1 || fail "dhcpcd got no lease"
i0=$(net_ifindex vc0)
i1=$(net_ifindex vc1)
dhc=(-v -cf "$QV_RUN/dhclient.conf" -pf /run/dhclient.vc0.pid -lf /var/lib/dhcp/dhclient.vc0.leases)
pcd=(-4 -f "$QV_RUN/dhcpcd.conf" -o netbios_name_servers -o netbios_node_type -o netbios_scope)
lease1=$QV_C_DHCPCD/vc1.lease

ms_since() { awk -v a="$1" -v b="$EPOCHREALTIME" -v o="${2:-0}" 'BEGIN { printf "%.1f", (b - a) * 1000 - o }'; }
entry=0
for _ in 1 2 3 4 5; do
	t=$EPOCHREALTIME
	net_in_client true
	entry=$(ms_since "$t")
done
record() { echo "$2" >>"$QV_RUN/bench.$1"; } # KEY MS
# Layer calls in one process (the dialog's): records each call's own time under its key.
layer() { # KEY... -- ARGS
	local keys=() line k=0
	while [ "$1" != -- ]; do keys+=("$1"); shift; done
	shift
	while read -r line; do
		# shellcheck disable=SC2086 # the fields, split on purpose
		set -- $line
		[ "$3" = 0 ] || fail "layer call $1 $2 answered $3"
		record "${keys[$k]}" "$4"
		k=$((k + 1))
	done < <(net_in_client "$dump" "$@" | grep -E '^(release|renew) ')
}
direct() { # KEY CMD...
	local key=$1 t
	shift
	t=$EPOCHREALTIME
	net_in_client "$@" >>"$QV_RUN/bench.direct.log" 2>&1 || fail "direct $key failed: $*"
	record "$key" "$(ms_since "$t" "$entry")"
}
wait_written_since() { # FILE EPOCH
	local m
	for _ in $(seq 2000); do
		m=$(stat -c %.9Y "$1" 2>/dev/null || echo 0)
		awk -v m="$m" -v t="$2" 'BEGIN { exit !(m >= t) }' && return 0
		sleep 0.005
	done
	return 1
}

for _ in $(seq "$rounds"); do
	sleep 1.1
	layer dhclient.release.layer dhclient.start.layer -- --release "$i0" --renew "$i0"
	sleep 1.1
	layer dhclient.renew.layer -- --renew "$i0"
	sleep 1.1
	direct dhclient.release.direct dhclient -r "${dhc[@]}" vc0
	direct dhclient.start.direct dhclient -1 "${dhc[@]}" vc0
	sleep 1.1
	t=$EPOCHREALTIME
	net_in_client dhclient -x "${dhc[@]}" >/dev/null 2>&1
	net_in_client dhclient -1 "${dhc[@]}" vc0 >/dev/null 2>&1
	record dhclient.renew.direct "$(ms_since "$t" "$(awk -v e="$entry" 'BEGIN { print 2 * e }')")"

	layer dhcpcd.release.layer dhcpcd.start.layer -- --release "$i1" --renew "$i1"
	sleep 2 # a daemon that just bound lets a renewal pass
	layer dhcpcd.renew.layer -- --renew "$i1"
	sleep 2
	direct dhcpcd.release.direct dhcpcd -4 -k -- vc1
	direct dhcpcd.start.direct dhcpcd "${pcd[@]}" -- vc1
	sleep 2
	t=$EPOCHREALTIME
	net_in_client dhcpcd -4 -N -- vc1 >/dev/null 2>&1
	wait_written_since "$lease1" "$t" || fail "dhcpcd -N wrote no lease"
	record dhcpcd.renew.direct "$(ms_since "$t" "$entry")"
	sleep 2
done

# dhcpcd as one manager of both links (its service unit's shape). Its control socket takes one
# command in a manager's life (dhcpcd 9.4), so every action starts from a manager that has
# taken none, as the layer's own renewal leaves it; the direct actions send the layer's
# messages on the socket and poll as a caller must.
net_in_client dhclient -x "${dhc[@]}" >/dev/null 2>&1 || true
net_in_client dhcpcd -4 -x -- vc1 >/dev/null 2>&1 || true
net_wait_no_address vc1 5 || true
manager=(dhcpcd -4 -b --nodev -f "$QV_RUN/dhcpcd.conf" -o netbios_name_servers -o netbios_node_type -o netbios_scope)
manager_stop() {
	local pid
	pid=$(cat "$QV_C_RUN/dhcpcd/pid" 2>/dev/null) || return 0
	while ! proc_gone "$pid" || [ -e "$QV_C_RUN/dhcpcd/sock" ]; do
		kill -TERM "$pid" 2>/dev/null || true
		sleep 0.01
	done
}
manager_start() {
	net_in_client "${manager[@]}" >>"$QV_RUN/bench.manager.log" 2>&1 || fail "no manager"
	poll 5 test -S "$QV_C_RUN/dhcpcd/sock" || fail "the manager made no socket"
}
manager_fresh() {
	manager_stop
	t=$EPOCHREALTIME
	manager_start
	wait_written_since "$lease1" "$t" || fail "the manager wrote no lease for vc1"
	sleep 2 # a daemon that just bound lets a command pass
}
# Starting Python in the client host, taken off the direct times as entering it is: the
# quickest of five, as a busy machine makes some starts far slower.
pyentry=
for _ in 1 2 3 4 5; do
	t=$EPOCHREALTIME
	net_in_client python3 -c pass
	p=$(ms_since "$t")
	pyentry=$(awk -v a="${pyentry:-$p}" -v b="$p" 'BEGIN { print (b < a) ? b : a }')
done
wait_gone() { # FILE
	for _ in $(seq 2000); do
		[ -e "$1" ] || return 0
		sleep 0.005
	done
	return 1
}
ctl() { # ARG...: the layer's message on the manager's socket
	net_in_client python3 -c 'import socket, sys
s = socket.socket(socket.AF_UNIX)
s.connect("/run/dhcpcd/sock")
s.send(b"".join(a.encode() + b"\0" for a in sys.argv[1:]))' "$@"
}
for _ in $(seq "$rounds"); do
	manager_fresh
	layer manager.release.layer manager.start.layer -- --release "$i1" --renew "$i1"
	sleep 2
	layer manager.renew.layer -- --renew "$i1"
	manager_fresh
	t=$EPOCHREALTIME
	ctl dhcpcd -k -- vc1
	wait_gone "$lease1" && net_has_no_address vc1 || fail "the manager did not release vc1"
	record manager.release.direct "$(ms_since "$t" "$pyentry")"
	t=$EPOCHREALTIME
	manager_stop
	manager_start
	wait_written_since "$lease1" "$t" || fail "the new manager wrote no lease for vc1"
	record manager.start.direct "$(ms_since "$t" "$(awk -v e="$entry" 'BEGIN { print 2 * e }')")"
	sleep 2
	t=$EPOCHREALTIME
	ctl dhcpcd -N -- vc1
	wait_written_since "$lease1" "$t" || fail "the manager did not renew vc1"
	record manager.renew.direct "$(ms_since "$t" "$pyentry")"
done
manager_stop

median() { sort -n "$QV_RUN/bench.$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
printf '%-30s %10s %10s %7s  %s\n' "action (median of $rounds)" "layer ms" "direct ms" ratio "goal <= 1.1x + 50 ms"
for action in dhclient.release dhclient.renew dhclient.start dhcpcd.release dhcpcd.renew dhcpcd.start \
	manager.release manager.renew manager.start; do
	l=$(median "$action.layer")
	d=$(median "$action.direct")
	awk -v a="$action" -v l="$l" -v d="$d" 'BEGIN {
		printf "%-30s %10.1f %10.1f %7.2f  %s\n", a, l, d, l / d, (l <= 1.1 * d + 50) ? "met" : "MISSED" }'
done
echo "(start: renewal of a released link, which starts the client again; entering the client host costs ${entry} ms, starting Python there ${pyentry} ms, taken off the direct times)"
