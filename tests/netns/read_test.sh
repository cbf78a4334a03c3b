#!/usr/bin/env bash
# Reads a client host with three adapters through iphlp-dump and compares
# every field with what the DHCP server handed out:
#   vc0  leased by ISC dhclient
#   vc1  leased by dhcpcd
#   vc2  static address, no DHCP client
# The dump runs as root and as an unprivileged user: the dialog is started by
# a user, and dhcpcd's lease file is readable by root only.
# usage: read_test.sh PATH_TO_IPHLP_DUMP
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../lib/network.sh
. "$here/../lib/network.sh"
dump=$(net_built_for_users "${1:?usage: read_test.sh PATH_TO_IPHLP_DUMP}")
net_init

net_served_pairs 0 1
net_add_pair 2
ip -n "$QV_CNS" addr add 192.168.79.10/24 dev vc2
# The opposite of the machine's setting: a value read from the wrong namespace shows.
routing=$((1 - $(cat /proc/sys/net/ipv4/ip_forward)))
net_in_client sysctl -qw net.ipv4.ip_forward="$routing"

started0=$(net_now)
net_dhclient_start vc0 || fail "dhclient got no lease on vc0"
bound0=$(net_now)
started1=$(net_now)
net_dhcpcd_start vc1 || fail "dhcpcd got no lease on vc1"
bound1=$(net_now)
net_wait_address vc0 5 "$(net_subnet 0)." || fail "vc0 has no address"
net_wait_address vc1 5 "$(net_subnet 1)." || fail "vc1 has no address"

mac_text() { tr a-f A-F <<<"$1" | tr : -; }

# One adapter of the expected JSON, from dnsmasq's lease line for its MAC.
dhcp_adapter() { # N CLIENT STARTED BOUND
	local n=$1 ifc mac lease expiry ip
	ifc=$(net_client_if "$n")
	mac=$(net_client_mac "$n")
	lease=$(net_server_lease_required "$n")
	read -r expiry _ ip _ <<<"$lease"
	[ "$(net_client_addr "$ifc")" = "$ip" ] ||
		fail "$ifc has $(net_client_addr "$ifc"), the server leased $ip"
	printf '{"name": "%s", "client": "%s", "Index": %s, "Address": "%s", "IpAddress": "%s",
	  "IpMask": "255.255.255.0", "Gateway": "%s", "DhcpServer": "%s", "Wins": ["%s", "%s"],
	  "ServerExpiry": %s, "LeaseTime": %s, "StartedAt": %s, "BoundAt": %s}' \
		"$ifc" "$2" "$(net_ifindex "$ifc")" "$(mac_text "$mac")" "$ip" "$(net_router "$n")" \
		"$(net_server_ip "$n")" "$(net_wins1 "$n")" "$(net_wins2 "$n")" "$expiry" \
		"$QV_LEASE_TIME" "$3" "$4"
}

cat >"$QV_RUN/expected.json" <<EOF
{"host": {"HostName": "$QV_HOSTNAME", "DomainName": "$QV_DOMAIN",
          "DnsServers": ["$QV_DNS1", "$QV_DNS2"], "NodeType": $QV_NODETYPE,
          "ScopeId": "$QV_SCOPE", "EnableRouting": $routing},
 "adapters": [
  $(dhcp_adapter 0 dhclient "$started0" "$bound0"),
  $(dhcp_adapter 1 dhcpcd "$started1" "$bound1"),
  {"name": "vc2", "client": "static", "Index": $(net_ifindex vc2),
   "Address": "$(mac_text "$(net_client_mac 2)")", "IpAddress": "192.168.79.10",
   "IpMask": "255.255.255.0"}
 ]}
EOF

status=0
for user in root nobody; do
	out=$QV_RUN/dump.$user.json
	if [ $user = root ]; then
		net_in_client "$dump" >"$out" 2>"$QV_RUN/dump.$user.log" || rc=$?
	else
		net_in_client_as "$user" "$dump" >"$out" 2>"$QV_RUN/dump.$user.log" || rc=$?
	fi
	if [ "${rc:-0}" -ne 0 ]; then
		echo "iphlp-dump as $user exited with $rc: $(cat "$QV_RUN/dump.$user.log")"
		status=1
		unset rc
		continue
	fi
	if ! report=$(python3 "$here/read_check.py" "$QV_RUN/expected.json" "$out"); then
		echo "iphlp-dump as $user:"
		echo "  ${report//$'\n'/$'\n'  }"
		status=1
	fi
done
if [ $status -ne 0 ]; then
	echo "expected: $(cat "$QV_RUN/expected.json")"
	echo "dump (root): $(cat "$QV_RUN/dump.root.json" 2>/dev/null)"
fi
exit $status
