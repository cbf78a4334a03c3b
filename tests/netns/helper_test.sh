#!/usr/bin/env bash
# The privileged helper against a real dhcpcd lease on vc1: every malformed
# argument list is refused and changes nothing (address, daemon, server's log);
# "renew IFINDEX" renews and does nothing else; "release IFINDEX" releases.
# usage: helper_test.sh PATH_TO_QUORVEL_DHCP_HELPER
set -euo pipefail
# shellcheck source=../lib/network.sh
. "$(dirname "$0")/../lib/network.sh"
helper=$(net_built "${1:?usage: helper_test.sh PATH_TO_QUORVEL_DHCP_HELPER}")
net_init

net_served_pairs 1
net_leased dhcpcd 1
idx=$(net_ifindex vc1)
addr=$(net_client_addr vc1)
daemon=$(cat "$QV_C_RUN/dhcpcd/vc1-4.pid")

helper_run() { # ARG... ; prints the exit status
	local rc=0
	net_in_client "$helper" "$@" >>"$QV_RUN/helper.out" 2>>"$QV_RUN/helper.log" || rc=$?
	echo $rc
}
server_mark() { wc -l <"$QV_RUN/server.1.log"; }
server_since() { tail -n +"$(($1 + 1))" "$QV_RUN/server.1.log" | grep -E 'DHCP[A-Z]+\(' || true; }

# The usage exit status; each list differs from a valid call in one way.
mark=$(server_mark)
while IFS= read -r -d '' line; do
	args=()
	eval "args=($line)"
	rc=$(helper_run "${args[@]}")
	[ "$rc" = 2 ] || fail "helper ${line:-(no arguments)}: exit $rc, expected 2"
done < <(printf '%s\0' \
	"" "release" "renew" "$idx" "''" "'' ''" "release ''" \
	"renew $idx x/y" "release $idx vc1 vc1" "release $idx ''" "-- release $idx" \
	"release -- $idx" "Release $idx" "RENEW $idx" "rebind $idx" "release vc1" \
	"release -$idx" "release +$idx" "release 0" "release 0$idx" "release ' $idx'" \
	"release '$idx '" "release 0x$idx" "release $idx.0" "release 2147483648" \
	"release $((4294967296 + idx))" "release 18446744073709551617" "'release $idx'")
rc=$(helper_run release 2147483647)
[ "$rc" = 13 ] || fail "helper release of no interface: exit $rc, expected 13"
sleep 0.3 # a RELEASE or REQUEST would have reached the server by now
[ "$(net_client_addr vc1)" = "$addr" ] || fail "refused calls changed the address: $(net_client_addr vc1)"
proc_gone "$daemon" && fail "refused calls stopped dhcpcd"
[ -z "$(server_since "$mark")" ] || fail "refused calls reached the server: $(server_since "$mark")"
[ ! -s "$QV_RUN/helper.out" ] || fail "the helper printed on stdout: $(cat "$QV_RUN/helper.out")"

# renew: one exchange, the lease kept.
mark=$(server_mark)
rc=$(helper_run renew "$idx")
[ "$rc" = 0 ] || fail "helper renew $idx: exit $rc: $(tail -n 3 "$QV_RUN/helper.log")"
net_server_wait_log 1 'DHCPACK' 3 >/dev/null || true
sleep 0.3
log=$(server_since "$mark")
grep -q DHCPACK <<<"$log" || fail "renew: no DHCPACK: $log"
grep -q DHCPRELEASE <<<"$log" && fail "renew released: $log"
[ "$(net_client_addr vc1)" = "$addr" ] || fail "renew changed the address to $(net_client_addr vc1)"

# release: the server is told and the address goes.
mark=$(server_mark)
rc=$(helper_run release "$idx")
[ "$rc" = 0 ] || fail "helper release $idx: exit $rc: $(tail -n 3 "$QV_RUN/helper.log")"
net_wait_no_address vc1 3 || fail "release left $(net_client_addr vc1)"
sleep 0.2
server_since "$mark" | grep -q DHCPRELEASE || fail "release: no DHCPRELEASE: $(server_since "$mark")"
echo "PASS: the helper refuses malformed calls, renews and releases"
