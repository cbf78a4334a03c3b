#!/usr/bin/env bash
# The program as a native Wayland client of Debian's weston. Headless: the dialog appears
# with its data and names itself by the application id (xdg_toplevel.set_app_id), and a
# screenshot is kept. With real input (weston's X11 back end in Xvfb, driven through the X
# server): the right button on the dialog's background opens the window menu, its
# always-on-top item toggles and stores the setting without a failure although a Wayland
# client cannot keep itself above others, and Esc ends the program.
# Usage: wayland_test.sh QUORVEL APP_ID ARTIFACT_DIR
set -euo pipefail
app=$1 app_id=$2 artifacts=$3
here=$(dirname "$0")
# shellcheck source=../lib/testlib.sh
source "$here/../lib/testlib.sh"
need_built "$app"
need_tools weston weston-screenshooter import convert compare xwininfo
plugin=$(find /usr/lib/*/qt6/plugins/platforms -name 'libqwayland-generic.so' 2>/dev/null | head -n1)
[ -n "$plugin" ] || fail "Qt's Wayland platform plugin is not installed (qt6-wayland; scripts/deps.sh installs it)"
mkdir -p "$artifacts"

# The scratch folder is the session's runtime folder (private, as weston wants it): weston's
# sockets and the screenshots land there.
work=$QV_TMP
export XDG_RUNTIME_DIR=$work
store=$work/config/Omrik/$(basename "$app").conf
WESTON_PID=""
APP_PID=""

# weston on socket NAME with back end BACKEND and options after it; waits for its socket.
start_weston() { # NAME BACKEND [OPTION...]
	local backend=$2
	SOCKET=$1
	shift 2
	start_bg "$artifacts/weston.log" weston --backend="$backend" --socket="$SOCKET" \
		--use-pixman --idle-time=0 --debug "$@"
	WESTON_PID=$BG_PID
	poll_alive 10 "$WESTON_PID" test -S "$work/$SOCKET" ||
		fail "weston did not start (see $artifacts/weston.log)"
	sleep 1 # the desktop shell's panel and background come up after the socket
}
stop_weston() {
	[ -n "$WESTON_PID" ] || return 0
	proc_stop "$WESTON_PID"
	wait "$WESTON_PID" 2>/dev/null || true
	WESTON_PID=""
}
# The whole output as a PNG at FILE.
screenshot() { # FILE
	rm -f "$work"/wayland-screenshot-*.png
	(cd "$work" && WAYLAND_DISPLAY=$SOCKET weston-screenshooter) || fail "weston-screenshooter failed"
	mv "$work"/wayland-screenshot-*.png "$1"
}
# Differing pixels of two shots, below weston's panel (its clock moves).
pixels_changed() { # SHOT SHOT
	convert "$1" -fill black -draw 'rectangle 0,0 4000,39' "$work/a.png"
	convert "$2" -fill black -draw 'rectangle 0,0 4000,39' "$work/b.png"
	compare -metric AE -fuzz 2% "$work/a.png" "$work/b.png" null: 2>&1 || true
}
# A shot at FILE once the output has stopped changing (the shell paints its background, a
# client its first frames, a while after they start).
settled_screenshot() { # FILE
	screenshot "$1"
	for _ in $(seq 20); do
		sleep 0.5
		screenshot "$work/again.png"
		[ "$(pixels_changed "$1" "$work/again.png")" = 0 ] && return 0
		mv "$work/again.png" "$1"
	done
	fail "the output did not settle"
}
app_committed() { grep -q 'wl_surface@[0-9]*\.commit' "$work/app.log"; }
# The program on the running weston, its Wayland requests and events logged.
start_app() {
	: >"$work/app.log"
	start_bg "$work/app.log" env -u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="$SOCKET" \
		WAYLAND_DEBUG=client XDG_CONFIG_HOME="$work/config" "$app"
	APP_PID=$BG_PID
	poll_alive 10 "$APP_PID" app_committed || true
	sleep 1.5
	kill -0 "$APP_PID" 2>/dev/null || fail "the program ended at start: $(grep -v '^\[' "$work/app.log")"
}
stop_app() {
	[ -n "$APP_PID" ] || return 0
	proc_stop "$APP_PID"
	wait "$APP_PID" 2>/dev/null || true
	APP_PID=""
}
# The box ("X Y WIDTH HEIGHT") where shot AFTER differs from shot BEFORE, below weston's panel.
changed_box() { # BEFORE AFTER
	compare -fuzz 2% "$1" "$2" -compose Src -highlight-color white -lowlight-color black \
		"$work/diff.png" 2>/dev/null || true
	convert "$work/diff.png" -fill black -draw 'rectangle 0,0 4000,39' -format '%@' info: |
		sed 's/[x+]/ /g' | awk '{print $3, $4, $1, $2}'
}
program_errors() { grep -v '^\[' "$work/app.log" | grep -v '^ *$' || true; }

# Headless: the dialog with its data.
start_weston quorvel-headless headless-backend.so --width=1280 --height=1024
settled_screenshot "$work/empty.png"
start_app
grep -q "set_app_id(\"$app_id\")" "$work/app.log" ||
	fail "the app id is not $app_id: $(grep -o 'set_app_id([^)]*)' "$work/app.log")"
settled_screenshot "$artifacts/wayland-headless.png"
read -r _ _ w h < <(changed_box "$work/empty.png" "$artifacts/wayland-headless.png")
echo "headless: the dialog with its frame is ${w}x${h}"
if [ "$w" -lt 300 ] || [ "$h" -lt 400 ]; then fail "no dialog on the screen (${w}x${h} changed)"; fi
stop_app
stop_weston

# Real input: weston's X11 back end in a private X server; input reaches it through X.
x_start
start_weston quorvel-x11 x11-backend.so --width=1024 --height=768
output=$(xwininfo -root -tree | awk '/"Weston Compositor/ && !id {id = $1} END {print id}')
[ -n "$output" ] || fail "weston's output window is not on the X server"
# Puts weston's pointer at X,Y of its output. Its X11 back end learns where the pointer is
# only when the pointer enters its window, and moves it by the X pointer's steps after that.
# Xvfb's pointer starts at the screen's centre, where openbox maps weston's window: whether
# weston takes its place from that map is a race, and when it does not its pointer trails
# the X pointer and the clicks miss. So the pointer leaves the window (the screen's corner,
# which the centred window does not cover) and enters it at X,Y.
weston_pointer_to() { # X Y
	xdotool mousemove --sync 0 0 mousemove --window "$output" --sync "$1" "$2"
}
read -r ox oy < <(xwininfo -id "$output" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF} END {print x, y}')
if [ "$ox" -le 0 ] || [ "$oy" -le 0 ]; then fail "weston's window covers the screen's corner (at $ox,$oy)"; fi
weston_pointer_to 1000 700
settled_screenshot "$work/empty.png"
start_app
settled_screenshot "$artifacts/wayland.png"
read -r x y w h < <(changed_box "$work/empty.png" "$artifacts/wayland.png")
echo "x11 back end: the dialog with its frame is ${w}x${h} at $x,$y"
if [ "$w" -lt 300 ] || [ "$h" -lt 400 ]; then fail "no dialog on the screen (${w}x${h} changed)"; fi

popups() { grep -c 'get_popup(' "$work/app.log" || true; }
more_popups() { [ "$(popups)" -gt "$1" ]; } # THAN
# The left edge of the dialog, below its title and beside the group boxes, is background.
menu_and_toggle() { # SHOT_NAME
	local before
	before=$(popups)
	weston_pointer_to $((x + 7)) $((y + h / 2))
	xdotool click 3
	poll 3 more_popups "$before" || fail "the right button opened no menu"
	sleep 0.5
	screenshot "$artifacts/$1"
	xdotool key t
	sleep 1
	kill -0 "$APP_PID" 2>/dev/null || fail "the program ended on always on top"
}
menu_and_toggle wayland-menu.png
grep -qx 'Top=1' "$store" || fail "Top=1 was not stored: $(cat "$store" 2>/dev/null)"
menu_and_toggle wayland-menu-checked.png
grep -qx 'Top=0' "$store" || fail "Top=0 was not stored: $(cat "$store" 2>/dev/null)"
[ -z "$(program_errors)" ] || fail "the program reported: $(program_errors)"

xdotool key Escape
wait_exit "$APP_PID" 10 || fail "Esc did not end the program"
APP_PID=""
[ "$EXIT_STATUS" -eq 0 ] || fail "the program exited with $EXIT_STATUS"
echo "PASS: native Wayland client; screenshots in $artifacts"
