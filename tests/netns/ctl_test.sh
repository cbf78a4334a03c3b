#!/usr/bin/env bash
# quorvelctl against dnsmasq and the real clients, each link leased by its own client:
#   vc0  root dhclient (ifupdown's paths)   vc1  dhcpcd, per-interface
#   -r   dhcpcd on a link named "-r"        vc3  static: two IPv4 addresses and an IPv6 one
#   vc4  switched off
# show --json reports what the server handed out and every address the kernel has, as the
# schema describes; release and renew change the named link alone; bad input changes nothing
# and says so by its status; a user with no terminal and no agent is refused at once (4); a
# NetBIOS scope full of terminal controls from a rogue server reaches neither the terminal
# nor a JSON parser as a control.
# usage: ctl_test.sh PATH_TO_QUORVELCTL
set -euo pipefail
# shellcheck source=../lib/network.sh
. "$(dirname "$0")/../lib/network.sh"
ctl=$(net_built_for_users "${1:?usage: ctl_test.sh PATH_TO_QUORVELCTL}")
net_init

net_served_pairs 0 1
net_add_pair 2 -r
net_server_start 2
net_add_pair 3
ip -n "$QV_CNS" addr add 192.168.80.10/24 dev vc3
ip -n "$QV_CNS" addr add 192.168.80.11/24 dev vc3
ip -n "$QV_CNS" -6 addr add fd00:80::10/64 dev vc3 nodad
net_add_pair 4
ip -n "$QV_CNS" link set vc4 down
schema=$(dirname "$0")/../../ctl/quorvelctl.schema.json
check_schema=$(dirname "$0")/../ctl/check_schema.py
net_dhclient_start vc0 || fail "dhclient got no lease on vc0"
net_dhcpcd_start vc1 || fail "dhcpcd got no lease on vc1"
for n in 0 1; do
	net_wait_address "$(net_client_if $n)" 5 "$(net_subnet $n)." || fail "pair $n has no address"
done

ok() { echo "ok: $*"; }
# Runs quorvelctl in the client host: its output in $QV_RUN/ctl.out and .err, its status
# in $rc.
run_ctl() {
	rc=0
	net_in_client "$ctl" "$@" >"$QV_RUN/ctl.out" 2>"$QV_RUN/ctl.err" || rc=$?
}
snapshot() { ip -n "$QV_CNS" -4 -o addr show | awk '{ print $2, $4 }' | sort; }
releases_logged() { grep -c "DHCPRELEASE(vs$1)" "$QV_RUN/server.$1.log" || true; }

# The document against dnsmasq's lease lines: the expected facts per link as JSON.
lease_facts() { # N CLIENT
	local n=$1 ifc mac lease expiry ip
	ifc=$(net_client_if "$n")
	mac=$(net_client_mac "$n")
	lease=$(net_server_lease_required "$n")
	read -r expiry _ ip _ <<<"$lease"
	printf '{"name": "%s", "index": %s, "mac": "%s", "ip": "%s", "router": "%s", "server": "%s",
	  "wins": ["%s", "%s"], "expiry": %s, "client": "%s"}' "$ifc" "$(net_ifindex "$ifc")" \
		"$(tr a-f: A-F- <<<"$mac")" "$ip" "$(net_router "$n")" "$(net_server_ip "$n")" \
		"$(net_wins1 "$n")" "$(net_wins2 "$n")" "$expiry" "$2"
}

# show --json in another time zone against the leases in expected (a JSON list of
# lease_facts); the host's resolver settings too unless told not to.
check_json() { # EXPECTED [no-resolver]
	rc=0
	net_in_client env TZ='<+0530>-5:30' "$ctl" show --json >"$QV_RUN/ctl.json" 2>"$QV_RUN/ctl.err" || rc=$?
	[ $rc = 0 ] || fail "show --json exited with $rc: $(cat "$QV_RUN/ctl.err")"
	/usr/bin/python3 "$check_schema" "$schema" "$QV_RUN/ctl.json" || fail "show --json against the schema"
	python3 - "$QV_RUN/ctl.json" "$1" "${2:-}" "$QV_LEASE_TIME" "$(net_ifindex vc3)" \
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
check("node_type", host["node_type"], "hybrid")
check("node_type_text", host["node_type_text"], "Hybrid")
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
    check(n + " type", a["type"], "ethernet")
    check(n + " operstate", a["operstate"], "up")
    expires = epoch(n + " lease_expires", a["lease_expires"])
    obtained = epoch(n + " lease_obtained", a["lease_obtained"])
    check(n + " epochs", [a["lease_obtained_epoch"], a["lease_expires_epoch"]], [obtained, expires])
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
                "lease_obtained", "lease_expires", "dhcp_client", "default_gateway"):
        check("vc3 " + key, static[key], None)
    check("vc3 operstate", static["operstate"], "up")
    check("vc3 mtu", static["mtu"], 1500)
    found = [(x["family"], x["address"], x["prefix"], x["scope"]) for x in static["addresses"]]
    ipv4 = [x for x in found if x[0] == "ipv4"]
    check("vc3 IPv4 addresses", ipv4, [("ipv4", "192.168.80.10", 24, "global"),
                                        ("ipv4", "192.168.80.11", 24, "global")])
    if ("ipv6", "fd00:80::10", 64, "global") not in found:
        errors.append(f"vc3 has no fd00:80::10/64: {found}")
    if not any(x[0] == "ipv6" and x[3] == "link" for x in found):
        errors.append(f"vc3 has no link-local IPv6 address: {found}")
    if found.index(ipv4[-1]) > min(i for i, x in enumerate(found) if x[0] == "ipv6"):
        errors.append(f"vc3: IPv4 addresses do not come first: {found}")
    flags = {x["address"]: x["flags"] for x in static["addresses"]}
    check("vc3 flags", [flags["192.168.80.10"], flags["192.168.80.11"]],
          [["permanent"], ["permanent", "secondary"]])
down = adapters.get("vc4")
if down is None:
    errors.append("vc4 missing")
else:
    check("vc4 operstate", down["operstate"], "down")
    check("vc4 ip_address", down["ip_address"], None)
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
net_dhcpcd_start -r || fail "dhcpcd got no lease on -r"
net_wait_address -r 5 "$(net_subnet 2)." || fail "-r has no address"
check_json "[$(lease_facts 0 dhclient), $(lease_facts 1 dhcpcd), $(lease_facts 2 dhcpcd)]" \
	no-resolver || fail "show --json differs with -r leased"
ok "show --json"

echo "== show: the dialog's labels, no colour through a pipe"
run_ctl show vc1
[ $rc = 0 ] || fail "show vc1 exited with $rc"
grep -Eq '^  DHCP Client +dhcpcd$' "$QV_RUN/ctl.out" || fail "no dhcpcd row: $(cat "$QV_RUN/ctl.out")"
grep -Eq "^  DHCP Server +$(net_server_ip 1)\$" "$QV_RUN/ctl.out" || fail "no DHCP Server row"
grep -q $'\033' "$QV_RUN/ctl.out" && fail "colour through a pipe"
grep -q 'Host Information' "$QV_RUN/ctl.out" && fail "a named link shows the host block"
grep -Eq "^  Lease Expires +[0-9-]+ [0-9:]+ [A-Z+0-9-]+ \(in [0-9]+ (min|s|h [0-9]+ min)\)\$" "$QV_RUN/ctl.out" ||
	fail "no lease expiry with its zone and time left: $(cat "$QV_RUN/ctl.out")"
run_ctl show vc3 vc4
grep -Eq '^  Link State +up, MTU 1500$' "$QV_RUN/ctl.out" || fail "no link state for vc3: $(cat "$QV_RUN/ctl.out")"
grep -Eq '^  Addresses +192\.168\.80\.10/24 global, permanent$' "$QV_RUN/ctl.out" ||
	fail "no first address line for vc3: $(cat "$QV_RUN/ctl.out")"
grep -Eq '^ +fd00:80::10/64 global, permanent$' "$QV_RUN/ctl.out" ||
	fail "no IPv6 address line for vc3: $(cat "$QV_RUN/ctl.out")"
grep -Eq '^  Link State +down, MTU 1500$' "$QV_RUN/ctl.out" || fail "vc4 is not down: $(cat "$QV_RUN/ctl.out")"
# A link named by its index.
run_ctl --json=short show "$(net_ifindex vc3)"
[ $rc = 0 ] && grep -q '"name":"vc3"' "$QV_RUN/ctl.out" || fail "vc3 by its index: $(cat "$QV_RUN/ctl.out" "$QV_RUN/ctl.err")"
ok "show"

echo "== release and renew: the named link alone"
for pair in 1:vc1 2:-r 0:vc0; do
	n=${pair%%:*} ifc=${pair#*:}
	others=$(snapshot | grep -v "^$ifc ")
	releases=$(releases_logged "$n")
	run_ctl release -- "$ifc"
	[ $rc = 0 ] || fail "release $ifc exited with $rc: $(cat "$QV_RUN/ctl.err")"
	[ ! -s "$QV_RUN/ctl.out" ] || fail "release $ifc printed $(cat "$QV_RUN/ctl.out")"
	net_wait_no_address "$ifc" 5 || fail "$ifc kept its address after release"
	net_server_wait_log "$n" "DHCPRELEASE\\(vs$n\\)" 3 || fail "no DHCPRELEASE for $ifc"
	[ "$(releases_logged "$n")" -gt "$releases" ] || fail "no new DHCPRELEASE for $ifc"
	[ "$(snapshot | grep -v "^$ifc ")" = "$others" ] || fail "releasing $ifc touched another link"
	run_ctl renew -- "$ifc"
	[ $rc = 0 ] || fail "renew $ifc exited with $rc: $(cat "$QV_RUN/ctl.err")"
	net_wait_address "$ifc" 5 "$(net_subnet "$n")." || fail "$ifc has no address after renew"
	[ "$(cat "$QV_RUN/ctl.out")" = "$ifc  $(net_client_addr "$ifc")" ] ||
		fail "renew $ifc printed '$(cat "$QV_RUN/ctl.out")', the link has $(net_client_addr "$ifc")"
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
bad_input 2 "invalid option -- 'r'" release -r
bad_input 2 "name the links to change, or give --all" renew
bad_input 3 "vc3: DHCP is not enabled on this adapter" release vc3
bad_input 3 "vc3: DHCP is not enabled on this adapter" renew vc1 vc3
[ "$(snapshot)" = "$was" ] || fail "bad input changed an address"
[ "$(releases_logged 0)$(releases_logged 1)$(releases_logged 2)" = "$released" ] ||
	fail "bad input sent a release"
# A reader that goes away: status 1, not a word. The document is larger than a pipe holds, so
# quorvelctl is still writing when head has gone.
set +o pipefail
net_in_client "$ctl" --json=pretty show 2>"$QV_RUN/pipe.err" | head -c1 >/dev/null
statuses=("${PIPESTATUS[@]}")
set -o pipefail
[ "${statuses[0]}" -le 1 ] || fail "show into a closed pipe exited with ${statuses[0]}"
[ ! -s "$QV_RUN/pipe.err" ] || fail "show into a closed pipe said: $(cat "$QV_RUN/pipe.err")"
ok "bad input"

echo "== a user with no terminal and no agent: refused at once"
start=$(net_now)
rc=0
net_in_client_as nobody setsid -w timeout 60 "$ctl" release vc1 </dev/null >"$QV_RUN/ctl.out" \
	2>"$QV_RUN/ctl.err" || rc=$?
took=$(awk -v a="$start" -v b="$(net_now)" 'BEGIN { printf "%.1f", b - a }')
[ $rc = 4 ] || fail "nobody's release exited with $rc, not 4: $(cat "$QV_RUN/ctl.err")"
grep -q '^quorvelctl: vc1: not authorised: polkit did not allow [a-z.]*dhcp ' "$QV_RUN/ctl.err" ||
	fail "no reason naming the action for vc1: $(cat "$QV_RUN/ctl.err")"
awk -v t="$took" 'BEGIN { exit !(t < 15) }' || fail "nobody's release took $took s"
[ "$(snapshot)" = "$was" ] || fail "nobody's release changed an address"
ok "refused in $took s: $(cat "$QV_RUN/ctl.err")"

echo "== --no-ask-password: refused at once, with a terminal, and the document says why"
rc=0
net_in_client_as nobody script -qec "timeout 60 $ctl --no-ask-password --json=short renew vc1" \
	/dev/null >"$QV_RUN/ctl.out" 2>"$QV_RUN/ctl.err" || rc=$?
[ $rc = 4 ] || fail "renew --no-ask-password exited with $rc, not 4: $(cat "$QV_RUN/ctl.out" "$QV_RUN/ctl.err")"
grep -q '"result":{"ok":false,"error":"not_authorised"' "$QV_RUN/ctl.out" ||
	fail "no not_authorised result: $(cat "$QV_RUN/ctl.out")"
grep -q 'Password:' "$QV_RUN/ctl.out" && fail "asked for a password: $(cat "$QV_RUN/ctl.out")"
[ "$(snapshot)" = "$was" ] || fail "--no-ask-password changed an address"
ok "--no-ask-password"

echo "== a rogue server's NetBIOS scope: no control reaches the terminal, the document parses"
# A, ESC [31m, CSI 2J, OSC 0;x BEL, a byte that is not UTF-8, B.
rogue=41:1b:5b:33:31:6d:c2:9b:32:4a:c2:9d:30:3b:78:07:ff:42
net_server_stop 0
QV_SCOPE=$rogue net_server_start 0
run_ctl renew vc0
[ $rc = 0 ] || fail "renew vc0 from the rogue server exited with $rc: $(cat "$QV_RUN/ctl.err")"
run_ctl show
[ $rc = 0 ] || fail "show with the rogue scope exited with $rc"
grep -Eq '^  NetBIOS Scope Id +A\\x1b\[31m\\x9b2J\\x9d0;x\\x07\\xFFB$' "$QV_RUN/ctl.out" ||
	fail "the scope is not shown escaped: $(grep 'Scope' "$QV_RUN/ctl.out" | od -c | head)"
LC_ALL=C grep -q $'[\x01-\x08\x0b-\x1f\x7f]' "$QV_RUN/ctl.out" && fail "a C0 control reached the terminal"
grep -q $'\xc2[\x80-\x9f]' "$QV_RUN/ctl.out" && fail "a C1 control reached the terminal"
iconv -f UTF-8 -t UTF-8 "$QV_RUN/ctl.out" >/dev/null || fail "the text view is not UTF-8"
run_ctl show --json
/usr/bin/python3 "$check_schema" "$schema" "$QV_RUN/ctl.out" || fail "the rogue scope's document"
/usr/bin/python3 - "$QV_RUN/ctl.out" <<'PY' || fail "the rogue scope's bytes were not kept"
import json, sys
host = json.load(open(sys.argv[1], encoding="utf-8"))["host"]
want = bytes.fromhex("411b5b33316dc29b324ac29d303b7807ff42")
sys.exit(0 if bytes(host["scope_id_bytes"]) == want else f"scope_id_bytes {host.get('scope_id_bytes')}")
PY
ok "rogue scope"

echo "ctl_test: all checks passed"
