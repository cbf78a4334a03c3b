#!/usr/bin/env bash
# The programs on the IP Helper layer without a window (quorvelctl, the root helper) load the
# system's libraries alone: no Qt and no ICU is mapped, and what they name themselves is
# libmnl and the C runtime. The C++ runtime is linked in, except in a sanitizer's build, which
# names its own runtime and the shared C++ one. libsystemd is loaded when the bus is first
# asked: quorvelctl loads it for a bus address, whole (no call left without its function), and
# not where no system bus is (as root only: that needs a mount namespace).
# usage: system_only_test.sh BINARY...
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: system_only_test.sh BINARY..." >&2; exit 2; }

allowed='^(libmnl|libm|libc|ld-linux-x86-64)\.so'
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
  [ "$name" = quorvelctl ] || continue

  # LD_DEBUG=files names each library as it is loaded, and what loaded it.
  asked=$({ DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/bus LD_DEBUG=files \
    "$binary" show --json >/dev/null; } 2>&1)
  if ! grep -q 'file=libsystemd.so.0 .*dynamically loaded by' <<<"$asked"; then
    echo "FAIL: $name did not load libsystemd for a bus address"
    status=1
  fi
  if grep -q 'cannot be asked' <<<"$asked"; then
    echo "FAIL: $name could not take sd-bus from libsystemd:"
    grep 'cannot be asked' <<<"$asked"
    status=1
  fi
  if [ "$(id -u)" -eq 0 ]; then
    # The standard socket's folder empty, as on a machine without a system bus. The run says
    # it got that far: a refused unshare or mount must not pass for a check.
    # shellcheck disable=SC2016
    unasked=$(unshare --mount sh -c '
      [ ! -d /run/dbus ] || mount -t tmpfs none /run/dbus || exit
      unset DBUS_SYSTEM_BUS_ADDRESS
      echo "without a system bus"
      { LD_DEBUG=files "$1" show --json >/dev/null; } 2>&1' \
      sh "$binary" 2>&1) || true
    if ! grep -qx 'without a system bus' <<<"$unasked"; then
      echo "FAIL: $name could not be run without a system bus: $unasked"
      status=1
    elif grep -q 'file=libsystemd' <<<"$unasked"; then
      echo "FAIL: $name loaded libsystemd without a system bus"
      status=1
    fi
  else
    echo "$name: not root, the run without a system bus is left out"
  fi
done
[ "$status" -eq 0 ] && echo "PASS: no Qt, no ICU"
exit "$status"
