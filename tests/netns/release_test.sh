#!/usr/bin/env bash
# Releases and renews leases through the IP Helper layer (iphlp-dump --release/--renew)
# against dnsmasq, with ISC dhclient and dhcpcd, and checks what really happened: the
# address, the server's log, the lease times, the daemons.
#   vc0  dhclient (ifupdown's paths)     vc1  dhcpcd, per-interface
#   -r   dhcpcd on a link named "-r"     -d3  dhclient with no interface names, last
# usage: release_test.sh PATH_TO_IPHLP_DUMP
set -euo pipefail
# shellcheck source=../lib/network.sh
. "$(dirname "$0")/../lib/network.sh"
dump=$(net_built_for_users "${1:?usage: release_test.sh PATH_TO_IPHLP_DUMP}")
net_init

net_served_pairs 0 1
net_add_pair 2 -r
net_server_start 2
net_dhclient_start vc0 || fail "dhclient got no lease on vc0"
net_dhcpcd_start vc1 || fail "dhcpcd got no lease on vc1"
net_dhcpcd_start -r || fail "dhcpcd got no lease on -r"
i0=$(net_ifindex vc0)
i1=$(net_ifindex vc1)
ir=$(net_ifindex -r)

ok() { echo "ok: $*"; }

# Runs the layer in the client host; prints its lines, keeps them in $QV_RUN/layer.out.
layer() {
	net_in_client "$dump" "$@" | tee "$QV_RUN/layer.out" || true
}
# The result code of the Nth release/renew line (1-based) of the last run.
code_of() { grep -E '^(release|renew) ' "$QV_RUN/layer.out" | sed -n "${1}p" | cut -d' ' -f3; }
ms_of() { grep -E '^(release|renew) ' "$QV_RUN/layer.out" | sed -n "${1}p" | cut -d' ' -f4; }
# A field of the adapter with INDEX in the Nth JSON dump of the last run.
field_of() { # N INDEX FIELD
	grep '^{' "$QV_RUN/layer.out" | sed -n "${1}p" |
		python3 -c 'import json,sys; d=json.load(sys.stdin); i=int(sys.argv[1]); print(next(a[sys.argv[2]] for a in d["adapters"] if a["Index"]==i))' "$2" "$3"
}
obtained() { # INDEX: LeaseObtained as a fresh process reads it
	net_in_client "$dump" | python3 -c 'import json,sys; d=json.load(sys.stdin); i=int(sys.argv[1]); print(next(a["LeaseObtained"] for a in d["adapters"] if a["Index"]==i))' "$1"
}
releases_logged() { grep -c "DHCPRELEASE(vs$1)" "$QV_RUN/server.$1.log" || true; }
daemons() { # what runs in the client host, one line each
	local p
	for p in $(ip netns pids "$QV_CNS"); do
		tr '\0' ' ' <"/proc/$p/cmdline" | sed 's/ *$//'
		echo
	done | grep -E '^(/usr/sbin/)?(dhclient|dhcpcd: [^[])' | sort
}
count_daemons() { daemons | grep -c -- "$1" || true; }

echo "== dhclient: release, renew, renew"
before=$(obtained "$i0")
sleep 1.1 # lease times have whole seconds
layer --release "$i0" --dump
[ "$(code_of 1)" = 0 ] || fail "dhclient release answered $(code_of 1)"
[ -z "$(net_client_addr vc0)" ] || fail "vc0 kept $(net_client_addr vc0) after release"
net_server_wait_log 0 'DHCPRELEASE\(vs0\)' 3 || fail "dnsmasq logged no DHCPRELEASE for vc0"
[ "$(field_of 1 "$i0" DhcpEnabled)" = 1 ] || fail "vc0 not DHCP-enabled after release"
layer --renew "$i0" --renew "$i0"
[ "$(code_of 1)" = 0 ] && [ "$(code_of 2)" = 0 ] || fail "dhclient renewals answered $(code_of 1), $(code_of 2)"
net_wait_address vc0 1 "$(net_subnet 0)." || fail "vc0 has no address after renew"
after=$(obtained "$i0")
[ "$after" -gt "$before" ] || fail "vc0 lease obtained $after, not after $before"
[ "$(count_daemons ' vc0$')" = 1 ] || fail "dhclient daemons for vc0: $(daemons)"
ok "dhclient release and renew"

echo "== dhcpcd: release, renew in one process (the dialog's)"
before=$(obtained "$i1")
sleep 1.1
layer --release "$i1" --dump --renew "$i1" --renew "$i1"
[ "$(code_of 1)" = 0 ] || fail "dhcpcd release answered $(code_of 1)"
net_server_wait_log 1 'DHCPRELEASE\(vs1\)' 3 || fail "dnsmasq logged no DHCPRELEASE for vc1"
[ "$(field_of 1 "$i1" DhcpEnabled)" = 1 ] || fail "vc1 not DHCP-enabled after release"
[ "$(field_of 1 "$i1" IpAddresses | grep -c "$(net_subnet 1)")" = 0 ] || fail "vc1 kept its address after release"
[ "$(code_of 2)" = 0 ] && [ "$(code_of 3)" = 0 ] || fail "dhcpcd renewals answered $(code_of 2), $(code_of 3)"
net_wait_address vc1 1 "$(net_subnet 1)." || fail "vc1 has no address after renew"
after=$(obtained "$i1")
[ "$after" -gt "$before" ] || fail "vc1 lease obtained $after, not after $before"
[ "$(count_daemons 'dhcpcd: vc1 ')" = 1 ] || fail "dhcpcd daemons for vc1: $(daemons)"
ok "dhcpcd release and renew"

echo "== Release All, Renew All: two adapters, two clients"
layer --release "$i0" --release "$i1" --dump --renew "$i0" --renew "$i1" --dump
for k in 1 2 3 4; do [ "$(code_of $k)" = 0 ] || fail "call $k of the All commands answered $(code_of $k)"; done
[ "$(field_of 1 "$i0" IpAddresses | grep -c "$(net_subnet 0)")" = 0 ] || fail "vc0 kept its address in Release All"
[ "$(field_of 1 "$i1" IpAddresses | grep -c "$(net_subnet 1)")" = 0 ] || fail "vc1 kept its address in Release All"
[ "$(field_of 2 "$i0" IpAddresses | grep -c "$(net_subnet 0)")" = 1 ] || fail "vc0 has no address after Renew All"
[ "$(field_of 2 "$i1" IpAddresses | grep -c "$(net_subnet 1)")" = 1 ] || fail "vc1 has no address after Renew All"
ok "Release All and Renew All"

echo "== unprivileged: refused, nothing changed"
snapshot() { ip -n "$QV_CNS" -4 -o addr show | awk '{ print $2, $4 }'; daemons; }
was=$(snapshot)
net_in_client_as nobody "$dump" --release "$i0" --release "$i1" --renew "$i0" --renew "$i1" | tee "$QV_RUN/layer.out" || true
for k in 1 2 3 4; do [ "$(code_of $k)" = 5 ] || fail "as nobody call $k answered $(code_of $k), not 5"; done
grep -q "administrator rights" "$QV_RUN/layer.out" || fail "no 'not permitted' text"
[ "$(snapshot)" = "$was" ] || fail "an unprivileged call changed something"
ok "unprivileged calls refused"

echo "== a link named -r: only it is touched"
was0=$(net_client_addr vc0) was1=$(net_client_addr vc1)
layer --release "$ir" --renew "$ir"
[ "$(code_of 1)" = 0 ] && [ "$(code_of 2)" = 0 ] || fail "-r answered $(code_of 1), $(code_of 2)"
net_server_wait_log 2 'DHCPRELEASE\(vs2\)' 3 || fail "dnsmasq logged no DHCPRELEASE for -r"
net_wait_address -r 1 "$(net_subnet 2)." || fail "-r has no address after renew"
[ "$(net_client_addr vc0)" = "$was0" ] && [ "$(net_client_addr vc1)" = "$was1" ] || fail "releasing -r touched another link"
[ "$(count_daemons 'dhcpcd: vc1 ')" = 1 ] || fail "dhcpcd of vc1 gone: $(daemons)"
ok "-r released and renewed alone"

echo "== server gone: renewals fail within 20 s; back: they work"
net_server_stop 0
net_server_stop 1
layer --renew "$i0" --renew "$i1"
for k in 1 2; do
	[ "$(code_of $k)" = 1460 ] || fail "renew $k without server answered $(code_of $k), not 1460"
	awk -v ms="$(ms_of $k)" 'BEGIN { exit !(ms < 20000) }' || fail "renew $k without server took $(ms_of $k) ms"
done
grep -q "did not answer" "$QV_RUN/layer.out" || fail "no 'timed out' text"
net_server_start 0
net_server_start 1
layer --renew "$i0" --renew "$i1"
[ "$(code_of 1)" = 0 ] && [ "$(code_of 2)" = 0 ] || fail "renewals after the server came back answered $(code_of 1), $(code_of 2)"
[ "$(count_daemons ' vc0$')" = 1 ] || fail "dhclient daemons for vc0: $(daemons)"
ok "dead server: timeout, then renewal"

echo "== dhclient and a link whose name begins with -: refused, untouched"
net_dhclient_run vc0 -x || true
net_add_pair 3 -d3
net_server_start 3
net_in_client timeout 40 dhclient -1 -v -cf "$QV_CONF/dhclient.conf" >>"$QV_RUN/dhclient.bare.log" 2>&1 ||
	fail "bare dhclient got no lease"
net_record_daemon "$QV_C_RUN/dhclient.pid"
net_wait_address -d3 15 "$(net_subnet 3)." || fail "no address on -d3"
was=$(net_client_addr -d3)
i3=$(net_ifindex -d3)
layer --release "$i3" --renew "$i3"
[ "$(code_of 1)" = 123 ] && [ "$(code_of 2)" = 123 ] || fail "-d3 through dhclient answered $(code_of 1), $(code_of 2), not 123"
grep -q 'begins with "-"' "$QV_RUN/layer.out" || fail "no text about the name"
[ "$(net_client_addr -d3)" = "$was" ] || fail "-d3 changed"
[ "$(releases_logged 3)" = 0 ] || fail "a release was sent for -d3"
ok "dhclient refuses -d3"

echo "release_test: all checks passed"
