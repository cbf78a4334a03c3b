#!/usr/bin/env bash
# systemd-networkd and NetworkManager as the DHCP clients of a client host, on a
# private system bus (tests/lib/network_daemons.sh):
#   vc3  leased by systemd-networkd
#   vc4  leased by NetworkManager (Debian's package, unpacked into NM_CACHE)
# iphlp-dump reads both leases (as root and as a desktop user) and matches
# dnsmasq's; release and renew through the layer do what they say, seen on the
# address and in dnsmasq's log; a desktop user without polkit's consent is
# refused.
# usage: daemons_test.sh PATH_TO_IPHLP_DUMP NM_CACHE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../lib/network.sh
. "$here/../lib/network.sh"
dump=$(net_built_for_users "${1:?usage: daemons_test.sh PATH_TO_IPHLP_DUMP NM_CACHE}")
# shellcheck source=../lib/network_daemons.sh
. "$here/../lib/network_daemons.sh"
QV_NM_CACHE=${2:?usage: daemons_test.sh PATH_TO_IPHLP_DUMP NM_CACHE}
net_init
mkdir -p "$QV_NM_CACHE"

net_served_pairs 3 4
qv_bus_start
networkd_start vc3
nm_start vc4
net_wait_address vc3 15 "$(net_subnet 3)." || fail "networkd got no lease on vc3"
net_wait_address vc4 30 "$(net_subnet 4)." || fail "NetworkManager got no lease on vc4"

# The dumps the checks read, when one failed.
# shellcheck disable=SC2016 # expanded at exit
at_exit '[ "$QV_EXIT_STATUS" = 1 ] && for f in "$QV_RUN"/*.json; do echo "---- ${f##*/}: $(cat "$f")"; done'

# Runs iphlp-dump in the client host (as USER unless root): with --release or
# --renew INDEX it calls that and then reads, as the dialog does, in one process.
# The JSON goes to $QV_RUN/NAME.json, the call's line ("release INDEX CODE MS
# TEXT") to $QV_RUN/NAME.call.
run_dump() { # NAME USER [--release|--renew INDEX]
	local name=$1 user=$2 rc=0 out
	shift 2
	out=$QV_RUN/$name.out
	[ $# -gt 0 ] && set -- "$@" --dump
	if [ "$user" = root ]; then
		net_in_client "$dump" "$@" >"$out" 2>"$QV_RUN/$name.log" || rc=$?
	else
		net_in_client_as "$user" env DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS" \
			"$dump" "$@" >"$out" 2>"$QV_RUN/$name.log" || rc=$?
	fi
	grep '^{' "$out" | tail -n 1 >"$QV_RUN/$name.json" || true
	grep -E '^(release|renew) ' "$out" >"$QV_RUN/$name.call" || true
	[ -s "$QV_RUN/$name.json" ] || fail "iphlp-dump $name ($user) printed no JSON (exit $rc): $(cat "$out" "$QV_RUN/$name.log")"
}

# Checks adapter N of a dump against dnsmasq's lease line for it; EXPECT is
# "bound" or "released".
check_adapter() { # NAME N EXPECT
	local report
	if ! report=$(python3 - "$QV_RUN/$1.json" "$(net_ifindex "$(net_client_if "$2")")" "$3" \
		"$(net_server_lease_of "$2" "$(net_client_mac "$2")")" "$(net_client_addr "$(net_client_if "$2")")" \
		"$(net_server_ip "$2")" "$QV_LEASE_TIME" <<-'EOF'
		import json, sys
		dump, index, expect, lease, address, server, lease_time = sys.argv[1:]
		adapters = {a["Index"]: a for a in json.load(open(dump))["adapters"]}
		a = adapters.get(int(index))
		errors = []
		if a is None:
		    sys.exit(f"no adapter with index {index}")
		if a["DhcpEnabled"] != 1:
		    errors.append(f"DhcpEnabled {a['DhcpEnabled']}")
		if expect == "bound":
		    expiry, _, ip = lease.split()[:3]
		    want = {"IpAddress": ip, "DhcpServer": server}
		    got = {"IpAddress": a["IpAddresses"][0]["IpAddress"], "DhcpServer": a["DhcpServer"]}
		    if got != want or ip != address:
		        errors.append(f"got {got}, kernel {address}, server leased {want}")
		    # Lease times are whole seconds, stamped by two processes.
		    if abs(a["LeaseExpires"] - int(expiry)) > 2:
		        errors.append(f"LeaseExpires {a['LeaseExpires']}, server's expiry {expiry}")
		    if abs(a["LeaseExpires"] - a["LeaseObtained"] - int(lease_time)) > 2:
		        errors.append(f"LeaseObtained {a['LeaseObtained']} is not LeaseExpires - {lease_time}")
		elif a["IpAddresses"][0]["IpAddress"] != "0.0.0.0":
		    errors.append(f"still has {a['IpAddresses'][0]['IpAddress']}")
		if errors:
		    sys.exit(f"adapter {index}: " + "; ".join(errors))
	EOF
	); then
		fail "$1: $report"
	fi
}

result_of() { cut -d' ' -f3 "$QV_RUN/$1.call"; }

server_mark() { wc -l <"$QV_RUN/server.$1.log"; }
server_since() { tail -n +"$(($2 + 1))" "$QV_RUN/server.$1.log" | grep -E 'DHCP[A-Z]+\(' || true; }

# Waits until dnsmasq's lease line for pair N shows another expiry than OLD.
server_expiry_is_not() { # N OLD
	[ "$(net_server_lease_of "$1" "$(net_client_mac "$1")" | cut -d' ' -f1)" != "$2" ]
}
server_wait_new_expiry() { poll "$3" server_expiry_is_not "$1" "$2"; } # N OLD TIMEOUT

# --- reading ---------------------------------------------------------------------
for user in root nobody; do
	run_dump "read.$user" "$user"
	check_adapter "read.$user" 3 bound
	check_adapter "read.$user" 4 bound
done

idx3=$(net_ifindex vc3)
idx4=$(net_ifindex vc4)

# --- a desktop user without polkit's consent (no polkit on this bus) --------------
for n in 3 4; do
	mark=$(server_mark "$n")
	idx=$(net_ifindex "vc$n")
	# networkd has no release for anyone (50: not supported).
	for action in release renew; do
		want=5
		[ "$n$action" = 3release ] && want=50
		run_dump "denied.$action.$n" nobody "--$action" "$idx"
		[ "$(result_of "denied.$action.$n")" = $want ] ||
			fail "$action vc$n as nobody without polkit: result $(result_of "denied.$action.$n"), expected $want"
	done
	[ -n "$(net_client_addr "vc$n")" ] || fail "vc$n lost its address to a refused request"
	[ -z "$(server_since "$n" "$mark")" ] || fail "a refused request reached server $n: $(server_since "$n" "$mark")"
done

# --- systemd-networkd: renew asks the server, release is not supported ----------
mark=$(server_mark 3)
old=$(net_server_lease_of 3 "$(net_client_mac 3)" | cut -d' ' -f1)
sleep 1 # a renewal within the same second would leave the expiry as it was
run_dump renew.3 root --renew "$idx3"
[ "$(result_of renew.3)" = 0 ] || fail "renew vc3: result $(result_of renew.3)"
server_since 3 "$mark" | grep -q 'DHCPACK' || fail "renew vc3: no DHCPACK in the server's log"
server_wait_new_expiry 3 "$old" 3 || fail "renew vc3: the server's lease did not move"
run_dump renewed.3 root
check_adapter renewed.3 3 bound

mark=$(server_mark 3)
run_dump release.3 root --release "$idx3"
[ "$(result_of release.3)" = 50 ] || fail "release vc3: result $(result_of release.3), expected 50 (not supported)"
[ -n "$(net_client_addr vc3)" ] || fail "release vc3 (not supported) took the address"
[ -z "$(server_since 3 "$mark")" ] || fail "release vc3 (not supported) sent: $(server_since 3 "$mark")"
check_adapter release.3 3 bound

# --- NetworkManager: release takes the connection down, renew brings it back ------
run_dump release.4 root --release "$idx4"
[ "$(result_of release.4)" = 0 ] || fail "release vc4: result $(result_of release.4)"
[ -z "$(net_client_addr vc4)" ] || fail "release vc4: still has $(net_client_addr vc4)"
check_adapter release.4 4 released

mark=$(server_mark 4)
run_dump renew.4 root --renew "$idx4"
[ "$(result_of renew.4)" = 0 ] || fail "renew vc4: result $(result_of renew.4)"
net_wait_address vc4 5 "$(net_subnet 4)." || fail "renew vc4: no address"
server_since 4 "$mark" | grep -q 'DHCPACK' || fail "renew vc4: no DHCPACK in the server's log"
check_adapter renew.4 4 bound

# Renew of a running connection activates it again: a new exchange.
mark=$(server_mark 4)
run_dump renew-active.4 root --renew "$idx4"
[ "$(result_of renew-active.4)" = 0 ] || fail "renew vc4 (active): result $(result_of renew-active.4)"
server_since 4 "$mark" | grep -q 'DHCPACK' || fail "renew vc4 (active): no DHCPACK"
check_adapter renew-active.4 4 bound

# --- a daemon that does not answer: nothing managed, the read waits once ----------
nm=$(cat "$QV_RUN/nm.job")
kill -STOP "$nm"
start=$(now_ms)
run_dump stuck root
elapsed=$(($(now_ms) - start))
kill -CONT "$nm"
python3 - "$QV_RUN/stuck.json" "$idx4" <<-'EOF' || fail "a stopped NetworkManager still manages vc4: $(cat "$QV_RUN/stuck.json")"
	import json, sys
	adapters = {a["Index"]: a for a in json.load(open(sys.argv[1]))["adapters"]}
	sys.exit(adapters[int(sys.argv[2])]["DhcpEnabled"])
EOF
# One read of 1 s for the host and the adapters together, not one per read.
[ "$elapsed" -lt 1800 ] || fail "reading with NetworkManager stopped took $elapsed ms"

# --- no daemon on the bus: nothing managed, and quickly ----------------------------
nm_stop
networkd_stop
start=$(now_ms)
run_dump gone root
elapsed=$(($(now_ms) - start))
python3 - "$QV_RUN/gone.json" "$idx3" "$idx4" <<-'EOF' || fail "after the daemons stopped: $(cat "$QV_RUN/gone.json")"
	import json, sys
	adapters = {a["Index"]: a for a in json.load(open(sys.argv[1]))["adapters"]}
	sys.exit(any(adapters[int(i)]["DhcpEnabled"] for i in sys.argv[2:]))
EOF
# Each daemon is asked once with a 1 s limit; a missing one answers at once.
[ "$elapsed" -lt 1500 ] || fail "reading without the daemons took $elapsed ms"
echo "PASS: networkd and NetworkManager leases read, released and renewed"
