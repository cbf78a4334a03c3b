#!/usr/bin/env bash
# dhcpcd as one manager daemon for every link (its service unit's shape: -b, no interface),
# through the IP Helper layer (iphlp-dump) against dnsmasq on two links: Release of one link
# acts on it alone; a Renew that cannot bring the lease back says so within its bound.
# usage: manager_test.sh PATH_TO_IPHLP_DUMP
set -euo pipefail
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
dump=$(qv_built "${1:?usage: manager_test.sh PATH_TO_IPHLP_DUMP}")
qv_init

qv_served_pairs 0 1
# --nodev: udev does not see links in the test's namespaces, and a manager waits for it.
in_client timeout 60 dhcpcd -4 -b --nodev -f "$QV_RUN/dhcpcd.conf" \
	>>"$QV_RUN/dhcpcd.manager.log" 2>&1 || fail "dhcpcd manager did not start"
qv_record_daemon "$QV_C_RUN/dhcpcd/pid"
wait_for_address vc0 20 "$(qv_net 0)." || fail "manager got no lease on vc0"
wait_for_address vc1 20 "$(qv_net 1)." || fail "manager got no lease on vc1"
i0=$(qv_ifindex vc0)

layer() { in_client "$dump" "$@" | tee "$QV_RUN/layer.out" || true; }
code_of() { grep -E '^(release|renew) ' "$QV_RUN/layer.out" | sed -n "${1}p" | cut -d' ' -f3; }
ms_of() { grep -E '^(release|renew) ' "$QV_RUN/layer.out" | sed -n "${1}p" | cut -d' ' -f4; }
stamp1() { in_client stat -c %.9Y /var/lib/dhcpcd/vc1.lease; }

echo "== release of vc0 through the manager: vc1 untouched"
sleep 1.1 # a request for vc1 would show in its lease file's stamp
vc1_addr=$(qv_client_addr vc1)
vc1_stamp=$(stamp1)
layer --release "$i0"
[ "$(code_of 1)" = 0 ] || fail "release answered $(code_of 1)"
wait_no_address vc0 3 || fail "vc0 kept $(qv_client_addr vc0) after release"
server_wait_log 0 'DHCPRELEASE\(vs0\)' 3 || fail "dnsmasq logged no DHCPRELEASE for vc0"
[ "$(qv_client_addr vc1)" = "$vc1_addr" ] || fail "vc1 changed: $(qv_client_addr vc1)"
[ "$(stamp1)" = "$vc1_stamp" ] || fail "vc1 was asked again"
echo "ok: manager released vc0 alone"

# dhcpcd 9.4.1's privilege-separated control proxy serves one connection in a daemon's life
# ("ps_ctl_dispatch: cannot handle another client"), and a released link comes back neither
# by signal nor by its own tool: the renewal must say it failed, within its bound.
echo "== renew of vc0 afterwards: a clear failure within 20 s"
layer --renew "$i0"
code=$(code_of 1)
ms=$(ms_of 1)
if qv_has_address vc0; then
	[ "$code" = 0 ] || fail "vc0 renewed, but the layer answered $code"
	echo "ok: manager renewed vc0 in $ms ms"
else
	[ "$code" != 0 ] || fail "renew answered success without an address on vc0"
	awk -v m="$ms" 'BEGIN { exit !(m < 20000) }' || fail "renew took $ms ms"
	echo "ok: renew of a link the manager released fails ($code) in $ms ms"
fi
[ "$(qv_client_addr vc1)" = "$vc1_addr" ] || fail "vc1 changed: $(qv_client_addr vc1)"
echo "manager_test: all checks passed"
