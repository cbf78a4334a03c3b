#!/usr/bin/env bash
# Release and renew for a desktop user (nobody), with polkitd on the test's
# system bus deciding:
#   vc1  dhcpcd: the layer starts the privileged helper through pkexec
#   vc3  systemd-networkd: renew asks networkd, which asks polkit
#   vc4  NetworkManager: release and renew ask NetworkManager, which asks polkit
# First polkit's rules allow the user: each call works, seen on the address and
# in dnsmasq's log. Then they deny: each call answers 5 (not permitted) and
# changes nothing.
# usage: desktop_test.sh PATH_TO_IPHLP_DUMP PATH_TO_HELPER NM_CACHE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage="usage: desktop_test.sh PATH_TO_IPHLP_DUMP PATH_TO_HELPER NM_CACHE"
# shellcheck source=../lib/network.sh
. "$here/../lib/network.sh"
dump=$(net_built_for_users "${1:?$usage}")
# pkexec looks for its program as the calling user: the helper too must be where nobody
# can reach it.
helper=$(net_built_for_users "${2:?$usage}")
# shellcheck source=../lib/network_daemons.sh
. "$here/../lib/network_daemons.sh"
QV_NM_CACHE=${3:?$usage}
polkit_require_pkexec
net_init

net_served_pairs 1 3 4
qv_bus_start
net_dhcpcd_start vc1 || fail "dhcpcd got no lease on vc1"
networkd_start vc3
nm_start vc4
for n in 1 3 4; do
	net_wait_address "vc$n" 30 "$(net_subnet "$n")." || fail "vc$n got no lease"
done

ALLOW='polkit.addRule(function(action, subject) {
    if (subject.user == "nobody" &&
        ["org.example.quorvel.dhcp", "org.freedesktop.NetworkManager.network-control",
         "org.freedesktop.network1.renew"].indexOf(action.id) >= 0)
        return polkit.Result.YES;
});'
DENY='polkit.addRule(function(action, subject) {
    if (subject.user == "nobody") return polkit.Result.NO;
});'
polkit_start "$ALLOW" "$(polkit_helper_action "$helper")" \
	"$QV_NM_ROOT/usr/share/polkit-1/actions/org.freedesktop.NetworkManager.policy"

# What the calls answered and what polkit said, when a check failed.
# shellcheck disable=SC2016 # expanded at exit
at_exit '[ "$QV_EXIT_STATUS" = 1 ] && { for f in "$QV_RUN"/*.calls; do echo "---- ${f##*/}: $(cat "$f")"; done; tail -n 20 "$QV_RUN/polkit.log"; }'
# As nobody: the calls in order (--release/--renew INDEX, --dump); the lines of
# the calls go to $QV_RUN/NAME.calls, the last JSON to $QV_RUN/NAME.json.
as_user() { # NAME ARG...
	local name=$1
	shift
	net_in_client_as nobody env DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS" \
		QUORVEL_DHCP_HELPER="$helper" "$dump" "$@" >"$QV_RUN/$name.out" 2>"$QV_RUN/$name.log" || true
	grep -E '^(release|renew) ' "$QV_RUN/$name.out" >"$QV_RUN/$name.calls" || true
	grep '^{' "$QV_RUN/$name.out" | tail -n 1 >"$QV_RUN/$name.json" || true
}
codes() { cut -d' ' -f3 "$QV_RUN/$1.calls" | tr '\n' ' ' | sed 's/ $//'; }
server_mark() { wc -l <"$QV_RUN/server.$1.log"; }
server_since() { tail -n +"$(($2 + 1))" "$QV_RUN/server.$1.log" | grep -E 'DHCP[A-Z]+\(' || true; }
dhcp_enabled() { # NAME INDEX
	python3 -c 'import json, sys
print({a["Index"]: a for a in json.load(open(sys.argv[1]))["adapters"]}[int(sys.argv[2])]["DhcpEnabled"])' \
		"$QV_RUN/$1.json" "$2"
}

i1=$(net_ifindex vc1)
i3=$(net_ifindex vc3)
i4=$(net_ifindex vc4)

# --- allowed ---------------------------------------------------------------------
# dhcpcd through pkexec and the helper: release, then renew in another process, as
# when the dialog is closed and opened again in between.
m1=$(server_mark 1)
as_user dhcpcd-release --release "$i1" --dump
[ "$(codes dhcpcd-release)" = 0 ] || fail "dhcpcd release as nobody: $(cat "$QV_RUN/dhcpcd-release.calls" "$QV_RUN/dhcpcd-release.log")"
net_wait_no_address vc1 3 || fail "dhcpcd release as nobody left the address"
net_server_wait_log 1 'DHCPRELEASE' 3 || fail "dhcpcd release as nobody: no DHCPRELEASE"
[ "$(dhcp_enabled dhcpcd-release "$i1")" = 1 ] || fail "vc1 not DHCP-enabled after the release"
as_user dhcpcd-reread --dump
[ "$(dhcp_enabled dhcpcd-reread "$i1")" = 1 ] || fail "vc1 not DHCP-enabled for the next process after the release"
as_user dhcpcd-renew --renew "$i1"
[ "$(codes dhcpcd-renew)" = 0 ] || fail "dhcpcd renew as nobody: $(cat "$QV_RUN/dhcpcd-renew.calls" "$QV_RUN/dhcpcd-renew.log")"
net_wait_address vc1 5 "$(net_subnet 1)." || fail "dhcpcd renew as nobody: no address"
server_since 1 "$m1" | grep -q DHCPACK || fail "dhcpcd renew as nobody: no DHCPACK"

# networkd: renew (release is not supported for anyone).
m3=$(server_mark 3)
as_user networkd-renew --renew "$i3"
[ "$(codes networkd-renew)" = 0 ] || fail "networkd renew as nobody: $(cat "$QV_RUN/networkd-renew.calls")"
server_since 3 "$m3" | grep -q DHCPACK || fail "networkd renew as nobody: no DHCPACK"

# NetworkManager: release and renew in one process, as the dialog does.
m4=$(server_mark 4)
as_user nm --release "$i4" --dump --renew "$i4"
[ "$(codes nm)" = "0 0" ] || fail "NetworkManager release, renew as nobody: $(cat "$QV_RUN/nm.calls")"
server_since 4 "$m4" | grep -q DHCPACK || fail "NetworkManager renew as nobody: no DHCPACK"
net_wait_address vc4 5 "$(net_subnet 4)." || fail "NetworkManager renew as nobody: no address"

# --- denied ------------------------------------------------------------------------
polkit_rules "$DENY"
sleep 0.5 # polkitd reloads its rules on a change of the folder
before=$(ip -n "$QV_CNS" -4 -o addr show | sed 's/valid_lft.*//')
declare -A mark
for n in 1 3 4; do mark[$n]=$(server_mark "$n"); done
as_user denied --release "$i1" --renew "$i1" --renew "$i3" --release "$i4" --renew "$i4"
[ "$(codes denied)" = "5 5 5 5 5" ] || fail "denied calls answered $(codes denied), expected 5 each"
grep -q "administrator rights" "$QV_RUN/denied.out" || fail "no 'not permitted' text: $(cat "$QV_RUN/denied.out")"
sleep 0.3
[ "$(ip -n "$QV_CNS" -4 -o addr show | sed 's/valid_lft.*//')" = "$before" ] ||
	fail "a denied call changed the addresses"
for n in 1 3 4; do
	[ -z "$(server_since "$n" "${mark[$n]}")" ] ||
		fail "a denied call reached server $n: $(server_since "$n" "${mark[$n]}")"
done
echo "PASS: polkit's answers decide release and renew for a desktop user"
