#!/usr/bin/env bash
# Runs the benchmarks from a build folder and prints a report; builds nothing.
# Usage: bench/run.sh [BUILD_DIR]        (default: build/ of this worktree)
# Needs root for the network namespaces it makes (and deletes). The dialogs run under Xvfb
# with openbox when both are installed, else on Qt's offscreen platform;
# BENCH_PLATFORM=offscreen chooses the latter. BENCH_RUNS sets the start-up runs per program
# (15), BENCH_ROUNDS the rounds of the read benchmark (3). Raw samples are kept in
# BUILD_DIR/bench/last-run/.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")
build=$(cd "${1:-$source_dir/build}" && pwd)
bin=$build/bench
runs=${BENCH_RUNS:-15}
rounds=${BENCH_ROUNDS:-3}

for program in "$build/quorvel" "$bin/bare-dialog" "$bin/paint-timer" "$bin/iphlp-read" \
  "$bin/netlink-floor" "$bin/spawn-timer"; do
  [ -x "$program" ] || { echo "missing $program: build first (cmake --build $build -j2)" >&2; exit 1; }
done
[ "$(id -u)" -eq 0 ] || { echo "bench/run.sh needs root for its network namespaces" >&2; exit 1; }

out=$bin/last-run
rm -rf "$out"
mkdir -p "$out"
scratch=$(mktemp -d)
# The dialogs keep their settings and runtime files out of the user's own.
export XDG_CONFIG_HOME=$scratch/config XDG_RUNTIME_DIR=$scratch/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

source "$here/netns.sh"
platform=${BENCH_PLATFORM:-xcb}
if [ "$platform" = xcb ] && command -v Xvfb >/dev/null && command -v openbox >/dev/null &&
  command -v xdotool >/dev/null; then
  source "$source_dir/tests/e2e/xsession.sh"
  xsession_start
  platform_text="xcb on Xvfb with openbox"
else
  platform=offscreen
  export QT_QPA_PLATFORM=offscreen
  platform_text="offscreen"
fi
cleanup() {
  bench_netns_cleanup
  if declare -F xsession_stop >/dev/null; then xsession_stop; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# median LABEL FILE...: the median of the second field of the lines labelled LABEL.
median() {
  local label=$1
  shift
  awk -v l="$label" '$1 == l { print $2 }' "$@" | sort -n |
    awk '{ v[NR] = $1 } END { if (NR == 0) { print "nan"; exit }
      print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}
median_rss() { # LABEL FILE: the median peak RSS in MB
  awk -v l="$1" '$1 == l { print $3 }' "$2" | sort -n |
    awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%.1f\n", m / 1024 }'
}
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

read_bench() { # NAMESPACE COUNT
  local ns=$1 n=$2 k kc
  case $n in
  1) k=20 kc=10 ;;
  1000) k=10 kc=5 ;;
  *) k=5 kc=3 ;;
  esac
  for _ in $(seq "$rounds"); do
    in_ns "$ns" "$bin/iphlp-read" --repeat "$k" >>"$out/read-$n.txt"
    in_ns "$ns" "$bin/netlink-floor" --repeat "$k" >>"$out/read-$n.txt"
    in_ns "$ns" "$bin/spawn-timer" --repeat "$kc" ip ip -j addr show + ip -j -4 route show \
      >>"$out/read-$n.txt"
  done
}

echo "Quorvel benchmarks  $(date -u '+%Y-%m-%d %H:%M UTC')  kernel $(uname -r), $(nproc) cores"
echo "Qt platform: $platform_text; start-up runs per program: $runs; read rounds: $rounds"
echo

declare -A a b c
for n in 1 1000 4000; do
  ns=qbench-$$-$n
  bench_netns_create "$ns" "$n"
  [ "$n" = 1 ] && paint "$ns" "$out/paint-1.txt"
  read_bench "$ns" "$n"
  [ "$n" = 1000 ] && paint "$ns" "$out/paint-1000.txt"
  bench_netns_cleanup
  a[$n]=$(median iphlp "$out/read-$n.txt")
  b[$n]=$(median floor "$out/read-$n.txt")
  c[$n]=$(median ip "$out/read-$n.txt")
done

echo "Start-up: exec to the end of the first paint (median ms) and peak RSS (median MB)"
printf '  %-34s %9s %9s %7s %9s %9s %9s\n' "" "bare ms" "quorvel" "ratio" "bare MB" "quorvel" "delta"
paint_rows() { # N FILE TIME_GOAL
  local bt qt bm qm r d
  bt=$(median bare "$2")
  qt=$(median quorvel "$2")
  bm=$(median_rss bare "$2")
  qm=$(median_rss quorvel "$2")
  r=$(ratio "$qt" "$bt")
  d=$(awk -v a="$qm" -v b="$bm" 'BEGIN { printf "%+.1f", a - b }')
  printf '  %-34s %9.1f %9.1f %7s %9s %9s %9s\n' "$1 interface(s), $(count_of bare "$2")+$(count_of quorvel "$2") runs" \
    "$bt" "$qt" "$r" "$bm" "$qm" "$d"
  printf '  %-34s sizes: bare %s, quorvel %s; time goal <= %s: %s' "" "$(size_of bare "$2")" \
    "$(size_of quorvel "$2")" "$3" "$(verdict "$r" "<=" "$3")"
  if [ "$1" = 1000 ]; then
    printf '; memory goal <= +10 MB: %s' "$(verdict "$d" "<=" 10)"
  fi
  echo
  paint_ratio[$1]=$r
}
declare -A paint_ratio
paint_rows 1 "$out/paint-1.txt" 1.1
paint_rows 1000 "$out/paint-1000.txt" 1.3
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
echo "  a(4000)/a(1000) = $growth (goal <= 4.5: $(verdict "$growth" "<=" 4.5))"
echo
echo "Raw samples: $out"
