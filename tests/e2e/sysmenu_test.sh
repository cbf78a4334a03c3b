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
here=$(dirname "$0")
source "$here/xsession.sh"
mkdir -p "$artifacts"
fail() { echo "FAIL: $*"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"; xsession_stop' EXIT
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
  env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION XDG_CONFIG_HOME="$config" \
    XDG_DATA_HOME="$work/data" BROWSER="$work/browser %s" "$app" 2>>"$artifacts/app.log" &
  APP_PID=$!
  win=$(wait_window "IP Configuration" 15) || fail "the dialog did not appear"
  sleep 0.3
}

is_above() { xprop -id "$win" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE; }
# Waits (at most 3 s) until is_above answers $1 (0 yes, 1 no).
wait_above() {
  for _ in $(seq 30); do
    if is_above; then [ "$1" = 0 ] && return 0; else [ "$1" = 1 ] && return 0; fi
    sleep 0.1
  done
  return 1
}
# Visible windows of the program: a pop-up menu adds one.
windows() { xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null | wc -l; }
wait_windows() {
  for _ in $(seq 30); do [ "$(windows)" -eq "$1" ] && return 0; sleep 0.1; done
  return 1
}
# A shot of the dialog and what stands around it.
shot() {
  eval "$(xdotool getwindowgeometry --shell "$win")"
  import -window root -crop "$((WIDTH + 200))x$((HEIGHT + 120))+$((X - 60))+$((Y - 60))" +repage \
    "$artifacts/$1"
}
right_click_background() {
  xdotool mousemove --window "$win" 4 4 click 3
}

xsession_start
start_app
is_above && fail "the first start is above other windows"
base=$(windows)

right_click_background
wait_windows $((base + 1)) || fail "the right button on the background opened no menu"
shot menu.png
xdotool key t
wait_above 0 || fail "the always-on-top item did not set _NET_WM_STATE_ABOVE"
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
eval "$(xdotool getwindowgeometry --shell "$about")"
ax=$((X + WIDTH / 2)) ay=$((Y + HEIGHT / 2)) aw=$WIDTH ah=$HEIGHT
eval "$(xdotool getwindowgeometry --shell "$win")"
[ $((ax - X - WIDTH / 2)) -ge -30 ] && [ $((ax - X - WIDTH / 2)) -le 30 ] &&
  [ $((ay - Y - HEIGHT / 2)) -ge -40 ] && [ $((ay - Y - HEIGHT / 2)) -le 40 ] ||
  fail "the About box is not centred over the dialog"
# Modal: the dialog below takes no input meanwhile.
count=$(windows)
right_click_background
sleep 0.5
[ "$(windows)" -eq "$count" ] || fail "the dialog took input under the About box"
# The link: its line is 157 of the box's 169 dialog units down.
xdotool mousemove --window "$about" $((aw / 2)) $((ah * 157 / 169)) click 1
for _ in $(seq 50); do [ -s "$work/opened" ] && break; sleep 0.1; done
[ "$(cat "$work/opened" 2>/dev/null)" = "http://www.example.org/quorvel/" ] ||
  fail "the opener got: $(cat "$work/opened" 2>/dev/null)"
xdotool search --onlyvisible --name "^关于 Quorvel\$" >/dev/null || fail "the link closed the About box"
xdotool windowactivate --sync "$about" key --clearmodifiers Escape
for _ in $(seq 30); do
  xdotool search --onlyvisible --name "^关于 Quorvel\$" >/dev/null 2>&1 || break
  sleep 0.1
done
xdotool search --onlyvisible --name "^关于 Quorvel\$" >/dev/null 2>&1 && fail "Esc did not close the About box"
kill -0 "$APP_PID" || fail "the program ended with the About box"

xdotool windowactivate --sync "$win" key --clearmodifiers Escape
wait_exit "$APP_PID" 10 || fail "Esc did not end the program"
APP_PID=""

# The next start reads the store: above, with the item checked.
start_app
wait_above 0 || fail "a start with Top=1 is not above other windows"
base=$(windows)
right_click_background
wait_windows $((base + 1)) || fail "no menu after the restart"
shot menu-restart.png
xdotool key t
wait_above 1 || fail "the item did not clear _NET_WM_STATE_ABOVE"
grep -qx 'Top=0' "$store" || fail "Top=0 was not stored"

# Move: the window follows the pointer until a click.
eval "$(xdotool getwindowgeometry --shell "$win")"
x0=$X y0=$Y
right_click_background
wait_windows $((base + 1)) || fail "no menu for Move"
xdotool key m
sleep 0.3
xdotool mousemove_relative --sync 100 50
sleep 0.3
xdotool click 1
sleep 0.3
eval "$(xdotool getwindowgeometry --shell "$win")"
[ "$X" -eq $((x0 + 100)) ] && [ "$Y" -eq $((y0 + 50)) ] || fail "Move left the window at $X,$Y"
xdotool windowactivate --sync "$win" key --clearmodifiers Escape
wait_exit "$APP_PID" 10 || fail "Esc did not end the program"
APP_PID=""
echo "PASS: window menu, always on top, About box and link; screenshots in $artifacts"
