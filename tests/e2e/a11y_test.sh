#!/usr/bin/env bash
# The real program on a real accessibility bus: what a screen reader hears of the dialog.
# Usage: a11y_test.sh QUORVEL
set -euo pipefail
app=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$launcher" ] && command -v dbus-run-session >/dev/null &&
	/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || {
	echo "SKIP: the accessibility bus (at-spi2-core, python3-pyatspi, dbus) is not installed"
	exit 77
}
if [ -z "${QV_IN_SESSION:-}" ]; then
	# A session bus of this test's own, gone when the test ends.
	exec env QV_IN_SESSION=1 dbus-run-session -- "$0" "$@" 2>&1 | grep -v 'fd limit'
fi
source "$here/xsession.sh"
xsession_start
"$launcher" --launch-immediately >/dev/null 2>&1 &
LAUNCHER_PID=$!
trap 'kill $LAUNCHER_PID 2>/dev/null || true; xsession_stop' EXIT
config=$(mktemp -d)
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 XDG_CONFIG_HOME="$config" "$app" >/dev/null 2>&1 &
APP_PID=$!
wait_window "IP Configuration" 15 >/dev/null || { echo "FAIL: the dialog did not appear"; exit 1; }
/usr/bin/python3 "$here/a11y_check.py" "$(basename "$app")" "$(cat /proc/sys/net/ipv4/ip_forward)"
rm -rf "$config"
