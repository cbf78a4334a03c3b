#!/usr/bin/env bash
# dhcpcd as one manager daemon for every link (its service unit's shape: -b, no interface),
# through the IP Helper layer (iphlp-dump) against dnsmasq on two links: Release of one link
# acts on it alone, Renew brings it back; Release and Renew of both, link by link.
# usage: manager_test.sh PATH_TO_IPHLP_DUMP
set -euo pipefail
# shellcheck source=../lib/network.sh
. "$(dirname "$0")/../lib/network.sh"
dump=$(net_built "${1:?usage: manager_test.sh PATH_TO_IPHLP_DUMP}")
net_init

net_served_pairs 0 1
net_dhcpcd_manager 0 1
i0=$(net_ifindex vc0)
i1=$(net_ifindex vc1)

layer() { net_in_client "$dump" "$@" | tee "$QV_RUN/layer.out" || true; }
code_of() { grep -E '^(release|renew) ' "$QV_RUN/layer.out" | sed -n "${1}p" | cut -d' ' -f3; }
ms_of() { grep -E '^(release|renew) ' "$QV_RUN/layer.out" | sed -n "${1}p" | cut -d' ' -f4; }
stamp1() { net_in_client stat -c %.9Y /var/lib/dhcpcd/vc1.lease; }
manager() { net_in_client cat /run/dhcpcd/pid; }
# dhcpcd 10's manager takes a command on its control socket as often as it is sent one.
many_commands=0
[ "$(net_in_client dhcpcd --version | sed -n '1s/^dhcpcd \([0-9]*\).*/\1/p')" -lt 10 ] || many_commands=1

echo "== release of vc0 through the manager: vc1 untouched"
sleep 1.1 # a request for vc1 would show in its lease file's stamp
vc1_addr=$(net_client_addr vc1)
vc1_stamp=$(stamp1)
layer --release "$i0"
[ "$(code_of 1)" = 0 ] || fail "release answered $(code_of 1)"
net_wait_no_address vc0 3 || fail "vc0 kept $(net_client_addr vc0) after release"
net_server_wait_log 0 'DHCPRELEASE\(vs0\)' 3 || fail "dnsmasq logged no DHCPRELEASE for vc0"
[ "$(net_client_addr vc1)" = "$vc1_addr" ] || fail "vc1 changed: $(net_client_addr vc1)"
[ "$(stamp1)" = "$vc1_stamp" ] || fail "vc1 was asked again"
echo "ok: manager released vc0 alone"

# A released link comes back neither by signal nor by its own tool. dhcpcd 10's manager
# takes it up when asked on its socket, that link alone. dhcpcd 9.4.1's privilege-separated
# control proxy serves one connection in a daemon's life ("ps_ctl_dispatch: cannot handle
# another client"): the layer starts the manager again as its service would, which takes the
# link up again (and asks for vc1's lease again, keeping its address).
echo "== renew of vc0 afterwards: the lease comes back"
manager_pid=$(manager)
sleep 1.1
vc1_stamp=$(stamp1)
layer --renew "$i0"
[ "$(code_of 1)" = 0 ] || fail "renew answered $(code_of 1) after $(ms_of 1) ms"
net_has_address vc0 "$(net_subnet 0)." || fail "vc0 has no lease after renew"
[ "$(net_client_addr vc1)" = "$vc1_addr" ] || fail "vc1 changed: $(net_client_addr vc1)"
if [ $many_commands = 1 ]; then
	[ "$(manager)" = "$manager_pid" ] || fail "the manager was started again"
	[ "$(stamp1)" = "$vc1_stamp" ] || fail "vc1 was asked again by the renewal of released vc0"
fi
echo "ok: manager renewed vc0 in $(ms_of 1) ms"

echo "== renew of a bound link: that link alone"
sleep 1.1
vc1_stamp=$(stamp1)
layer --renew "$i0"
[ "$(code_of 1)" = 0 ] || fail "renew answered $(code_of 1)"
[ "$(stamp1)" = "$vc1_stamp" ] || fail "vc1 was asked again by the renewal of vc0"
echo "ok: manager renewed bound vc0 alone in $(ms_of 1) ms"

# Under dhcpcd 9.4 the command above was the new manager's one: what follows goes to a
# manager that no longer listens, link by link, as Release All and Renew All ask.
echo "== release of both links, then renewal of both"
layer --release "$i0" --release "$i1"
[ "$(code_of 1)" = 0 ] && [ "$(code_of 2)" = 0 ] || fail "release all answered $(code_of 1) $(code_of 2)"
released="$(ms_of 1)+$(ms_of 2)"
net_wait_no_address vc0 3 || fail "vc0 kept its address after Release All"
net_wait_no_address vc1 3 || fail "vc1 kept its address after Release All"
net_server_wait_log 1 'DHCPRELEASE\(vs1\)' 3 || fail "dnsmasq logged no DHCPRELEASE for vc1"
layer --renew "$i0" --renew "$i1"
[ "$(code_of 1)" = 0 ] && [ "$(code_of 2)" = 0 ] || fail "renew all answered $(code_of 1) $(code_of 2)"
net_has_address vc0 "$(net_subnet 0)." || fail "vc0 has no lease after Renew All"
net_has_address vc1 "$(net_subnet 1)." || fail "vc1 has no lease after Renew All"
echo "ok: release all $released ms, renew all $(ms_of 1)+$(ms_of 2) ms"
[ $many_commands = 0 ] || [ "$(manager)" = "$manager_pid" ] || fail "the manager was started again"
[ -n "$(net_client_pids_named dhcpcd)" ] || fail "no dhcpcd left"
[ "$(net_in_client sh -c 'ls /run/dhcpcd/*.pid 2>/dev/null | wc -l')" = 0 ] ||
	fail "a daemon of one link appeared beside the manager"
echo "manager_test: all checks passed"
