#!/usr/bin/env bash
# quorvelctl against dnsmasq and the real clients, each link leased by its own client:
#   vc0  root dhclient (ifupdown's paths)   vc1  dhcpcd, per-interface
#   -r   dhcpcd on a link named "-r"        vc3  a static address, no client
# show --json reports what the server handed out; release and renew change the named link
# alone; bad input changes nothing; a user with no terminal and no agent is refused at once.
# usage: ctl_test.sh PATH_TO_QUORVELCTL
set -euo pipefail
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
ctl=$(qv_built_for_users "${1:?usage: ctl_test.sh PATH_TO_QUORVELCTL}")
qv_init

qv_served_pairs 0 1
qv_add_pair 2 -r
server_start 2
qv_add_pair 3
ip -n "$QV_CNS" addr add 192.168.80.10/24 dev vc3
dhclient_start vc0 || fail "dhclient got no lease on vc0"
dhcpcd_start vc1 || fail "dhcpcd got no lease on vc1"
for n in 0 1; do
	wait_for_address "$(qv_client_if $n)" 5 "$(qv_net $n)." || fail "pair $n has no address"
done

ok() { echo "ok: $*"; }
# Runs quorvelctl in the client host: its output in $QV_RUN/ctl.out and .err, its status
# in $rc.
run_ctl() {
	rc=0
	in_client "$ctl" "$@" >"$QV_RUN/ctl.out" 2>"$QV_RUN/ctl.err" || rc=$?
}
snapshot() { ip -n "$QV_CNS" -4 -o addr show | awk '{ print $2, $4 }' | sort; }
releases_logged() { grep -c "DHCPRELEASE(vs$1)" "$QV_RUN/server.$1.log" || true; }

# The document against dnsmasq's lease lines: the expected facts per link as JSON.
lease_facts() { # N CLIENT
	local n=$1 ifc mac lease expiry ip
	ifc=$(qv_client_if "$n")
	mac=$(qv_client_mac "$n")
	lease=$(server_lease_required "$n")
	read -r expiry _ ip _ <<<"$lease"
	printf '{"name": "%s", "index": %s, "mac": "%s", "ip": "%s", "router": "%s", "server": "%s",
	  "wins": ["%s", "%s"], "expiry": %s, "client": "%s"}' "$ifc" "$(qv_ifindex "$ifc")" \
		"$(tr a-f: A-F- <<<"$mac")" "$ip" "$(qv_router "$n")" "$(qv_server_ip "$n")" \
		"$(qv_wins1 "$n")" "$(qv_wins2 "$n")" "$expiry" "$2"
}

# show --json in another time zone against the leases in expected (a JSON list of
# lease_facts); the host's resolver settings too unless told not to.
check_json() { # EXPECTED [no-resolver]
	rc=0
	in_client env TZ='<+0530>-5:30' "$ctl" show --json >"$QV_RUN/ctl.json" 2>"$QV_RUN/ctl.err" || rc=$?
	[ $rc = 0 ] || fail "show --json exited with $rc: $(cat "$QV_RUN/ctl.err")"
	python3 - "$QV_RUN/ctl.json" "$1" "${2:-}" "$QV_LEASE_TIME" "$(qv_ifindex vc3)" \
		"$QV_HOSTNAME" "$QV_DOMAIN" "$QV_DNS1" "$QV_DNS2" "$QV_SCOPE" <<'PY'
import datetime, json, sys
path, expected, resolver, lease_time, static_index, host_name, domain, dns1, dns2, scope = sys.argv[1:]
with open(path) as f:
    text = f.read()
doc = json.loads(text)
errors = []
def check(label, got, want):
    if got != want:
        errors.append(f"{label}: got {got!r}, expected {want!r}")
host = doc["host"]
check("host_name", host["host_name"], host_name)
if resolver != "no-resolver":
    check("domain", host["domain"], domain)
    check("dns_servers", host["dns_servers"], [dns1, dns2])
check("node_type", host["node_type"], "Hybrid")
check("scope_id", host["scope_id"], scope)
for key in ("ip_routing", "wins_proxy", "dns_resolution"):
    check(key, type(host[key]), bool)
adapters = {a["name"]: a for a in doc["adapters"]}
def epoch(label, iso):
    moment = datetime.datetime.fromisoformat(iso)
    check(label + " offset", moment.utcoffset(), datetime.timedelta(hours=5, minutes=30))
    return moment.timestamp()
for e in json.loads(expected):
    a = adapters.get(e["name"])
    if a is None:
        errors.append(f"{e['name']} missing")
        continue
    n = e["name"]
    check(n + " index", a["index"], e["index"])
    check(n + " physical_address", a["physical_address"], e["mac"])
    check(n + " dhcp_enabled", a["dhcp_enabled"], True)
    check(n + " ip_address", a["ip_address"], e["ip"])
    check(n + " subnet_mask", a["subnet_mask"], "255.255.255.0")
    check(n + " default_gateway", a["default_gateway"], e["router"])
    check(n + " dhcp_server", a["dhcp_server"], e["server"])
    check(n + " wins", [a["primary_wins_server"], a["secondary_wins_server"]], e["wins"])
    check(n + " dhcp_client", a["dhcp_client"], e["client"])
    check(n + " type", a["type"], "Ethernet")
    expires = epoch(n + " lease_expires", a["lease_expires"])
    obtained = epoch(n + " lease_obtained", a["lease_obtained"])
    if abs(expires - e["expiry"]) > 2:
        errors.append(f"{n} lease_expires {expires}, the server's lease ends at {e['expiry']}")
    if abs(obtained - (e["expiry"] - int(lease_time))) > 2:
        errors.append(f"{n} lease_obtained {obtained}, the server granted it at "
                      f"{e['expiry'] - int(lease_time)}")
static = adapters.get("vc3")
if static is None:
    errors.append("vc3 missing")
else:
    check("vc3 index", static["index"], int(static_index))
    check("vc3 dhcp_enabled", static["dhcp_enabled"], False)
    check("vc3 ip_address", static["ip_address"], "192.168.80.10")
    for key in ("dhcp_server", "primary_wins_server", "secondary_wins_server",
                "lease_obtained", "lease_expires", "dhcp_client"):
        check("vc3 " + key, static[key], None)
for error in errors:
    print(error)
if errors:
    print(text)
sys.exit(1 if errors else 0)
PY
}

echo "== show --json: the leases the server gave"
check_json "[$(lease_facts 0 dhclient), $(lease_facts 1 dhcpcd)]" || fail "show --json differs"
# dhcpcd's resolv.conf hook reads the name -r as an option of sed's and leaves no servers:
# the resolver settings are checked above, before it runs.
dhcpcd_start -r || fail "dhcpcd got no lease on -r"
wait_for_address -r 5 "$(qv_net 2)." || fail "-r has no address"
check_json "[$(lease_facts 0 dhclient), $(lease_facts 1 dhcpcd), $(lease_facts 2 dhcpcd)]" \
	no-resolver || fail "show --json differs with -r leased"
ok "show --json"

echo "== show: the dialog's labels, no colour through a pipe"
run_ctl show vc1
[ $rc = 0 ] || fail "show vc1 exited with $rc"
grep -Eq '^  DHCP Client +dhcpcd$' "$QV_RUN/ctl.out" || fail "no dhcpcd row: $(cat "$QV_RUN/ctl.out")"
grep -Eq "^  DHCP Server +$(qv_server_ip 1)\$" "$QV_RUN/ctl.out" || fail "no DHCP Server row"
grep -q $'\033' "$QV_RUN/ctl.out" && fail "colour through a pipe"
grep -q 'Host Information' "$QV_RUN/ctl.out" && fail "a named link shows the host block"
ok "show"

echo "== release and renew: the named link alone"
for pair in 1:vc1 2:-r 0:vc0; do
	n=${pair%%:*} ifc=${pair#*:}
	others=$(snapshot | grep -v "^$ifc ")
	releases=$(releases_logged "$n")
	run_ctl release -- "$ifc"
	[ $rc = 0 ] || fail "release $ifc exited with $rc: $(cat "$QV_RUN/ctl.err")"
	[ ! -s "$QV_RUN/ctl.out" ] || fail "release $ifc printed $(cat "$QV_RUN/ctl.out")"
	wait_no_address "$ifc" 5 || fail "$ifc kept its address after release"
	server_wait_log "$n" "DHCPRELEASE\\(vs$n\\)" 3 || fail "no DHCPRELEASE for $ifc"
	[ "$(releases_logged "$n")" -gt "$releases" ] || fail "no new DHCPRELEASE for $ifc"
	[ "$(snapshot | grep -v "^$ifc ")" = "$others" ] || fail "releasing $ifc touched another link"
	run_ctl renew -- "$ifc"
	[ $rc = 0 ] || fail "renew $ifc exited with $rc: $(cat "$QV_RUN/ctl.err")"
	wait_for_address "$ifc" 5 "$(qv_net "$n")." || fail "$ifc has no address after renew"
	[ "$(cat "$QV_RUN/ctl.out")" = "$ifc  $(qv_client_addr "$ifc")" ] ||
		fail "renew $ifc printed '$(cat "$QV_RUN/ctl.out")', the link has $(qv_client_addr "$ifc")"
	[ "$(snapshot | grep -v "^$ifc ")" = "$others" ] || fail "renewing $ifc touched another link"
	ok "$ifc released and renewed alone"
done

echo "== bad input: a reason and a status, nothing changed"
was=$(snapshot)
released=$(releases_logged 0)$(releases_logged 1)$(releases_logged 2)
bad_input() { # STATUS TEXT ARGUMENT...
	local want=$1 text=$2
	shift 2
	run_ctl "$@"
	[ "$rc" = "$want" ] || fail "'$*' exited with $rc, not $want: $(cat "$QV_RUN/ctl.err")"
	grep -qF -- "$text" "$QV_RUN/ctl.err" || fail "'$*' said '$(cat "$QV_RUN/ctl.err")', not '$text'"
}
bad_input 2 "no link named 'vc9'; the links are: -r, vc0, vc1, vc3" release vc9
bad_input 2 "an empty link name" renew ""
bad_input 2 "unknown option '-r'" release -r
bad_input 2 "name the links to change, or give --all" renew
bad_input 1 "vc3: DHCP is not enabled on this adapter" release vc3
bad_input 1 "vc3: DHCP is not enabled on this adapter" renew vc1 vc3
[ "$(snapshot)" = "$was" ] || fail "bad input changed an address"
[ "$(releases_logged 0)$(releases_logged 1)$(releases_logged 2)" = "$released" ] ||
	fail "bad input sent a release"
set +o pipefail
in_client "$ctl" show | head -c1 >/dev/null
statuses=("${PIPESTATUS[@]}")
set -o pipefail
[ "${statuses[0]}" -le 1 ] || fail "show into a closed pipe exited with ${statuses[0]}"
ok "bad input"

echo "== a user with no terminal and no agent: refused at once"
start=$(qv_now)
rc=0
in_client_as nobody setsid -w timeout 60 "$ctl" release vc1 </dev/null >"$QV_RUN/ctl.out" \
	2>"$QV_RUN/ctl.err" || rc=$?
took=$(awk -v a="$start" -v b="$(qv_now)" 'BEGIN { printf "%.1f", b - a }')
[ $rc = 1 ] || fail "nobody's release exited with $rc: $(cat "$QV_RUN/ctl.err")"
grep -q '^quorvelctl: vc1: .' "$QV_RUN/ctl.err" || fail "no reason for vc1: $(cat "$QV_RUN/ctl.err")"
awk -v t="$took" 'BEGIN { exit !(t < 15) }' || fail "nobody's release took $took s"
[ "$(snapshot)" = "$was" ] || fail "nobody's release changed an address"
ok "refused in $took s: $(cat "$QV_RUN/ctl.err")"

echo "ctl_test: all checks passed"
