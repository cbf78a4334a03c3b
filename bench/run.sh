#!/usr/bin/env bash
# Runs the benchmarks from a build folder and prints a report; builds nothing.
# Usage: bench/run.sh [BUILD_DIR]        (default: build/ of this worktree)
# Needs root for the network namespaces it makes (and deletes). The dialogs run under Xvfb
# with openbox when both are installed, else on Qt's offscreen platform;
# BENCH_PLATFORM=offscreen chooses the latter. BENCH_RUNS sets the start-up runs per program
# (15), BENCH_ROUNDS the rounds of the read benchmark (5). Raw samples are kept in
# BUILD_DIR/bench/last-run/. The NetworkManager start-up case needs NetworkManager as the
# netns tests get it (QV_NM_CACHE, default BUILD_DIR/nm-cache); BENCH_NM=0 leaves it out,
# and with it the command-line case against nmcli.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")
build=$(cd "${1:-$source_dir/build}" && pwd)
bin=$build/bench
runs=${BENCH_RUNS:-15}
rounds=${BENCH_ROUNDS:-5}
nm_links=8

for program in "$build/quorvel" "$build/quorvelctl" "$bin/bare-dialog" "$bin/paint-timer" "$bin/iphlp-read" \
  "$bin/netlink-floor" "$bin/spawn-timer"; do
  [ -x "$program" ] || { echo "missing $program: build first (cmake --build $build -j2)" >&2; exit 1; }
done
[ "$(id -u)" -eq 0 ] || { echo "bench/run.sh needs root for its network namespaces" >&2; exit 1; }

out=$bin/last-run
rm -rf "$out"
mkdir -p "$out"
# shellcheck source=../tests/lib/testlib.sh
source "$source_dir/tests/lib/testlib.sh"
scratch=$QV_TMP
# The dialogs keep their settings and runtime files out of the user's own.
export XDG_CONFIG_HOME=$scratch/config XDG_RUNTIME_DIR=$scratch/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

source "$here/netns.sh"
platform=${BENCH_PLATFORM:-xcb}
if [ "$platform" = xcb ] && command -v Xvfb >/dev/null && command -v openbox >/dev/null &&
  command -v xdotool >/dev/null; then
  x_start
  platform_text="xcb on Xvfb with openbox"
else
  platform=offscreen
  export QT_QPA_PLATFORM=offscreen
  platform_text="offscreen"
fi
at_exit bench_netns_cleanup

# median LABEL FILE [FIELD]: the median of a field (the second) of the lines labelled LABEL.
median() {
  awk -v l="$1" -v f="${3:-2}" '$1 == l { print $f }' "$2" | sort -n |
    awk '{ v[NR] = $1 } END { if (NR == 0) { print "nan"; exit }
      print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}
median_rss() { # LABEL FILE: the median peak RSS in MB
  awk -v l="$1" '$1 == l { print $3 }' "$2" | sort -n |
    awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%.1f\n", m / 1024 }'
}
minimum() { awk -v l="$1" '$1 == l && (n++ == 0 || $2 < m) { m = $2 } END { print m }' "$2"; }
size_of() { awk -v l="$1" '$1 == l { print $4; exit }' "$2"; }
count_of() { awk -v l="$1" '$1 == l { n++ } END { print n + 0 }' "$2"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { # VALUE OP LIMIT
  awk -v v="$1" -v op="$2" -v l="$3" 'BEGIN {
    ok = op == "<=" ? v <= l : v >= l; print ok ? "met" : "MISSED" }'
}

in_ns() { ip netns exec "$1" "${@:2}"; }

paint() { # NAMESPACE FILE
  in_ns "$1" "$bin/paint-timer" --runs "$runs" bare="$bin/bare-dialog" quorvel="$build/quorvel" \
    >"$2"
}

# Start-up with NetworkManager leasing nm_links links of the netns tests' client host and
# its system bus, the bare dialog in the same place. A subshell with a scratch folder of its
# own: its clean-up stops only the daemons it started, not this script's X server.
paint_nm() { # FILE CTL_FILE
  (
    QV_TMP=$(mktemp -d)
    # shellcheck disable=SC2016 # expanded at exit
    at_exit 'rm -rf "$QV_TMP"'
    # shellcheck source=../tests/lib/network.sh
    source "$source_dir/tests/lib/network.sh"
    # shellcheck source=../tests/lib/network_daemons.sh
    source "$source_dir/tests/lib/network_daemons.sh"
    QV_NM_CACHE=${QV_NM_CACHE:-$build/nm-cache}
    nm_links_start "$nm_links"
    net_in_client "$bin/paint-timer" --runs "$runs" bare="$bin/bare-dialog" \
      quorvel="$build/quorvel" >"$1"
    # The command line against NetworkManager's own, each showing every device; rounds
    # alternate so that a slow moment of the machine falls on both.
    for _ in $(seq "$rounds"); do
      net_in_client "$bin/spawn-timer" --repeat 4 ctl "$build/quorvelctl" show --json
      net_in_client env LD_LIBRARY_PATH="$QV_NM_LIBS" "$bin/spawn-timer" --repeat 4 nmcli \
        "$QV_NM_ROOT/usr/bin/nmcli" device show
    done >"$2"
  )
}

read_bench() { # NAMESPACE COUNT
  local ns=$1 n=$2 k kc
  case $n in
  1) k=10 kc=4 ;;
  1000) k=6 kc=3 ;;
  *) k=4 kc=2 ;;
  esac
  for _ in $(seq "$rounds"); do
    {
      in_ns "$ns" "$bin/iphlp-read" --repeat "$k"
      in_ns "$ns" "$bin/netlink-floor" --repeat "$k"
      in_ns "$ns" "$bin/spawn-timer" --repeat "$kc" ip ip -j addr show + ip -j -4 route show
      if [ "$n" != 4000 ]; then
        in_ns "$ns" "$bin/spawn-timer" --repeat "$kc" ctl "$build/quorvelctl" show --json
        in_ns "$ns" "$bin/spawn-timer" --repeat "$kc" ipaddr ip -j addr show
      fi
    } >>"$out/read-$n.txt"
  done
}

echo "Quorvel benchmarks  $(date -u '+%Y-%m-%d %H:%M UTC')  kernel $(uname -r), $(nproc) cores"
echo "Qt platform: $platform_text; start-up runs per program: $runs; read rounds: $rounds"
echo

# All namespaces are made first and settle together: deleting one makes the kernel busy
# for seconds, which would fall on the next measurement.
for n in 1 1000 4000; do bench_netns_create "qbench-$$-$n" "$n"; done
paint "qbench-$$-1" "$out/paint-1.txt"
paint "qbench-$$-1000" "$out/paint-1000.txt"
if [ "${BENCH_NM:-1}" != 0 ] && ! paint_nm "$out/paint-nm.txt" "$out/ctl-nm.txt"; then
  echo "The NetworkManager start-up case could not run (see above); the others go on." >&2
  rm -f "$out/paint-nm.txt" "$out/ctl-nm.txt"
fi
declare -A a b c ctl ipaddr
for n in 1 1000 4000; do
  read_bench "qbench-$$-$n" "$n"
  a[$n]=$(median iphlp "$out/read-$n.txt")
  b[$n]=$(median floor "$out/read-$n.txt")
  c[$n]=$(median ip "$out/read-$n.txt")
  ctl[$n]=$(median ctl "$out/read-$n.txt")
  ipaddr[$n]=$(median ipaddr "$out/read-$n.txt")
done
bench_netns_cleanup

echo "Start-up: exec to the end of the first paint, bare Qt dialog against quorvel"
printf '  %-34s %9s %9s %8s\n' "" bare quorvel ratio
paint_rows() { # N FILE TIME_GOAL
  local bt qt bf qf bc qc bm qm r d
  bt=$(median bare "$2")
  qt=$(median quorvel "$2")
  bf=$(minimum bare "$2")
  qf=$(minimum quorvel "$2")
  bc=$(median bare "$2" 5)
  qc=$(median quorvel "$2" 5)
  bm=$(median_rss bare "$2")
  qm=$(median_rss quorvel "$2")
  r=$(ratio "$qt" "$bt")
  d=$(awk -v a="$qm" -v b="$bm" 'BEGIN { printf "%+.1f", a - b }')
  echo "  $1, $(count_of bare "$2")+$(count_of quorvel "$2") runs," \
    "window sizes $(size_of bare "$2") and $(size_of quorvel "$2")"
  printf '  %-34s %9.1f %9.1f %8s   goal <= %s: %s\n' "wall time, median ms" "$bt" "$qt" "$r" \
    "$3" "$(verdict "$r" "<=" "$3")"
  printf '  %-34s %9.1f %9.1f %8s\n' "wall time, fastest run ms" "$bf" "$qf" "$(ratio "$qf" "$bf")"
  printf '  %-34s %9.1f %9.1f %8s\n' "processor time, median ms" "$bc" "$qc" "$(ratio "$qc" "$bc")"
  printf '  %-34s %9s %9s %8s' "peak RSS, median MB" "$bm" "$qm" "$d"
  if [ "$1" = "1000 interfaces" ]; then
    printf '   goal <= +10 MB: %s' "$(verdict "$d" "<=" 10)"
  fi
  echo
}
paint_rows "1 interface" "$out/paint-1.txt" 1.05
paint_rows "1000 interfaces" "$out/paint-1000.txt" 1.15
if [ -s "$out/paint-nm.txt" ]; then
  paint_rows "NetworkManager leasing $nm_links links" "$out/paint-nm.txt" 1.15
fi
echo

echo "Read: (a) GetNetworkParams + GetAdaptersInfo through the layer, (b) rtnetlink floor,"
echo "      (c) ip -j addr show + ip -j -4 route show (median ms)"
printf '  %-12s %10s %10s %10s %8s %8s\n' interfaces "(a) layer" "(b) floor" "(c) ip" "a/b" "a/c"
for n in 1 1000 4000; do
  printf '  %-12s %10.2f %10.3f %10.1f %8s %8s\n' "$n" "${a[$n]}" "${b[$n]}" "${c[$n]}" \
    "$(ratio "${a[$n]}" "${b[$n]}")" "$(ratio "${a[$n]}" "${c[$n]}")"
done
ab=$(ratio "${a[4000]}" "${b[4000]}")
growth=$(ratio "${a[4000]}" "${a[1000]}")
echo "  a/b at 4000 = $ab (goal <= 1.5: $(verdict "$ab" "<=" 1.5))"
echo "  a(4000)/a(1000) = $growth (goal <= 4.5: $(verdict "$growth" "<=" 4.5));" \
  "the floor's own b(4000)/b(1000) = $(ratio "${b[4000]}" "${b[1000]}")"
echo

echo "Command line: quorvelctl show --json against the system's tools (median ms, exec to exit)"
printf '  %-46s %10s %10s %8s\n' "" quorvelctl other ratio
ctl_row() { # LABEL CTL OTHER OP GOAL
  local r
  r=$(ratio "$2" "$3")
  printf '  %-46s %10.1f %10.1f %8s   goal %s %s: %s\n' "$1" "$2" "$3" "$r" "$4" "$5" \
    "$(verdict "$r" "$4" "$5")"
}
ctl_row "1 interface, ip -j addr show" "${ctl[1]}" "${ipaddr[1]}" "<=" 1.5
ctl_row "1000 interfaces, ip -j addr show" "${ctl[1000]}" "${ipaddr[1000]}" "<=" 1.0
if [ -s "$out/ctl-nm.txt" ]; then
  ctl_row "NetworkManager, $nm_links links, nmcli device show" "$(median ctl "$out/ctl-nm.txt")" \
    "$(median nmcli "$out/ctl-nm.txt")" "<=" 1.0
fi
echo
echo "Raw samples: $out"
