#!/usr/bin/env bash
# The programs on the IP Helper layer without a window (quorvelctl, the root helper) load the
# system's libraries alone: no Qt and no ICU is mapped, and what they name themselves is
# libmnl, libsystemd and the C runtime. The C++ runtime is linked in, except in a sanitizer's
# build, which names its own runtime and the shared C++ one.
# usage: system_only_test.sh BINARY...
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: system_only_test.sh BINARY..." >&2; exit 2; }

allowed='^(libmnl|libsystemd|libm|libc|ld-linux-x86-64)\.so'
sanitizer_allowed='^(libstdc\+\+|libgcc_s|libasan|libubsan)\.so'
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
  permitted=$allowed
  grep -q '^libasan' <<<"$needed" && permitted="$allowed|$sanitizer_allowed"
  while read -r library; do
    if ! grep -Eq "$permitted" <<<"$library"; then
      echo "FAIL: $name names $library"
      status=1
    fi
  done <<<"$needed"
  echo "$name: $(wc -l <<<"$mapped") libraries mapped; names $(tr '\n' ' ' <<<"$needed")"
done
[ "$status" -eq 0 ] && echo "PASS: no Qt, no ICU"
exit "$status"
