# shellcheck shell=bash
# Network namespaces for the benchmarks: N ifb links, each up with an IPv4 address of its
# own /24, and a default route through the first. Source it and call bench_netns_cleanup
# before the shell exits.
#
# The links keep their IPv6 link-local addresses, as on a real host, but without duplicate
# address detection and router solicitations: those run for seconds after the links come up,
# holding the kernel's routing lock that every dump needs, and would time them instead.
BENCH_NAMESPACES=()

bench_netns_create() { # NAME COUNT
  local name=$1 count=$2
  ip netns add "$name"
  BENCH_NAMESPACES+=("$name")
  ip netns exec "$name" sysctl -q -w net.ipv6.conf.default.accept_dad=0 \
    net.ipv6.conf.default.router_solicitations=0 >/dev/null
  awk -v n="$count" 'BEGIN {
      print "link set lo up"
      for (k = 0; k < n; k++) {
        printf "link add bq%d type ifb\n", k
        printf "addr add 10.%d.%d.1/24 dev bq%d\n", int(k / 256), k % 256, k
        printf "link set bq%d up\n", k
      }
      print "route add default via 10.0.0.254 dev bq0"
    }' | ip -n "$name" -batch -
  bench_netns_settle "$name"
}

# Waits until the kernel has no work left from bringing the links up: no tentative address
# and multicast reports sent (they go out a second or two after a link comes up).
bench_netns_settle() { # NAME
  for _ in $(seq 50); do
    [ -z "$(ip -n "$1" -6 addr show tentative)" ] && break
    sleep 0.1
  done
  sleep 3
}

bench_netns_cleanup() {
  local name
  for name in "${BENCH_NAMESPACES[@]}"; do ip netns del "$name" 2>/dev/null || true; done
  BENCH_NAMESPACES=()
}
