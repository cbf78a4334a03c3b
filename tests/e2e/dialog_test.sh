#!/usr/bin/env bash
# The real program in a real X server: the dialog opens centred with its title, a keystroke
# closes it, the process ends, and nothing is stored. Without a display it says so in a line.
# Usage: dialog_test.sh QUORVEL ARTIFACT_DIR
set -euo pipefail
app=$1 artifacts=$2
# shellcheck source=../lib/testlib.sh
source "$(dirname "$0")/../lib/testlib.sh"
need_built "$app"
need_tools import
mkdir -p "$artifacts"
config=$QV_TMP/config
mkdir -p "$config"

# No display: one line on stderr, exit status 1, no core dump.
set +e
err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$config" "$app" 2>&1 >/dev/null)
status=$?
set -e
[ "$status" -eq 1 ] || fail "without a display the exit status was $status"
[ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || fail "without a display it printed: $err"
echo "no display: $err"

x_start
start_bg "$artifacts/app.log" env XDG_CONFIG_HOME="$config" "$app"
app_pid=$BG_PID
win=$(wait_window "IP Configuration" 15) || fail "the dialog did not appear"
sleep 0.5
import -window root "$artifacts/dialog.png"

window_geometry "$win"
read -r sw sh < <(xdotool getdisplaygeometry)
cx=$((X + WIDTH / 2)) cy=$((Y + HEIGHT / 2))
echo "window ${WIDTH}x${HEIGHT} at $X,$Y on ${sw}x${sh}"
# The frame's title bar shifts the client area down; allow for it.
[ $((cx - sw / 2)) -ge -30 ] && [ $((cx - sw / 2)) -le 30 ] || fail "not centred horizontally"
[ $((cy - sh / 2)) -ge -40 ] && [ $((cy - sh / 2)) -le 40 ] || fail "not centred vertically"

xdotool windowactivate --sync "$win" key --clearmodifiers Escape
wait_exit "$app_pid" 10 || fail "Esc did not end the process"
[ -z "$(ls -A "$config")" ] || fail "something was stored: $(ls -R "$config")"

# Alt+F4 goes through the window manager's close; the process ends the same way.
start_bg "$artifacts/app.log" env XDG_CONFIG_HOME="$config" "$app"
app_pid=$BG_PID
win=$(wait_window "IP Configuration" 15) || fail "the dialog did not appear again"
xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
wait_exit "$app_pid" 10 || fail "Alt+F4 did not end the process"
echo "PASS: dialog opened centred, closed by Esc and Alt+F4; screenshot in $artifacts/dialog.png"
