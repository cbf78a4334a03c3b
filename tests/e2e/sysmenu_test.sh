#!/usr/bin/env bash
# The window menu in a real X server with a window manager, driven by real input events: the
# right button, the Menu key and Shift+F10 open it; its always-on-top item sets the window
# manager's "above" state and is stored; the next start comes up above with the item checked;
# Move moves the window with the pointer; About opens the About box over the dialog, whose
# link hands its address to the desktop's opener, and Esc closes it. Screenshots go to the
# artifacts folder.
# Usage: sysmenu_test.sh QUORVEL ARTIFACT_DIR
set -euo pipefail
app=$1 artifacts=$2
# shellcheck source=../lib/testlib.sh
source "$(dirname "$0")/../lib/testlib.sh"
need_built "$app"
need_tools import
mkdir -p "$artifacts"

work=$QV_TMP
config=$work/config
store=$config/Omrik/$(basename "$app").conf
mkdir -p "$config" "$work/data"
# The browser xdg-open falls back to: it writes down what it was asked to open.
cat >"$work/browser" <<EOF
#!/bin/sh
printf '%s\n' "\$1" >>"$work/opened"
EOF
chmod +x "$work/browser"

start_app() {
  start_bg "$artifacts/app.log" env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION \
    XDG_CONFIG_HOME="$config" XDG_DATA_HOME="$work/data" BROWSER="$work/browser %s" "$app"
  APP_PID=$BG_PID
  win=$(wait_window "IP Configuration" 15) || fail "the dialog did not appear"
  sleep 0.3
}

is_above() { xprop -id "$win" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE; }
is_not_above() { ! is_above; }
# Visible windows of the program: a pop-up menu adds one.
windows() { xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null | wc -l; }
windows_are() { [ "$(windows)" -eq "$1" ]; }
wait_windows() { poll 3 windows_are "$1"; }
# A shot of the dialog and what stands around it.
shot() {
  window_geometry "$win"
  import -window root -crop "$((WIDTH + 200))x$((HEIGHT + 120))+$((X - 60))+$((Y - 60))" +repage \
    "$artifacts/$1"
}
# A pop-up menu is mapped a moment before it takes the keyboard, and a key pressed in that
# moment goes to the dialog. So a key that left the menu open without acting is pressed once
# more; a menu that never takes the keyboard still fails.
menu_key() { # KEY CHECK...
  local key=$1
  shift
  xdotool key "$key"
  poll 3 "$@" && return 0
  windows_are $((base + 1)) || return 1
  echo "note: the menu was still open after '$key'; pressed again" >&2
  xdotool key "$key"
  poll 3 "$@"
}
right_click_background() {
  xdotool mousemove --window "$win" 4 4 click 3
}

x_start
start_app
is_above && fail "the first start is above other windows"
base=$(windows)

right_click_background
wait_windows $((base + 1)) || fail "the right button on the background opened no menu"
shot menu.png
menu_key t is_above || fail "the always-on-top item did not set _NET_WM_STATE_ABOVE"
wait_windows "$base" || fail "the menu stayed open"
grep -qx 'Top=1' "$store" || fail "Top=1 was not stored: $(cat "$store" 2>/dev/null)"
[ "$(wait_window "IP Configuration" 1)" = "$win" ] || fail "the window was made anew"

# The Menu key and Shift+F10 on the focused button open the same menu.
for key in Menu shift+F10; do
  xdotool key --clearmodifiers "$key"
  wait_windows $((base + 1)) || fail "$key opened no menu"
  xdotool key Escape
  wait_windows "$base" || fail "Esc did not close the menu opened by $key"
done

right_click_background
wait_windows $((base + 1)) || fail "no menu the second time"
shot menu-checked.png
xdotool key a
about=$(wait_window "关于 Quorvel" 10) || fail "the About box did not open"
sleep 0.3
shot about.png
window_geometry "$about"
ax=$((X + WIDTH / 2)) ay=$((Y + HEIGHT / 2))
window_geometry "$win"
[ $((ax - X - WIDTH / 2)) -ge -30 ] && [ $((ax - X - WIDTH / 2)) -le 30 ] &&
  [ $((ay - Y - HEIGHT / 2)) -ge -40 ] && [ $((ay - Y - HEIGHT / 2)) -le 40 ] ||
  fail "the About box is not centred over the dialog"
# Modal: the dialog below takes no input meanwhile.
count=$(windows)
right_click_background
sleep 0.5
[ "$(windows)" -eq "$count" ] || fail "the dialog took input under the About box"
click_control "$about" IDD_ABOUTBOX IDC_HYPERLINK
poll 5 test -s "$work/opened" || true
[ "$(cat "$work/opened" 2>/dev/null)" = "http://www.example.org/quorvel/" ] ||
  fail "the opener got: $(cat "$work/opened" 2>/dev/null)"
xdotool search --onlyvisible --name "^关于 Quorvel\$" >/dev/null || fail "the link closed the About box"
xdotool windowactivate --sync "$about" key --clearmodifiers Escape
wait_window_gone "关于 Quorvel" 3 || fail "Esc did not close the About box"
kill -0 "$APP_PID" || fail "the program ended with the About box"

xdotool windowactivate --sync "$win" key --clearmodifiers Escape
wait_exit "$APP_PID" 10 || fail "Esc did not end the program"

# The next start reads the store: above, with the item checked.
start_app
poll 3 is_above || fail "a start with Top=1 is not above other windows"
base=$(windows)
right_click_background
wait_windows $((base + 1)) || fail "no menu after the restart"
shot menu-restart.png
menu_key t is_not_above || fail "the item did not clear _NET_WM_STATE_ABOVE"
grep -qx 'Top=0' "$store" || fail "Top=0 was not stored"

# Move: the window follows the pointer until a click.
window_geometry "$win"
x0=$X y0=$Y
right_click_background
wait_windows $((base + 1)) || fail "no menu for Move"
xdotool key m
sleep 0.3
xdotool mousemove_relative --sync 100 50
sleep 0.3
xdotool click 1
sleep 0.3
window_geometry "$win"
[ "$X" -eq $((x0 + 100)) ] && [ "$Y" -eq $((y0 + 50)) ] || fail "Move left the window at $X,$Y"
xdotool windowactivate --sync "$win" key --clearmodifiers Escape
wait_exit "$APP_PID" 10 || fail "Esc did not end the program"
echo "PASS: window menu, always on top, About box and link; screenshots in $artifacts"
