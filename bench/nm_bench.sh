#!/usr/bin/env bash
# The adapter read with NetworkManager managing the interfaces: N veth links, each
# leased by NetworkManager from a dnsmasq of its own, read by iphlp-dump in the
# client host (tests/netns). Prints per N the median time of one read (host, adapters,
# interface table, as the dialog reads), the round trips to the system bus of the first
# read (what one dialog start pays) and per read over all of them (later reads within a
# second share the first one's answers), and the ratio against the reference of the same
# run: N=1. The round trips must not grow with N, and a start asks each bus service once:
# GetManagedObjects of NetworkManager, Describe of networkd (here the bus daemon answers
# that it has no such name).
# Needs root; NetworkManager comes as in the tests (apt-get download, unpacked).
# usage: bench/nm_bench.sh PATH_TO_IPHLP_DUMP [N...]   (default N: 1 8 32)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dump=$(realpath "${1:?usage: nm_bench.sh PATH_TO_IPHLP_DUMP [N...]}")
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1 8 32)
# shellcheck source=../tests/lib/network.sh
. "$here/../tests/lib/network.sh"
# shellcheck source=../tests/lib/network_daemons.sh
. "$here/../tests/lib/network_daemons.sh"
QV_NM_CACHE=${QV_NM_CACHE:-$(dirname "$dump")/nm-cache}
REPEAT=${REPEAT:-50}

# One network per N: every read sees exactly N NetworkManager links.
measure() { # N
	local n=$1
	(
		nm_links_start "$n"
		net_in_client "$dump" --repeat "$REPEAT" 2>&1 >/dev/null | tail -n 1
	)
}

printf '%6s %12s %10s %18s %22s\n' links "median ms" ratio "trips first read" \
	"bus round trips/read"
reference=
for n in "${sizes[@]}"; do
	line=$(measure "$n")
	median=$(sed -n 's/.*median \([0-9.]*\) ms.*/\1/p' <<<"$line")
	trips=$(sed -n 's/.*bus round trips per run \([0-9.]*\).*/\1/p' <<<"$line")
	first=$(sed -n 's/.*first run \([0-9]*\).*/\1/p' <<<"$line")
	[ -n "$median" ] || { echo "no timing for N=$n: $line" >&2; exit 1; }
	reference=${reference:-$median}
	printf '%6s %12s %10s %18s %22s\n' "$n" "$median" \
		"$(awk -v a="$median" -v b="$reference" 'BEGIN { printf "%.2f", a / b }')" "$first" "$trips"
done
