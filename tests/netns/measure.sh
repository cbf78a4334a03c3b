#!/usr/bin/env bash
# Measures what the DHCP clients do in the test network and how long it takes:
# bind, release and renew for dhclient and dhcpcd, as root and as nobody.
# Not a test: it prints numbers for tests/netns/README.md.
# usage: measure.sh [ROUNDS] [--slow]   (--slow adds the dead-server cases, ~40 s)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
rounds=${1:-5}
slow=${2:-}
# shellcheck source=../lib/network.sh
. "$here/../lib/network.sh"
net_init

net_served_pairs 0 1

declare -A samples
since() { awk -v a="$1" -v b="$(net_now)" 'BEGIN { printf "%.3f", b - a }'; }
timed() { # KEY CMD... (status of CMD in $timed_rc)
	local key=$1 t0
	shift
	t0=$(net_now)
	timed_rc=0
	"$@" >/dev/null 2>&1 || timed_rc=$?
	samples[$key]+="$(since "$t0") "
}
acks() { grep -c "DHCPACK" "$QV_RUN/server.$1.log" || true; }
note() { printf '  %s\n' "$*"; }

for _ in $(seq "$rounds"); do
	timed "dhclient bind (-1, returns bound)" net_dhclient_start vc0
	timed "dhclient -r (release)" net_dhclient_run vc0 -r
	r=$timed_rc
	timed "dhcpcd bind (returns bound)" net_dhcpcd_start vc1
	a=$(acks 1)
	timed "dhcpcd -N (renew, returns)" net_dhcpcd_run vc1 -N
	t0=$(net_now)
	for _ in $(seq 500); do [ "$(acks 1)" -gt "$a" ] && break; sleep 0.01; done
	samples["dhcpcd -N until the server's ACK"]+="$(since "$t0") "
	# A -k within ~20 ms of the renewal is lost (below); not what is measured here.
	sleep 0.2
	timed "dhcpcd -k (release)" net_dhcpcd_run vc1 -k
	k=$timed_rc
done

echo "timings over $rounds rounds (seconds: min median max)"
for key in "${!samples[@]}"; do
	printf '  %-36s %s\n' "$key" "$(tr ' ' '\n' <<<"${samples[$key]}" | sed '/^$/d' | sort -n |
		awk '{v[NR]=$1} END {printf "%.3f %.3f %.3f", v[1], v[int((NR+1)/2)], v[NR]}')"
done | sort

echo "effects"
note "dhclient -r: exit $r; address on vc0: '$(net_client_addr vc0)';" \
	"pid file: $(ls "$QV_C_RUN"/dhclient.vc0.pid 2>/dev/null || echo gone);" \
	"server saw $(grep -c 'DHCPRELEASE(vs0)' "$QV_RUN/server.0.log") RELEASEs in $rounds rounds"
note "dhcpcd -k: exit $k; address on vc1: '$(net_client_addr vc1)';" \
	"lease file: $(ls "$QV_C_DHCPCD"/vc1.lease 2>/dev/null || echo gone);" \
	"daemon: $(ls "$QV_C_RUN"/dhcpcd/vc1-4.pid 2>/dev/null || echo gone);" \
	"server saw $(grep -c 'DHCPRELEASE(vs1)' "$QV_RUN/server.1.log") RELEASEs"
timed "dhclient -r without daemon" net_dhclient_run vc0 -r
note "dhclient -r without a daemon: exit $timed_rc, ${samples["dhclient -r without daemon"]}s"
timed "dhcpcd -k without daemon" net_dhcpcd_run vc1 -k
note "dhcpcd -k without a daemon: exit $timed_rc"

echo "dhcpcd -k right after a renewal (-N, lease file rewritten)"
for delay in 0 0.02 0.05; do
	lost=0
	for _ in 1 2 3 4 5; do
		net_dhcpcd_start vc1
		sleep 0.2
		m=$(stat -c %y "$QV_C_DHCPCD/vc1.lease")
		net_dhcpcd_run vc1 -N >/dev/null 2>&1
		for _ in $(seq 500); do [ "$(stat -c %y "$QV_C_DHCPCD/vc1.lease")" != "$m" ] && break; sleep 0.002; done
		sleep "$delay"
		net_in_client timeout 1 dhcpcd -4 -k -- vc1 >/dev/null 2>&1 || true
		if ! net_wait_no_address vc1 0.5 2>/dev/null; then
			lost=$((lost + 1))
			net_dhcpcd_run vc1 -k >/dev/null 2>&1 || true
		fi
	done
	note "-k ${delay} s after the lease file changed: release lost $lost of 5"
done

echo "as nobody (clients running)"
net_dhclient_start vc0
net_dhcpcd_start vc1
nobody_try() { # LABEL CMD...
	local label=$1 rc=0 out
	shift
	out=$(net_in_client_as nobody "$@" 2>&1) || rc=$?
	note "$label: exit $rc: $(tail -n1 <<<"$out")"
}
nobody_try "dhclient -r" dhclient -r -v -cf "$QV_CONF/dhclient.conf" \
	-pf /run/dhclient.vc0.pid -lf /var/lib/dhcp/dhclient.vc0.leases vc0
nobody_try "dhcpcd -4 -k" dhcpcd -4 -k -- vc1
nobody_try "dhcpcd -4 -N" dhcpcd -4 -N -- vc1
nobody_try "dhcpcd -4 -U" dhcpcd -4 -U -- vc1
note "addresses afterwards: vc0 '$(net_client_addr vc0)', vc1 '$(net_client_addr vc1)'"

echo "renew dhclient by -x then -1"
timed "dhclient -x" net_dhclient_run vc0 -x
note "-x: exit $timed_rc, ${samples["dhclient -x"]}s, address '$(net_client_addr vc0)'"
timed "dhclient -1 again" net_dhclient_start vc0
note "-1: exit $timed_rc, ${samples["dhclient -1 again"]}s," \
	"$(grep -c '^lease' "$QV_C_DHCP/dhclient.vc0.leases") blocks in the lease file"

if [ "$slow" = --slow ]; then
	echo "server dead"
	net_server_stop 0
	net_server_stop 1
	net_dhclient_run vc0 -x || true
	net_dhcpcd_run vc1 -x >/dev/null 2>&1 || true
	timed "dead dhclient -1" net_dhclient_start vc0
	note "dhclient -1 with an unexpired lease on file: exit $timed_rc, ${samples["dead dhclient -1"]}s"
	rm -f "$QV_C_DHCP/dhclient.vc0.leases"
	timed "dead dhclient -1 fresh" net_dhclient_start vc0
	note "dhclient -1 with no lease on file: exit $timed_rc, ${samples["dead dhclient -1 fresh"]}s"
	timed "dead dhcpcd" net_dhcpcd_start vc1 -t 5
	note "dhcpcd -t 5: exit $timed_rc, ${samples["dead dhcpcd"]}s, address '$(net_client_addr vc1)'"
fi
