#!/usr/bin/env bash
# systemd-networkd (vc3) and NetworkManager (vc4) that stop answering while a
# read runs (SIGSTOP, as a daemon stuck in a hook or swapped out): the read ends
# within the bus's read bound with both links as the kernel shows them, release
# and renew end at once with an error, and once the daemons go on (SIGCONT) the
# next read shows both leases unchanged.
# usage: stopped_daemons_test.sh PATH_TO_IPHLP_DUMP NM_CACHE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dump=${1:?usage: stopped_daemons_test.sh PATH_TO_IPHLP_DUMP NM_CACHE}
# shellcheck source=../lib/network.sh
. "$here/../lib/network.sh"
need_built "$dump"
dump=$(realpath "$dump")
# shellcheck source=../lib/network_daemons.sh
. "$here/../lib/network_daemons.sh"
QV_NM_CACHE=${2:?usage: stopped_daemons_test.sh PATH_TO_IPHLP_DUMP NM_CACHE}
net_init
mkdir -p "$QV_NM_CACHE"

for n in 3 4; do
	net_add_pair "$n"
	net_server_start "$n"
done
qv_bus_start
networkd_start vc3
nm_start vc4
net_wait_address vc3 15 "$(net_subnet 3)." || fail "networkd got no lease on vc3"
net_wait_address vc4 30 "$(net_subnet 4)." || fail "NetworkManager got no lease on vc4"
declare -A idx addr
for n in 3 4; do
	idx[$n]=$(net_ifindex "vc$n")
	addr[$n]=$(net_client_addr "vc$n")
done

# The daemon itself, not the shells that started it: by its command name.
daemon_pid() { # COMM
	local p
	for p in $(ip netns pids "$QV_CNS"); do
		[ "$(cat "/proc/$p/comm" 2>/dev/null)" = "$1" ] && { echo "$p"; return 0; }
	done
	return 1
}
networkd=$(daemon_pid systemd-network) || fail "no networkd process"
nm=$(daemon_pid NetworkManager) || fail "no NetworkManager process"

# An adapter's field in a dump (IpAddress: its first): FIELD INDEX FILE.
field() {
	python3 -c 'import json, sys
for a in json.load(open(sys.argv[3]))["adapters"]:
    if str(a["Index"]) == sys.argv[2]:
        first = (a.get("IpAddresses") or [{}])[0]
        print(first.get("IpAddress", "") if sys.argv[1] == "IpAddress" else a.get(sys.argv[1], ""))' \
		"$1" "$2" "$3"
}
# iphlp-dump as root in the client host; its output to $QV_RUN/NAME.out.
dump_to() { # NAME [--release|--renew INDEX]...
	local name=$1
	shift
	net_in_client timeout 60 "$dump" "$@" >"$QV_RUN/$name.out" 2>"$QV_RUN/$name.log"
}
leases_shown() { # NAME
	for n in 3 4; do
		[ "$(field DhcpServer "${idx[$n]}" "$QV_RUN/$1.out")" = "$(net_server_ip "$n")" ] ||
			fail "$1: vc$n shows no lease from its daemon: $(cat "$QV_RUN/$1.out")"
	done
}
dump_to before
leases_shown before

# Stopped while the read runs.
# shellcheck disable=SC2016 # expanded at exit
at_exit 'kill -CONT "$networkd" "$nm" 2>/dev/null'
start=$(now_ms)
dump_to stopped &
reader=$!
sleep 0.05
kill -STOP "$networkd" "$nm"
wait_exit "$reader" 30 || fail "a read with both daemons stopped did not end in 30 s"
took=$(($(now_ms) - start))
[ "$EXIT_STATUS" = 0 ] || fail "the read with both daemons stopped failed: $(cat "$QV_RUN/stopped.log")"
# One read limit (1 s) per daemon, and the dump's own work.
[ "$took" -lt 4000 ] || fail "the read with both daemons stopped took $took ms"
echo "read with both daemons stopped: $took ms"
for n in 3 4; do
	[ "$(field IpAddress "${idx[$n]}" "$QV_RUN/stopped.out")" = "${addr[$n]}" ] ||
		fail "with its daemon stopped vc$n is not shown with the kernel's address"
done

# An action, read and all, with both daemons still stopped: a clear error, soon.
for call in "--renew ${idx[3]}" "--release ${idx[4]}"; do
	start=$(now_ms)
	# shellcheck disable=SC2086 # two words
	dump_to action $call || true
	took=$(($(now_ms) - start))
	line=$(grep -E '^(release|renew) ' "$QV_RUN/action.out" || true)
	read -r _ _ code _ <<<"$line"
	[ -n "$code" ] && [ "$code" != 0 ] && [ "$code" != - ] ||
		fail "$call with the daemons stopped: $line"
	[ "$took" -lt 4000 ] || fail "$call with the daemons stopped took $took ms"
	echo "$call with both daemons stopped: $line"
done

# Going on, nothing lost: both leases as before.
kill -CONT "$networkd" "$nm"
for n in 3 4; do
	[ "$(net_client_addr "vc$n")" = "${addr[$n]}" ] || fail "vc$n lost its address"
done
dump_to after
leases_shown after
echo "PASS: stopped daemons cost one read bound, actions fail soon, nothing is lost"
