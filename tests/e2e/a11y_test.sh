#!/usr/bin/env bash
# The real program on a real accessibility bus: what a screen reader hears of the dialog.
# Usage: a11y_test.sh QUORVEL
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../lib/lib.sh
source "$here/../lib/lib.sh"
app=$(realpath "$1")
need_built "$app"
launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$launcher" ] || fail "$launcher is not installed (at-spi2-core; scripts/deps.sh test installs it)"
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
	fail "python3-pyatspi is not installed (scripts/deps.sh test installs it)"

# The accessibility bus is found through the session bus: both the test's own.
x_start --bus
start_bg "$QV_TMP/at-spi.log" "$launcher" --launch-immediately
start_bg "$QV_TMP/app.log" env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 XDG_CONFIG_HOME="$QV_TMP" "$app"
wait_window "IP Configuration" 15 >/dev/null || fail "the dialog did not appear"
/usr/bin/python3 "$here/a11y_check.py" "$(basename "$app")" "$(cat /proc/sys/net/ipv4/ip_forward)" ||
	fail "the dialog as a screen reader hears it (above)"
