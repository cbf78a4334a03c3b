# Network namespaces for the benchmarks: N ifb links, each up with an IPv4 address of its
# own /24, and a default route through the first. Source it; namespaces made here are
# deleted when the shell exits.
BENCH_NAMESPACES=()

bench_netns_create() { # NAME COUNT
  local name=$1 count=$2
  ip netns add "$name"
  BENCH_NAMESPACES+=("$name")
  awk -v n="$count" 'BEGIN {
      print "link set lo up"
      for (k = 0; k < n; k++) {
        printf "link add bq%d type ifb\n", k
        printf "addr add 10.%d.%d.1/24 dev bq%d\n", int(k / 256), k % 256, k
        printf "link set bq%d up\n", k
      }
      print "route add default via 10.0.0.254 dev bq0"
    }' | ip -n "$name" -batch -
}

bench_netns_cleanup() {
  local name
  for name in "${BENCH_NAMESPACES[@]}"; do ip netns del "$name" 2>/dev/null || true; done
  BENCH_NAMESPACES=()
}
