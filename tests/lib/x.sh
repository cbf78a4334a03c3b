# shellcheck shell=bash
# A private X server with a window manager, and the program's windows in it. Sourced through
# testlib.sh; everything started here stops when the script exits.

QV_SCREEN=1280x1024x24

# Starts Xvfb and openbox and exports DISPLAY; with --bus also a session bus of the test's
# own (DBUS_SESSION_BUS_ADDRESS), as a desktop session has. Xvfb listens on its socket in
# /tmp/.X11-unix alone, which programs in other network namespaces reach as well. Not also on
# an abstract socket: those are one per network namespace, not per /tmp, so a run in another
# /tmp (a scripts/fresh tree beside this machine's own run) takes the same display number,
# and its clients would reach the other's server. -noreset: an X server resets when its last
# client leaves, and a client that connects meanwhile is refused; before openbox is up, the
# poll's own xprop is often that last client (seen as "openbox did not start").
x_start() { # [--bus]
	local fdfile pid
	need_tools Xvfb openbox xdotool xprop
	fdfile=$QV_TMP/xvfb.display
	: >"$fdfile"
	Xvfb -displayfd 9 -screen 0 "$QV_SCREEN" -nolisten tcp -nolisten local -noreset \
		9>"$fdfile" >"$QV_TMP/xvfb.log" 2>&1 &
	pid=$!
	proc_track "$pid"
	poll 5 test -s "$fdfile" || fail "Xvfb did not start: $(cat "$QV_TMP/xvfb.log")"
	DISPLAY=:$(head -n1 "$fdfile")
	export DISPLAY
	if [ "${1:-}" = --bus ]; then
		session_bus_start
	fi
	start_bg "$QV_TMP/openbox.log" openbox --sm-disable
	poll 5 x_wm_announced || fail "openbox did not start: $(cat "$QV_TMP/openbox.log")"
	# openbox announces itself before it is ready for new windows; a window mapped in that
	# moment is never managed.
	sleep 1.5
}

# Announced, and its list of what it supports written: xdotool's windowactivate reads
# _NET_ACTIVE_WINDOW there and gives up if the list is not there yet.
x_wm_announced() {
	xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window &&
		xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_ACTIVE_WINDOW
}

# A session bus of the test's own, for the programs started after it.
session_bus_start() {
	local addr=$QV_TMP/session-bus.address
	need_tools dbus-daemon
	: >"$addr"
	dbus-daemon --session --nofork --nopidfile --print-address=9 9>"$addr" \
		>"$QV_TMP/session-bus.log" 2>&1 &
	proc_track $!
	poll 5 test -s "$addr" || fail "the session bus did not start: $(cat "$QV_TMP/session-bus.log")"
	DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$addr")
	export DBUS_SESSION_BUS_ADDRESS
}

# --- windows -----------------------------------------------------------------------------

x_visible_window() { # TITLE: prints the id of a visible window so titled
	local id
	id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1) || true
	[ -n "$id" ] && echo "$id"
}

# Waits (at most TIMEOUT seconds, 10 unless given) for a window titled TITLE; prints its id.
wait_window() { # TITLE [TIMEOUT]
	poll "${2:-10}" x_visible_window "$1"
}

x_window_absent() { ! x_visible_window "$1" >/dev/null; }

# Waits for no visible window titled TITLE.
wait_window_gone() { # TITLE [TIMEOUT]
	poll "${2:-10}" x_window_absent "$1"
}

# Sets X, Y (on the screen), WIDTH and HEIGHT (the client area) of window WIN.
window_geometry() { # WIN
	eval "$(xdotool getwindowgeometry --shell "$1")"
}

# --- controls, placed by the dialog templates ---------------------------------------------

QV_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
QV_SOURCE_DIR=$(cd "$QV_LIB_DIR/../.." && pwd)
QV_START_DIR=$PWD

# The number of a resource symbol (IDD_..., IDC_...) of the program; a number stays as it is.
resource_id() { # NAME|NUMBER
	local id
	if [[ $1 =~ ^[0-9]+$ ]]; then
		echo "$1"
		return
	fi
	id=$(awk -v n="$1" '$1 == "#define" && $2 == n { print $3 }' "$QV_SOURCE_DIR/res/resource.h")
	[ -n "$id" ] || fail "no resource symbol $1 in res/resource.h"
	echo "$id"
}

# The tool that prints a template's control rectangles (tests/lib/dialog_rects.cpp), at the
# top of the build folder: ctest runs a test inside that folder; run by hand, build/ is taken.
# QV_DIALOG_RECTS names another.
dialog_rects() { # DIALOG
	local tool=${QV_DIALOG_RECTS:-} dir=$QV_START_DIR
	while [ -z "$tool" ] && [ "$dir" != / ]; do
		[ -f "$dir/CMakeCache.txt" ] && tool=$dir/dialog-rects
		dir=$(dirname "$dir")
	done
	need_built "${tool:-$QV_SOURCE_DIR/build/dialog-rects}"
	"${tool:-$QV_SOURCE_DIR/build/dialog-rects}" "$(resource_id "$1")"
}

# Where the centre of control ID of template DIALOG lies in window WIN, which shows that
# dialog: "X Y" in the window's pixels. The template gives the control's place in dialog
# units; the window's client area is the template's size in the same units.
control_center() { # WIN DIALOG ID
	local id rects size rect
	id=$(resource_id "$3")
	rects=$(dialog_rects "$2") || fail "no template $2"
	size=$(awk '$1 == "dialog" { print $2, $3 }' <<<"$rects")
	rect=$(awk -v id="$id" '$1 == id { print $2, $3, $4, $5; exit }' <<<"$rects")
	[ -n "$rect" ] || fail "template $2 has no control $3"
	window_geometry "$1"
	# shellcheck disable=SC2086 # two and four numbers
	set -- $size $rect
	echo "$(((($3 * 2 + $5) * WIDTH) / ($1 * 2))) $(((($4 * 2 + $6) * HEIGHT) / ($2 * 2)))"
}

# Clicks control ID of template DIALOG in window WIN with the left button.
click_control() { # WIN DIALOG ID
	local at
	at=$(control_center "$@") || exit 1
	# shellcheck disable=SC2086 # x y
	xdotool mousemove --window "$1" $at click 1
}

# --- the accessibility bus, as a screen reader reads it -------------------------------------

QV_ATSPI_LAUNCHER=/usr/libexec/at-spi-bus-launcher

# Fails unless the accessibility bus's launcher and the Python binding the checkers read the
# bus with are installed. Called before a test asks for root, so that a machine without them
# says what is missing rather than that root is needed.
need_atspi() {
	[ -x "$QV_ATSPI_LAUNCHER" ] ||
		fail "$QV_ATSPI_LAUNCHER is not installed (at-spi2-core; scripts/deps.sh test installs it)"
	/usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
		fail "python3-pyatspi is not installed (scripts/deps.sh test installs it)"
}

# Xvfb and openbox with a session bus of the test's own, and the accessibility bus, which the
# programs started after it find through that session bus.
atspi_start() {
	x_start --bus
	start_bg "$QV_TMP/at-spi.log" "$QV_ATSPI_LAUNCHER" --launch-immediately
}
