#!/usr/bin/env bash
# The test network must leave the machine as it found it: a run that builds
# everything (both clients, an interface named "-r", an X client, an
# unprivileged user) and then fails is followed by checks that no namespace,
# process or file of it is left and that the machine's own DHCP and resolver
# files, links and routes did not change.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../lib/testlib.sh
. "$here/../lib/testlib.sh"
need_root "network namespaces, mounts"
need_tools xdpyinfo

machine_state() {
	local f
	for f in /etc/resolv.conf /etc/hostname; do
		[ -e "$f" ] && sha256sum "$f"
	done
	# shellcheck disable=SC2010 # a listing to compare, not names to use
	ls -la --time-style=+%s /var/lib/dhcp /var/lib/dhcpcd /etc | grep -Ev ' \.\.?$'
	ls -d /run/dhclient* /run/dhcpcd 2>/dev/null || true
	# mount(8) records mounts in /run/mount/utab; it makes the folder (for its lock) on the
	# first mount of a fresh machine, so what counts is a record left, not the folder.
	cat /run/mount/utab 2>/dev/null || true
	hostname
	ip -o link | sed 's/^[0-9]*: //' | cut -d' ' -f1 | sort
	ip -o addr | awk '{print $2, $4}' | sort
	ip route
	cat /proc/sys/net/ipv4/ip_forward
}

before=$(machine_state)
info=$QV_TMP/info

set +e
# shellcheck disable=SC2016
bash -c '
	set -euo pipefail
	. "$1/../lib/network.sh"
	net_init
	echo "$QV_ID $QV_RUN" >"$2"
	net_add_pair 0
	net_add_pair 1
	net_add_pair 2 -r
	for n in 0 1 2; do net_server_start "$n"; done
	net_dhclient_start vc0 || fail "dhclient: no lease"
	net_dhcpcd_start vc1 || fail "dhcpcd: no lease"
	net_in_client grep -q "^nameserver $QV_DNS1" /etc/resolv.conf ||
		fail "client resolv.conf: $(net_in_client cat /etc/resolv.conf)"
	# (Debian'"'"'s resolv.conf hook then drops every name server: sed takes "-r.dhcp" as options.)
	net_dhcpcd_start -r || fail "dhcpcd: no lease on -r"
	net_wait_address -r 5 "$(net_subnet 2)." || fail "no address on -r"
	[ -s "$QV_C_DHCP/dhclient.vc0.leases" ] || fail "no dhclient lease file in the private /var/lib/dhcp"
	[ -s "$QV_C_DHCPCD/vc1.lease" ] || fail "no dhcpcd lease file in the private /var/lib/dhcpcd"
	[ "$(net_in_client hostname)" = "$QV_HOSTNAME" ] || fail "client host name"
	net_in_client_as nobody dhcpcd -4 -U -- -r | grep -q "^ip_address=$(net_subnet 2)\." ||
		fail "dhcpcd -U as nobody"
	net_in_client_as nobody dhcpcd -4 -k -- vc1 2>/dev/null && fail "nobody released a lease"
	net_desktop_start
	net_in_client_gui xdpyinfo >/dev/null || fail "X display $QV_DISPLAY unreachable in the client host"
	net_in_client_gui --as nobody xdpyinfo >/dev/null || fail "X display unreachable for nobody"
	echo "$QV_TMP" >>"$2"
	echo "inner run complete, failing on purpose"
	exit 3
' inner "$here" "$info" >"$info.out" 2>&1
rc=$?
set -e

if [ $rc -ne 3 ]; then
	[ $rc -eq "$QV_SKIP_STATUS" ] && skip "$(sed -n 's/^SKIP: //p' "$info.out")"
	fail "inner run ended with $rc, not 3: $(cat "$info.out")"
fi
{ read -r id run && read -r scratch; } <"$info" || fail "inner run wrote no id: $(cat "$info.out")"
! ip netns list | grep -q "^$id" || fail "namespaces left: $(ip netns list | grep "^$id")"
[ ! -e "$run" ] || fail "run directory left: $run"
[ ! -e "$scratch" ] || fail "scratch folder left: $scratch"
left=$( (pgrep -f -- "$run"; pgrep -f -- "$scratch") || true)
[ -z "$left" ] || fail "processes left: $(ps -o pid,args -p "$(paste -sd, <<<"$left")")"
# A client host whose /etc is the machine's, as where nsenter lands on the machine's root
# (from a chroot): the check made before any DHCP client starts must refuse it. No client
# runs here, so a check that wrongly passed could not touch the machine's files.
# shellcheck disable=SC2016
bash -c '
	set -euo pipefail
	. "$1/../lib/network.sh"
	net_init
	net_in_client umount /etc
	if (net_check_client_resolv) 2>"$QV_RUN/check.err"; then
		fail "the check passed with the machine'"'"'s /etc in the client host"
	fi
	grep -q "is not the test.s own file" "$QV_RUN/check.err" ||
		fail "the check said: $(cat "$QV_RUN/check.err")"
' refuse "$here" >"$info.refuse" 2>&1 || fail "machine's /etc in the client host: $(cat "$info.refuse")"

after=$(machine_state)
[ "$before" = "$after" ] || fail "machine changed: $(diff <(echo "$before") <(echo "$after"))"
echo "PASS: a failed run left nothing behind"
