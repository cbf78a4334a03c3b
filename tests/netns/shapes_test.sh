#!/usr/bin/env bash
# The DHCP clients in their other shapes, through the IP Helper layer (iphlp-dump):
# - dhcpcd of one link asking for options on its command line: a release and renewal start it
#   again asking for the same options;
# - ISC dhclient in the foreground (-d) of a supervisor that starts it again whenever it
#   ends, as a service unit does: the layer refuses to release or renew it (either would end
#   it, and the supervisor would undo the change or a second client would fight it), and
#   nothing changes on the link.
# usage: shapes_test.sh PATH_TO_IPHLP_DUMP
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dump=${1:?usage: shapes_test.sh PATH_TO_IPHLP_DUMP}
# shellcheck source=../lib/network.sh
. "$here/../lib/network.sh"
need_built "$dump"
dump=$(realpath "$dump")
net_init

net_add_pair 0
net_add_pair 1
for n in 0 1; do net_server_start "$n"; done

layer() { net_in_client "$dump" "$@" | tee "$QV_RUN/layer.out" || true; }
code_of() { grep -E '^(release|renew) ' "$QV_RUN/layer.out" | sed -n "${1}p" | cut -d' ' -f3; }
ms_of() { grep -E '^(release|renew) ' "$QV_RUN/layer.out" | sed -n "${1}p" | cut -d' ' -f4; }
# The options dnsmasq logged for the last request of pair N.
last_request_options() {
	awk '/DHCPREQUEST/ { keep = 1; opts = "" } keep && /requested options/ { opts = opts $0 } END { print opts }' \
		"$QV_RUN/server.$1.log"
}

echo "== dhcpcd asking for the NetBIOS options on its command line"
grep -v netbios "$QV_C_CONF/dhcpcd.conf" >"$QV_C_CONF/dhcpcd-plain.conf"
net_in_client timeout 60 dhcpcd -4 -f "$QV_CONF/dhcpcd-plain.conf" -o netbios_name_servers \
	-o netbios_node_type -o netbios_scope -- vc0 >>"$QV_RUN/dhcpcd.vc0.log" 2>&1 ||
	fail "dhcpcd got no lease on vc0"
net_record_daemon "$QV_C_RUN/dhcpcd/vc0-4.pid"
last_request_options 0 | grep -q 'netbios-scope' || fail "the first request asked for no scope"
i0=$(net_ifindex vc0)
layer --release "$i0"
[ "$(code_of 1)" = 0 ] || fail "release answered $(code_of 1)"
net_wait_no_address vc0 3 || fail "vc0 kept its address"
layer --renew "$i0"
[ "$(code_of 1)" = 0 ] || fail "renew answered $(code_of 1)"
net_has_address vc0 "$(net_subnet 0)." || fail "vc0 has no lease after renew"
opts=$(last_request_options 0)
for o in netbios-ns netbios-nodetype netbios-scope; do
	[[ $opts == *"$o"* ]] || fail "the restarted dhcpcd did not ask for $o: $opts"
done
net_dhcpcd_run vc0 -U | grep -q "^netbios_scope='\?$QV_SCOPE" || fail "the new lease has no scope"
echo "ok: the restarted dhcpcd asks for the NetBIOS options again (renew $(ms_of 1) ms)"

echo "== dhclient in the foreground of a supervisor"
# The supervisor: starts dhclient -d again whenever it ends, and counts the starts.
# shellcheck disable=SC2016 # expanded by the supervisor
net_in_client sh -c 'while :; do
		echo start >>"$1/supervised.starts"
		dhclient -d -v -cf "$2/dhclient.conf" -pf /run/dhclient.vc1.pid \
			-lf /var/lib/dhcp/dhclient.vc1.leases vc1
		sleep 0.2
	done' sh "$QV_RUN" "$QV_CONF" >>"$QV_RUN/supervised.log" 2>&1 &
proc_track $!
net_wait_address vc1 20 "$(net_subnet 1)." || fail "the supervised dhclient got no lease"
pid=$(poll 5 net_live_pid_in "$QV_C_RUN/dhclient.vc1.pid") || fail "no pid file"
addr=$(net_client_addr vc1)
i1=$(net_ifindex vc1)
layer --release "$i1" --renew "$i1"
[ "$(code_of 1)" = 50 ] || fail "release of the supervised client answered $(code_of 1)"
[ "$(code_of 2)" = 50 ] || fail "renew of the supervised client answered $(code_of 2)"
grep -q 'service manager' "$QV_RUN/layer.out" || fail "the answer does not say why"
sleep 1.5 # a restarted client would have bound again by now
[ "$(net_client_addr vc1)" = "$addr" ] || fail "vc1 changed: $(net_client_addr vc1)"
! proc_gone "$pid" || fail "the supervised dhclient was ended"
[ "$(wc -l <"$QV_RUN/supervised.starts")" = 1 ] || fail "the supervisor started dhclient again"
dhclients=$(net_client_pids_named dhclient | wc -l)
[ "$dhclients" = 1 ] || fail "$dhclients dhclients run: $(net_client_pids_named dhclient | paste -sd, | xargs -r ps -o pid,ppid,stat,args -p)"
! net_server_wait_log 1 'DHCPRELEASE' 0 2>/dev/null || fail "the server heard a RELEASE for vc1"
echo "ok: release and renew of a supervised dhclient refused (50); the client and its lease stay"
echo "shapes_test: all checks passed"
