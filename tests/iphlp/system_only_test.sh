#!/usr/bin/env bash
# The programs on the IP Helper layer without a window (quorvelctl, the root helper) load the
# system's libraries alone: no Qt and no ICU is mapped, and what they name themselves is
# libmnl, libsystemd and the C and C++ runtimes (and a sanitizer's runtime in such a build).
# usage: system_only_test.sh BINARY...
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: system_only_test.sh BINARY..." >&2; exit 2; }

allowed='^(libmnl|libsystemd|libstdc\+\+|libm|libgcc_s|libc|ld-linux-x86-64|libasan|libubsan)\.so'
status=0
for binary in "$@"; do
  name=${binary##*/}
  if ! mapped=$(ldd "$binary"); then
    echo "FAIL: $name: ldd failed"
    status=1
    continue
  fi
  if unwanted=$(grep -Ei 'libQt|libicu' <<<"$mapped"); then
    echo "FAIL: $name maps Qt or ICU:"
    echo "$unwanted"
    status=1
  fi
  needed=$(LC_ALL=C readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  while read -r library; do
    if ! grep -Eq "$allowed" <<<"$library"; then
      echo "FAIL: $name names $library"
      status=1
    fi
  done <<<"$needed"
  echo "$name: $(wc -l <<<"$mapped") libraries mapped; names $(tr '\n' ' ' <<<"$needed")"
done
[ "$status" -eq 0 ] && echo "PASS: no Qt, no ICU"
exit "$status"
