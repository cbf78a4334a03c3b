#!/usr/bin/env bash
# quorvelctl over every DHCP client, one row each, on one client host:
#   vc0  ISC dhclient as ifupdown runs it        release 0, renew 0
#   vc1  dhcpcd, one daemon for the link         release 0, renew 0
#   vc5  dhcpcd as the manager (allowed vc5 alone) release 0, renew 0
#   vc2  dhclient in the foreground of a supervisor: either action exits 3 (this client cannot)
#   vc3  systemd-networkd: release exits 3 (networkd has none), renew 0
#   vc4  NetworkManager                          release 0, renew 0
# For each: `show --json LINK` reports the lease the server gave (address, server, client,
# lease times against dnsmasq's record) in a document the schema describes, and after a
# release no address and no lease times; an action changes that link alone, and with --json
# says what became of it. Before any client runs, `renew --all` finds no DHCP adapter: exit 3
# with the reason.
# usage: ctl_clients_test.sh PATH_TO_QUORVELCTL NM_CACHE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage="usage: ctl_clients_test.sh PATH_TO_QUORVELCTL NM_CACHE"
# shellcheck source=../lib/network.sh
. "$here/../lib/network.sh"
ctl=$(net_built "${1:?$usage}")
schema=$here/../../ctl/quorvelctl.schema.json
check_schema=$here/../ctl/check_schema.py
# shellcheck source=../lib/network_daemons.sh
. "$here/../lib/network_daemons.sh"
QV_NM_CACHE=${2:?$usage}
net_init
mkdir -p "$QV_NM_CACHE"

keep_going

ctl_run() { # NAME ARG...: exit status in $QV_RUN/NAME.rc, output in NAME.out and NAME.err
	local name=$1 rc=0
	shift
	net_in_client "$ctl" "$@" >"$QV_RUN/$name.out" 2>"$QV_RUN/$name.err" || rc=$?
	echo "$rc" >"$QV_RUN/$name.rc"
}
rc_of() { cat "$QV_RUN/$1.rc"; }

net_served_pairs 0 1 2 3 4 5
ctl_run none renew --all
[ "$(rc_of none)" = 3 ] || fail "renew --all with no DHCP adapter: exit $(rc_of none), not 3"
[ -s "$QV_RUN/none.err" ] || fail "renew --all with no DHCP adapter said nothing"

net_leased dhclient 0
net_leased dhcpcd 1
net_dhcpcd_manager --only 5
# shellcheck disable=SC2016 # expanded by the supervisor
net_in_client sh -c 'while :; do
		dhclient -d -v -cf "$1/dhclient.conf" -pf /run/dhclient.vc2.pid \
			-lf /var/lib/dhcp/dhclient.vc2.leases vc2
		sleep 0.2
	done' sh "$QV_CONF" >>"$QV_RUN/supervised.log" 2>&1 &
proc_track $!
qv_bus_start
networkd_start vc3
nm_start vc4
for n in 2 3 4; do
	net_wait_address "vc$n" 30 "$(net_subnet "$n")." || fail "vc$n got no lease"
done

# A released adapter in show --json: as the schema has it, with no address and no lease.
check_released() { # N CLIENT
	local report
	ctl_run "released.$1" --json "vc$1"
	/usr/bin/python3 "$check_schema" "$schema" "$QV_RUN/released.$1.out" ||
		fail "show --json of released vc$1 ($2) against the schema"
	report=$(python3 - "$QV_RUN/released.$1.out" <<-'PY'
		import json, sys
		a = json.load(open(sys.argv[1]))["adapters"][0]
		bad = {k: a[k] for k in ("ip_address", "lease_obtained", "lease_expires", "lease_expires_epoch")
		       if a["dhcp_enabled"] and a[k] is not None}
		print(f"dhcp_enabled with {bad}" if bad else "")
	PY
	) || report="cannot read: $(cat "$QV_RUN/released.$1.out")"
	[ -z "$report" ] || fail "released vc$1 ($2): $report"
}

# The adapter of pair N in a show --json, against dnsmasq's lease line. The client renews at
# half the lease time, and a renewal can fall between the read and the look at the server's
# leases: the read matches the lease the server held just before it or just after it.
check_show() { # N CLIENT
	local report before after
	before=$(net_server_lease_of "$1" "$(net_client_mac "$1")")
	ctl_run "show.$1" --json "vc$1"
	after=$(net_server_lease_of "$1" "$(net_client_mac "$1")")
	[ "$(rc_of "show.$1")" = 0 ] || { fail "show --json vc$1: exit $(rc_of "show.$1"): $(cat "$QV_RUN/show.$1.err")"; return; }
	/usr/bin/python3 "$check_schema" "$schema" "$QV_RUN/show.$1.out" || fail "show --json vc$1 ($2) against the schema"
	report=$(python3 - "$QV_RUN/show.$1.out" "$2" "$before" "$after" \
		"$(net_server_ip "$1")" "$QV_LEASE_TIME" <<-'PY'
		import datetime, json, sys
		path, client, before, after, server, lease_time = sys.argv[1:]
		a = json.load(open(path))["adapters"][0]
		epoch = lambda text: datetime.datetime.fromisoformat(text).timestamp()
		expiries = [int(lease.split()[0]) for lease in (before, after)]
		expiry = min(expiries, key=lambda e: abs(epoch(a["lease_expires"]) - e))
		ip = after.split()[2]
		errors = []
		want = {"dhcp_enabled": True, "dhcp_client": client, "ip_address": ip, "dhcp_server": server,
		        "lease_infinite": False, "operstate": "up"}
		got = {k: a[k] for k in want}
		if got != want:
		    errors.append(f"got {got}, want {want}")
		if abs(epoch(a["lease_expires"]) - expiry) > 2:
		    errors.append(f"expires {a['lease_expires']}, the server's {' then '.join(map(str, expiries))}")
		if abs(epoch(a["lease_expires"]) - epoch(a["lease_obtained"]) - int(lease_time)) > 2:
		    errors.append(f"obtained {a['lease_obtained']} is not expires - {lease_time}")
		if a["lease_expires_epoch"] != int(epoch(a["lease_expires"])):
		    errors.append(f"lease_expires_epoch {a['lease_expires_epoch']} is not {a['lease_expires']}")
		print("; ".join(errors))
	PY
	) || report="cannot read: $(cat "$QV_RUN/show.$1.out")"
	[ -z "$report" ] || fail "show --json vc$1: $report"
}

addresses() { for n in 0 1 2 3 4 5; do echo "vc$n $(net_client_addr "vc$n")"; done; }
others_kept() { # N BEFORE: every other link's address as before
	diff <(grep -v "^vc$1 " <<<"$2") <(addresses | grep -v "^vc$1 ") >/dev/null
}

rows=(
	"0 dhclient 0 0"
	"1 dhcpcd 0 0"
	"2 dhclient 3 3"
	"3 networkd 3 0"
	"4 networkmanager 0 0"
	"5 dhcpcd 0 0"
)
for row in "${rows[@]}"; do
	read -r n client release renew <<<"$row"
	check_show "$n" "$client"
	before=$(addresses)
	ctl_run "release.$n" --json=short release "vc$n"
	[ "$(rc_of "release.$n")" = "$release" ] ||
		fail "release vc$n ($client): exit $(rc_of "release.$n"), not $release: $(cat "$QV_RUN/release.$n.err")"
	/usr/bin/python3 "$check_schema" "$schema" "$QV_RUN/release.$n.out" ||
		fail "release --json vc$n ($client) against the schema"
	if [ "$release" = 3 ]; then
		grep -q "^quorvelctl: vc$n: ." "$QV_RUN/release.$n.err" ||
			fail "release vc$n ($client) failed without its reason: $(cat "$QV_RUN/release.$n.err")"
		grep -q '"result":{"ok":false,"error":"not_supported"' "$QV_RUN/release.$n.out" ||
			fail "release vc$n ($client): no not_supported result: $(cat "$QV_RUN/release.$n.out")"
	else
		grep -q '"result":{"ok":true,"error":null,"message":null}' "$QV_RUN/release.$n.out" ||
			fail "release vc$n ($client): no ok result: $(cat "$QV_RUN/release.$n.out")"
		net_wait_no_address "vc$n" 10 || fail "release vc$n ($client) left its address"
		check_released "$n" "$client"
	fi
	others_kept "$n" "$before" || fail "release vc$n ($client) changed another link: $(addresses | tr '\n' ' ')"
	before=$(addresses)
	ctl_run "renew.$n" renew "vc$n"
	[ "$(rc_of "renew.$n")" = "$renew" ] ||
		fail "renew vc$n ($client): exit $(rc_of "renew.$n"), not $renew: $(cat "$QV_RUN/renew.$n.err")"
	if [ "$renew" = 0 ]; then
		grep -qx "vc$n  $(net_subnet "$n")\.[0-9]*" "$QV_RUN/renew.$n.out" ||
			fail "renew vc$n ($client) printed no new address: $(cat "$QV_RUN/renew.$n.out")"
		check_show "$n" "$client"
	else
		grep -q "^quorvelctl: vc$n: ." "$QV_RUN/renew.$n.err" ||
			fail "renew vc$n ($client) failed without its reason: $(cat "$QV_RUN/renew.$n.err")"
	fi
	others_kept "$n" "$before" || fail "renew vc$n ($client) changed another link: $(addresses | tr '\n' ' ')"
done

checks_done "quorvelctl shows, releases and renews through each client, one link at a time"
