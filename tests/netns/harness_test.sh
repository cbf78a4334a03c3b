#!/usr/bin/env bash
# The test network must leave the machine as it found it: a run that builds
# everything (both clients, an interface named "-r", an X client, an
# unprivileged user) and then fails is followed by checks that no namespace,
# process or file of it is left and that the machine's own DHCP and resolver
# files, links and routes did not change.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root (network namespaces, mounts)"; exit 77; }

machine_state() {
	local f
	for f in /etc/resolv.conf /etc/hostname; do
		[ -e "$f" ] && sha256sum "$f"
	done
	ls -la --time-style=+%s /var/lib/dhcp /var/lib/dhcpcd /etc | grep -Ev ' \.\.?$'
	ls -d /run/dhclient* /run/dhcpcd /run/mount 2>/dev/null || true
	hostname
	ip -o link | sed 's/^[0-9]*: //' | cut -d' ' -f1 | sort
	ip -o addr | awk '{print $2, $4}' | sort
	ip route
	cat /proc/sys/net/ipv4/ip_forward
}

before=$(machine_state)
info=$(mktemp)
trap 'rm -f "$info"' EXIT

set +e
# shellcheck disable=SC2016
bash -c '
	set -euo pipefail
	. "$1/lib.sh"
	qv_init
	echo "$QV_ID $QV_RUN" >"$2"
	qv_add_pair 0
	qv_add_pair 1
	qv_add_pair 2 -r
	for n in 0 1 2; do server_start "$n"; done
	dhclient_start vc0 || qv_die "dhclient: no lease"
	dhcpcd_start vc1 || qv_die "dhcpcd: no lease"
	in_client grep -q "^nameserver $QV_DNS1" /etc/resolv.conf ||
		qv_die "client resolv.conf: $(in_client cat /etc/resolv.conf)"
	# (Debian'"'"'s resolv.conf hook then drops every name server: sed takes "-r.dhcp" as options.)
	dhcpcd_start -r || qv_die "dhcpcd: no lease on -r"
	wait_for_address -r 5 "$(qv_net 2)." || qv_die "no address on -r"
	[ -s "$QV_C_DHCP/dhclient.vc0.leases" ] || qv_die "no dhclient lease file in the private /var/lib/dhcp"
	[ -s "$QV_C_DHCPCD/vc1.lease" ] || qv_die "no dhcpcd lease file in the private /var/lib/dhcpcd"
	[ "$(in_client hostname)" = "$QV_HOSTNAME" ] || qv_die "client host name"
	in_client_as nobody dhcpcd -4 -U -- -r | grep -q "^ip_address=$(qv_net 2)\." ||
		qv_die "dhcpcd -U as nobody"
	in_client_as nobody dhcpcd -4 -k -- vc1 2>/dev/null && qv_die "nobody released a lease"
	if command -v Xvfb >/dev/null && command -v xdpyinfo >/dev/null; then
		xvfb_start
		in_client_gui xdpyinfo >/dev/null || qv_die "X display $QV_DISPLAY unreachable in the client host"
		in_client_gui --as nobody xdpyinfo >/dev/null || qv_die "X display unreachable for nobody"
	else
		echo "note: no Xvfb/xdpyinfo, X part left out"
	fi
	echo "inner run complete, failing on purpose"
	exit 3
' inner "$here" "$info" >"$info.out" 2>&1
rc=$?
set -e

status=0
fail() { echo "FAIL: $*"; status=1; }
if [ $rc -ne 3 ]; then
	[ $rc -eq 77 ] && { grep '^SKIP' "$info.out"; rm -f "$info.out"; exit 77; }
	fail "inner run ended with $rc, not 3:"
	cat "$info.out"
fi
rm -f "$info.out"
read -r id run <"$info" || fail "inner run wrote no id"
if [ -n "${id:-}" ]; then
	ip netns list | grep -q "^$id" && fail "namespaces left: $(ip netns list | grep "^$id")"
	[ -e "$run" ] && fail "run directory left: $run"
	left=$(pgrep -f -- "$run" || true)
	[ -n "$left" ] && fail "processes left: $(ps -o pid,args -p "$(paste -sd, <<<"$left")")"
fi
after=$(machine_state)
[ "$before" = "$after" ] || fail "machine changed: $(diff <(echo "$before") <(echo "$after"))"
exit $status
